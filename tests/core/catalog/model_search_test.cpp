// Model search: the folding of texts, the ranked search over the catalog's
// index, and the order of a model's variants.
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/model_search.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace model_search_test {

using mer::CarModel;
using mer::CatalogBundle;
using mer::LocalizedText;
using mer::Make;
using mer::Variant;

LocalizedText names(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<LocalizedText::Entry> e;
    for (const auto& [code, text] : list) e.emplace_back(QString::fromUtf8(code), QString::fromUtf8(text));
    return LocalizedText(e);
}

Make make(const char* id, LocalizedText n, bool featured = false, QStringList aliases = {}) {
    Make m;
    m.id = QString::fromLatin1(id);
    m.names = std::move(n);
    m.aliases = std::move(aliases);
    m.popular = featured;
    return m;
}

CarModel model(const char* id, const char* makeId, LocalizedText n, QStringList aliases = {},
               LocalizedText family = {}) {
    CarModel m;
    m.id = QString::fromLatin1(id);
    m.makeId = QString::fromLatin1(makeId);
    m.names = std::move(n);
    m.aliases = std::move(aliases);
    m.family = std::move(family);
    return m;
}

CatalogBundle bundleOf(std::vector<Make> makes, std::vector<CarModel> models) {
    return CatalogBundle(1, 1, {}, {}, std::move(makes), std::move(models), {}, {}, {});
}

QStringList ids(const std::vector<const CarModel*>& list) {
    QStringList out;
    for (const CarModel* m : list) out.append(m->id);
    return out;
}

TEST(FoldSearch, Table) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"Land Cruiser", u"landcruiser"},
        {u"CR-V_2", u"crv2"},
        {u"a\tb\u00A0c", u"a\tb\u00A0c"},                        // other blanks stay
        {u"Citro\u00EBn", u"citro\u00EBn"},                          // accents stay
        {u"\u0623\u0625\u0622\u0627", u"\u0627\u0627\u0627\u0627"},  // hamza and madda forms -> alef
        {u"\u0633\u064A\u0627\u0631\u0629", u"\u0633\u064A\u0627\u0631\u0647"},  // teh marbuta -> heh
        {u"\u0645\u0648\u0633\u0649", u"\u0645\u0648\u0633\u064A"},              // alef maksura -> yeh
        {u"\u0643\u0640\u0640\u0627\u0645\u0631\u064A", u"\u0643\u0627\u0645\u0631\u064A"},  // tatweel
        {u"\u0643\u064E\u0627\u0645\u0652\u0631\u0651\u064A", u"\u0643\u0627\u0645\u0631\u064A"},  // short vowels
        {u"\u0628\u064B\u0628\u0652\u0628\u0653", u"\u0628\u0628\u0628\u0653"},  // only U+064B..U+0652
        {u"\u0663\u0660\u0660\u0668", u"3008"},                  // Arabic-Indic digits
        {u"\u06F2\u06F0\u06F1\u06F9", u"2019"},                  // extended Arabic-Indic digits
        {u"a\u200Cb\u200Dc", u"ab\u200Dc"},                      // only the non-joiner goes
        {u"\U0001D400X", u"\U0001D400x"},                        // a surrogate pair is copied
        {u"\u0130", u"i\u0307"},                                 // full lower-case mapping
        {u"  --__  ", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::foldSearch(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

// Two featured makes and one that is not, with Arabic names and aliases.
CatalogBundle sampleCatalog() {
    return bundleOf(
        {make("toyota", names({{"en", "Toyota"}, {"ar", "تويوتا"}}), true, {"TYT"}),
         make("kia", names({{"en", "Kia"}, {"ar", "كيا"}}), true),
         make("lada", names({{"en", "Lada"}}), false)},
        {model("camry", "toyota", names({{"en", "Camry"}, {"ar", "كامري"}}), {"Camri"}),
         model("lc", "toyota", names({{"en", "Land Cruiser"}, {"ar", "لاند كروزر"}}), {}, names({{"en", "Cruiser"}})),
         model("cerato", "kia", names({{"en", "Cerato"}, {"ar", "سيراتو"}})),
         model("k5", "kia", names({{"en", "K5"}, {"ar", "كي ٥"}})),
         model("niva", "lada", names({{"en", "Niva"}})),
         model("camry-lada", "lada", names({{"en", "Camry"}})),
         model("camryx", "kia", names({{"en", "CamryX"}})),
         model("p3008", "peugeot", names({{"en", "3008"}})),
         model("oasis", "kia", names({{"en", "Rover"}}), {}, names({{"en", "Oasis"}})),
         model("hamza", "kia", names({{"ar", "أفانتي"}})),
         model("marbuta", "kia", names({{"ar", "سياره"}}))});
}

TEST(SearchModels, FindsAndRanks) {
    const CatalogBundle b = sampleCatalog();
    struct Case {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"  - _ ", {}},
        // Exact names of featured makes (0), of others (1), prefixes (2, 3).
        {"camry", {"camry", "camry-lada", "camryx"}},
        {"CAMRI", {"camry"}},
        {"cam", {"camry", "camryx", "camry-lada"}},
        // A make and a model as two words; the model's own name is the last word.
        {"toyota camry", {"camry"}},
        {"tyt land", {"lc"}},
        // Written together or apart.
        {"land cruiser", {"lc"}},
        {"landcruiser", {"lc"}},
        {"lan dcruiser", {"lc"}},  // words not in `all`, whole form in the own name
        {"LAND-CRUISER", {"lc"}},
        {"land\u00A0cruiser", {"lc"}},  // any white space parts words
        // Found only through the family: base score 4.
        {"oasis", {"oasis"}},
        {"cruiser", {"lc"}},
        // Arabic spellings.
        {"كامري", {"camry"}},
        {"كَامْرِي", {"camry"}},
        {"كـامري", {"camry"}},
        {"تويوتا كامري", {"camry"}},
        {"افانتي", {"hamza"}},
        {"أفانتي", {"hamza"}},
        {"سيارة", {"marbuta"}},
        // Digits in either script.
        {"٣٠٠٨", {"p3008"}},
        {"3008", {"p3008"}},
        {"كي 5", {"k5"}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(mer::searchModels(b, QString::fromUtf8(c.query), 60)), c.expected) << c.query;
}

TEST(SearchModels, ScoresAcrossFeaturedAndOtherMakes) {
    // An exact name of a make that is not featured (1) ranks above a prefix
    // match of a featured make (2); a prefix of a featured make (2) above a
    // prefix of another (3); substrings (4, 5) last.
    const CatalogBundle b = bundleOf(
        {make("f", names({{"en", "Feat"}}), true), make("o", names({{"en", "Other"}}), false)},
        {model("f-sub", "f", names({{"en", "Xaxx"}})), model("o-sub", "o", names({{"en", "Yaxx"}})),
         model("o-pre", "o", names({{"en", "Axx"}})), model("f-pre", "f", names({{"en", "Axe"}})),
         model("o-exact", "o", names({{"en", "Ax"}})), model("f-exact", "f", names({{"en", "AX"}}))});
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("ax"), 60)),
              (QStringList{"f-exact", "o-exact", "f-pre", "o-pre", "f-sub", "o-sub"}));
    // The limit keeps the best.
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("ax"), 3)), (QStringList{"f-exact", "o-exact", "f-pre"}));
    EXPECT_TRUE(mer::searchModels(b, QStringLiteral("ax"), 0).empty());
}

