// The make grid (order, filter, limits, the all-makes button, columns) and
// the make logos (letter discs, the shipped pictures listed in the index).
#include "lib/ui/vehicle/make_grid.h"
#include "tests/ui/vehicle/vehicle_test_support.h"

#include <gtest/gtest.h>

namespace vehicle_test {
namespace {

using namespace tk::testing;
using mer::Make;
using mer::MakeGrid;

// Checks the grid's static functions on plain lists of makes, then mounts the grid and the logos
// in a tester and looks for keys and counts. Small helpers build the makes, reduce a list to its
// ids for comparing, and count the cards drawn. The logo index lives in MakeLogos, outside any
// tester, so the tests that load one forget it before they mount and again at the end. The testers
// get their texts and an asset bundle from shared options, and a test that needs an index swaps
// the bundle before it creates its tester.
Make make(const QString& id, const QString& en, bool featured = false, const QString& ar = {}) {
    Make m;
    m.id = id;
    m.names = mer::LocalizedText({{QStringLiteral("en"), en}});
    // Replaces the whole set of names, so the English one is given again; without an Arabic name
    // the make has English only.
    if (!ar.isEmpty()) m.names = mer::LocalizedText({{QStringLiteral("en"), en}, {QStringLiteral("ar"), ar}});
    m.popular = featured;
    return m;
}

// Ids run from m1 to m<n> and no make is featured, so the grid keeps this order and a test can
// tell which make falls past a limit: with 13 makes it is m13.
std::vector<Make> numbered(int n) {
    std::vector<Make> out;
    for (int i = 1; i <= n; ++i) out.push_back(make(QStringLiteral("m%1").arg(i), QStringLiteral("Make %1").arg(i)));
    return out;
}

QStringList ids(const std::vector<Make>& makes) {
    QStringList out;
    for (const Make& m : makes) out << m.id;
    return out;
}

TesterOptions withTexts() {
    TesterOptions o;
    o.delegates.push_back(mer::appLocalizationsDelegate());
    // No logo index: every make shows its letter disc.
    o.assets = std::make_shared<tk::MemoryAssetBundle>();
    return o;
}

// Counts the Semantics widgets that have no key and are marked as buttons. The cast relies on the
// finder returning elements of that widget type only.
int cards(WidgetTester& t) {
    int n = 0;
    for (tk::Element* e : t.all(find::byType<tk::Semantics>()))
        if (e->widget().key().value().isEmpty()) {
            const auto& s = static_cast<const tk::Semantics&>(e->widget());
            if (s.args.button == true) ++n;
        }
    return n;
}

TEST(MakeGrid, OrderPutsFeaturedFirstAndSortsTheRestByFoldedName) {
    // The ids are out of alphabetical order on purpose, so a sort would show.
    const std::vector<Make> plain{make("b", "Bmw"), make("a", "audi"), make("c", "Chery")};
    EXPECT_EQ(ids(MakeGrid::ordered(plain, "en")), (QStringList{"b", "a", "c"}));  // nothing featured: catalog order

    const std::vector<Make> mixed{make("z", "Zotye"), make("t", "Toyota", true), make("a", "Audi"), make("h", "Hyundai", true),
                                  make("l", "land-rover"), make("k", "Kia")};
    // Toyota stays ahead of Hyundai because featured makes keep their catalog order; the other
    // four are sorted, with "land-rover" between Kia and Zotye despite its small letter.
    EXPECT_EQ(ids(MakeGrid::ordered(mixed, "en")), (QStringList{"t", "h", "a", "k", "l", "z"}));
    // Sorted by the names of the language asked for.
    const std::vector<Make> arabic{make("f", "Feat", true), make("x", "A", false, QStringLiteral("ي")), make("y", "B", false, QStringLiteral("ا"))};
    // By the English names x ("A") would come before y ("B"); the Arabic names turn them round.
    EXPECT_EQ(ids(MakeGrid::ordered(arabic, "ar")), (QStringList{"f", "y", "x"}));
}

TEST(MakeGrid, MatchingFoldsNamesAndAliases) {
    Make gm = make("gm", "General Motors", false, QStringLiteral("جنرال موتورز"));
    gm.aliases = QStringList{"GMC"};
    const std::vector<Make> makes{make("kia", "Kia"), gm, make("tesla", "Tesla")};
    // Blank text matches every make. "generalmo" finds "General Motors" only if the space is
    // ignored, "gmc" is found through the alias, and "E" matches in either case and anywhere in a
    // name, so it finds General and Tesla but not Kia.
    const struct {
        const char* text;
        QStringList want;
    } cases[] = {
        {"", {"kia", "gm", "tesla"}},   {"   ", {"kia", "gm", "tesla"}}, {"generalmo", {"gm"}}, {"gmc", {"gm"}},
        {"جنرال", {"gm"}},            {"E", {"gm", "tesla"}},         {"zz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(MakeGrid::matching(makes, QString::fromUtf8(c.text))), c.want) << c.text;
    // At most the first few, in the same order.
    EXPECT_EQ(ids(MakeGrid::matching(makes, QStringLiteral("E"), 1)), QStringList({"gm"}));
    // The limit also cuts the full list that an empty text gives.
    EXPECT_EQ(ids(MakeGrid::matching(makes, QString(), 2)), QStringList({"kia", "gm"}));
    EXPECT_EQ(ids(MakeGrid::matching(makes, QStringLiteral("zz"), 1)), QStringList());
}

TEST(MakeGrid, ColumnsFollowTheWidth) {
    // Several widths share a count to show the range it holds for: 540 and 647 both give 5, and
    // 1400 gives no more columns than 700.
    for (const auto& [width, columns] : std::vector<std::pair<double, int>>{{250, 3}, {323, 3}, {432, 4}, {540, 5}, {647, 5}, {700, 6}, {1400, 6}})
        EXPECT_EQ(MakeGrid::columnsFor(width), columns) << width;
}

TEST(MakeGrid, ShowsTwelveThenAllAfterTheButton) {
    // The two sides of the limit: 12 makes fit without a button, while 13 leave one make hidden
    // behind it.
    for (const int n : {12, 13}) {
        WidgetTester t(withTexts());
        std::vector<QString> picked;
        t.pumpWidget(tk::SingleChildScrollView(
            {.child = MakeGrid({.makes = numbered(n), .onPick = [&](const Make& m) { picked.push_back(m.id); }, .keyPrefix = "make"})}));
        EXPECT_EQ(cards(t), 12) << n;
        EXPECT_EQ(t.exists(find::byKey("make-all")), n == 13);
        EXPECT_TRUE(t.exists(find::byKey("make-note")));
        if (n == 13) {
            // The label counts all the makes, not the hidden ones. The number stands between
            // U+2066 and U+2069, which isolate it as left-to-right so that it keeps its place in
            // right-to-left text.
            EXPECT_EQ(t.text(find::byKey("make-all")), QStringLiteral("All makes (\u206613\u2069)"));
            EXPECT_FALSE(t.exists(find::byKey("make-m13")));
            t.tap(find::byKey("make-all"));
            t.pump();
            EXPECT_EQ(cards(t), 13);
            EXPECT_TRUE(t.exists(find::byKey("make-m13")));
            EXPECT_FALSE(t.exists(find::byKey("make-all")));
        }
        // Runs in both passes, so picking is checked on a short grid and on one that has just been
        // unfolded.
        t.tap(find::byKey("make-m3"));
        EXPECT_EQ(picked, std::vector<QString>{"m3"});
    }
}

TEST(MakeGrid, SearchShowsAtMostTheLimitAndNoButton) {
    // All 20 names contain the search text, so the limit alone decides the count; both limits are
    // below the twelve cards shown without a search.
    for (const int limit : {9, 6}) {
        WidgetTester t(withTexts());
        t.pumpWidget(tk::SingleChildScrollView(
            {.child = MakeGrid({.makes = numbered(20), .query = "make", .searchLimit = limit, .keyPrefix = "any-make"})}));
        EXPECT_EQ(cards(t), limit);
        EXPECT_TRUE(t.exists(find::byKey("any-make-m1")));
        EXPECT_FALSE(t.exists(find::byKey("any-make-all")));
    }
    // A search text of blanks is no search.
    WidgetTester t(withTexts());
    // The limit of 9 has no effect here: the twelve cards and the button are back. No key prefix
    // is passed, so the key found below also shows that the default is "make".
    t.pumpWidget(tk::SingleChildScrollView({.child = MakeGrid({.makes = numbered(20), .query = "   ", .searchLimit = 9})}));
    EXPECT_EQ(cards(t), 12);
    EXPECT_TRUE(t.exists(find::byKey("make-all")));
}

TEST(MakeLogo, LetterOfTheName) {
    // Leading blanks are skipped, and a name with nothing else gives "?". The last name starts
    // with a four-byte UTF-8 character, which a QString holds as two units, so taking a single
    // QChar would return half of it.
    const struct {
        const char* name;
        const char* letter;
    } cases[] = {{"toyota", "T"}, {"  kia ", "K"}, {"", "?"}, {"   ", "?"}, {"ëlan", "Ë"}, {"تويوتا", "ت"}, {"\xF0\x9D\x90\x80x", "\xF0\x9D\x90\x80"}};
    for (const auto& c : cases) EXPECT_EQ(mer::makeLetter(QString::fromUtf8(c.name)), QString::fromUtf8(c.letter)) << c.name;
}

TEST(MakeLogo, ListedMakesShowTheirPictureOthersTheirLetter) {
    // An index left from an earlier test would otherwise be used in place of this bundle's.
    mer::MakeLogos::forget();
    auto assets = std::make_shared<tk::MemoryAssetBundle>();
    // The number is no id and has to be skipped without losing the entries around it; "ghost" is
    // listed, but no picture is added for it.
    assets->add("assets/makes/index.json", R"(["toyota", 7, "ghost"])");
    assets->add("assets/makes/toyota.webp", photo(Qt::red, {40, 40}));
    TesterOptions o = withTexts();
    o.assets = assets;
    WidgetTester t(o);
    t.pumpWidget(tk::Column({.children = {mer::MakeLogo({.makeId = "toyota", .name = "Toyota"}),
                                          mer::MakeLogo({.makeId = "kia", .name = "Kia"}),
                                          mer::MakeLogo({.makeId = "ghost", .name = "Ghost"}),
                                          mer::MakeLogo({.makeId = "off", .name = "Off", .logos = false})}}));
    ASSERT_TRUE(mer::MakeLogos::ids()->value());
    // The index tells which makes are listed, not which pictures exist, so "ghost" is in the set.
    EXPECT_EQ(*mer::MakeLogos::ids()->value(), (QSet<QString>{"toyota", "ghost"}));
    EXPECT_TRUE(t.exists(find::byType<tk::RawImage>()));
    EXPECT_TRUE(t.exists(find::byKey("make-logo-toyota")));
    EXPECT_FALSE(t.exists(find::byKey("make-letter-toyota")));
    EXPECT_TRUE(t.exists(find::byKey("make-letter-kia")));
    EXPECT_EQ(t.text(find::byKey("make-letter-kia")), "K");
    // Listed, but its picture is missing: the letter in its place.
    EXPECT_TRUE(t.exists(find::byKey("make-letter-ghost")));
    EXPECT_TRUE(t.exists(find::byKey("make-letter-off")));
    // Of the four logos only Toyota's draws an image.
    EXPECT_EQ(t.count(find::byType<tk::RawImage>()), 1);
    mer::MakeLogos::forget();
}

TEST(MakeLogo, MissingOrBrokenIndexGivesLettersAndArrivingIndexSwitches) {
    mer::MakeLogos::forget();
    auto broken = std::make_shared<tk::MemoryAssetBundle>();
    broken->add("assets/makes/index.json", "{not json");
    TesterOptions o = withTexts();
    o.assets = broken;
    WidgetTester t(o);
    t.pumpWidget(mer::MakeLogo({.makeId = "toyota", .name = "Toyota"}));
    // An unreadable index counts as loaded and empty: the optional holds a set without ids and is
    // not left unset.
    EXPECT_EQ(mer::MakeLogos::ids()->value(), std::optional<QSet<QString>>(QSet<QString>{}));
    EXPECT_TRUE(t.exists(find::byKey("make-letter-toyota")));

    // When the index arrives, listed makes switch to their picture.
    mer::MakeLogos::ids()->setValue(QSet<QString>{"toyota"});
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("make-logo-toyota")));
    mer::MakeLogos::forget();
}

}  // namespace
}  // namespace vehicle_test