TEST(SearchModels, LimitKeepsScoreOrderAndCatalogOrderOnTies) {
    std::vector<CarModel> models;
    // 100 matches: every third an exact name, the rest prefixes.
    for (int i = 0; i < 100; ++i) {
        const QString name = i % 3 == 0 ? QStringLiteral("Golf") : QStringLiteral("Golf %1").arg(i);
        models.push_back(model("", "vw", LocalizedText({{QStringLiteral("en"), name}})));
        models.back().id = QStringLiteral("m%1").arg(i);
    }
    const CatalogBundle b = bundleOf({make("vw", names({{"en", "VW"}}))}, std::move(models));
    const QStringList got = ids(mer::searchModels(b, QStringLiteral("golf"), 60));
    QStringList expected;
    for (int i = 0; i < 100; i += 3) expected.append(QStringLiteral("m%1").arg(i));
    for (int i = 0; i < 100 && expected.size() < 60; ++i)
        if (i % 3 != 0) expected.append(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(got, expected);
}

TEST(SearchModels, FullListsOfBetterScoresStillLetLaterBetterModelsIn) {
    // Prefixes of a make that is not featured fill the limit first; a later
    // exact name, a later featured prefix and a name that starts with the
    // last word but lacks the first still rank as they would alone.
    std::vector<CarModel> models;
    auto add = [&models](const QString& id, const char* makeId, const QString& name) {
        models.push_back(model("", makeId, LocalizedText({{QStringLiteral("en"), name}})));
        models.back().id = id;
    };
    for (int i = 0; i < 30; ++i) add(QStringLiteral("o%1").arg(i), "o", QStringLiteral("Golf %1").arg(i));
    add(QStringLiteral("f-pre"), "f", QStringLiteral("Golfer"));
    add(QStringLiteral("o-miss"), "o", QStringLiteral("Polo"));
    add(QStringLiteral("o-exact"), "o", QStringLiteral("Golf"));
    add(QStringLiteral("f-exact"), "f", QStringLiteral("Golf"));
    add(QStringLiteral("f-sub"), "f", QStringLiteral("Minigolf"));
    const CatalogBundle b = bundleOf({make("o", names({{"en", "Other"}})), make("f", names({{"en", "Feat"}}), true)}, std::move(models));

    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("golf"), 4)), (QStringList{"f-exact", "o-exact", "f-pre", "o0"}));
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("golf"), 2)), (QStringList{"f-exact", "o-exact"}));
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("golf"), 1)), (QStringList{"f-exact"}));
    // All of them: the substring of the featured make after every prefix.
    const QStringList all = ids(mer::searchModels(b, QStringLiteral("golf"), 60));
    ASSERT_EQ(all.size(), 34);
    EXPECT_EQ(all.mid(0, 3), (QStringList{"f-exact", "o-exact", "f-pre"}));
    EXPECT_EQ(all.last(), "f-sub");
    // Two words: a featured name that starts with the last word but lacks
    // the first stays out, also once the limit is full.
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("other golf"), 2)), (QStringList{"o-exact", "o0"}));
    EXPECT_EQ(ids(mer::searchModels(b, QStringLiteral("feat golf"), 2)), (QStringList{"f-exact", "f-pre"}));
}

TEST(SearchModels, IndexBelongsToTheBundle) {
    CatalogBundle a = sampleCatalog();
    EXPECT_EQ(ids(mer::searchModels(a, QStringLiteral("niva"), 60)), (QStringList{"niva"}));
    // A different bundle gets its own index, even right after the first.
    const CatalogBundle other = bundleOf({make("lada", names({{"en", "Lada"}}))},
                                         {model("granta", "lada", names({{"en", "Granta"}}))});
    EXPECT_TRUE(mer::searchModels(other, QStringLiteral("niva"), 60).empty());
    EXPECT_EQ(ids(mer::searchModels(other, QStringLiteral("lada"), 60)), (QStringList{"granta"}));
    // A copy derives its own; a moved bundle keeps a valid one.
    const CatalogBundle copy = a;
    EXPECT_EQ(ids(mer::searchModels(copy, QStringLiteral("niva"), 60)), (QStringList{"niva"}));
    const CatalogBundle moved = std::move(a);
    EXPECT_EQ(ids(mer::searchModels(moved, QStringLiteral("niva"), 60)), (QStringList{"niva"}));
    EXPECT_EQ(mer::searchModels(moved, QStringLiteral("niva"), 60).front(), &moved.models()[4]);
}

Variant variant(const char* id, const char* enTrim, std::optional<qint64> from) {
    Variant v;
    v.id = QString::fromLatin1(id);
    if (enTrim) v.trim = LocalizedText({{QStringLiteral("ar"), QStringLiteral("x")}, {QStringLiteral("en"), QString::fromUtf8(enTrim)}});
    v.yearFrom = from;
    return v;
}

TEST(NewestFirst, GenerationsStartingLatestComeFirst) {
    const std::vector<Variant> list = {
        variant("e150-a", "E150 · 1.6", 2008),  variant("e210-a", "E210 · 1.6", 2019),
        variant("e170-a", "E170 · 1.8", 2014),  variant("e210-b", "E210 · 2.0", 2020),
        variant("e150-b", "E150 · 1.8", 2010),  variant("none-a", nullptr, 2015),
        variant("e170-b", "E170", 2013),        variant("old", "Classic · 1.3", std::nullopt),
        variant("old-b", "Classic · 1.5", 2001), variant("none-b", nullptr, 2018),
    };
    std::vector<const Variant*> in;
    for (const Variant& v : list) in.push_back(&v);
    QStringList got;
    for (const Variant* v : mer::newestFirst(in)) got.append(v->id);
    // E210 (2019), no trim (2015), E170 (2013), E150 (2008), Classic (0).
    EXPECT_EQ(got, (QStringList{"e210-a", "e210-b", "none-a", "none-b", "e170-a", "e170-b", "e150-a", "e150-b", "old",
                                "old-b"}));
    // The input is not changed.
    EXPECT_EQ(in.front()->id, "e150-a");
    // Generations starting in the same year keep the input order.
    const Variant x = variant("x", "X", 2020), y = variant("y", "Y", 2020);
    EXPECT_EQ(mer::newestFirst({&y, &x}).front()->id, "y");
    EXPECT_TRUE(mer::newestFirst({}).empty());
}

}  // namespace model_search_test
