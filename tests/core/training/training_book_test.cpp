// The training book: the search folding shared by the program's searches,
// parsing and its failures, the word search, and the five shipped language
// files.
#include "lib/core/training/training_book.h"
#include "lib/core/wiring/book_text.h"
#include "runtime/assets.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace training_book_test {

using mer::TrainingBook;
using mer::TrainingItem;

// Keeps order and duplicates, so comparing the lists also checks the order and an item that stands
// in two chapters.
QStringList idsOf(const std::vector<TrainingItem>& items) {
    QStringList out;
    for (const TrainingItem& i : items) out << i.id;
    return out;
}

TEST(TrainingBookFold, FoldsArabicScriptAndCaseExactly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The rows whose two sides are equal guard against folding too much; the row made only of
    // marks shows that a text may fold to nothing.
    const Case cases[] = {
        {"أحمد", "احمد"},                 // hamza above
        {"إسعاف", "اسعاف"},               // hamza below
        {"آلة", "اله"},                    // madda; teh marbuta
        {"مدرسة", "مدرسه"},
        {"علي", "علی"},                    // yeh
        {"مستشفى", "مستشفی"},             // alef maksura
        {"كتاب", "کتاب"},                  // kaf
        {"گتاب", "کتاب"},                  // gaf
        {"چای", "جای"},                    // tcheh
        {"مُحَمَّد", "محمد"},              // short vowels and shadda
        {"تـــم", "تم"},                   // tatweel
        {"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652", ""},                  // U+064B..U+0652 all go
        {"OIL Filter", "oil filter"},
        {"ÉTÉ Ñ", "été ñ"},
        // Left as they are: hamza on waw and yeh, alef wasla, Kurdish
        // letters, the marks beyond U+0652, digits and punctuation.
        {"ؤئٱ", "ؤئٱ"},
        {"ەۆڕڵێڤ", "ەۆڕڵێڤ"},
        {"\u0653\u0670\u0610", "\u0653\u0670\u0610"},
        {"P0171, ٣ ۴!", "p0171, ٣ ۴!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrainingBook::plain(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A small book: "oil" stands in two chapters, "gone" is a number, "plain"
// has an empty note, "odd" carries numbers where texts are expected.
const char* const kChapters = R"({"care": ["oil", "plain", "gone", "missing"], "more": ["odd", "oil"], "empty": []})";
// The chapter file decides which chapters and items exist and in what order; this one only
// supplies their words. So "unused" and "stray", named here alone, never reach the book.
const char* const kTexts = R"({
 "chapters": {"care": ["Care", "Keep it well"], "more": ["More", 7], "empty": ["Empty", "Nothing", "extra"], "unused": ["U", "u"]},
 "items": {
  "oil": {"t": "Oil filter", "w": "Change it with the oil", "s": ["Open the bonnet", "Drain"], "x": "Use the right grade"},
  "plain": {"t": "كتاب السيارة", "w": "مُلاحظة", "s": [], "x": ""},
  "gone": 5,
  "odd": {"t": 12, "w": null, "s": [1, "two"]},
  "stray": {"t": "Not in any chapter", "w": "", "s": []}
 }
})";

// The texts go first and the chapters second. Both are QByteArray, so swapping them would still
// compile.
TrainingBook::Ptr smallBook() { return TrainingBook::parse(QByteArray(kTexts), QByteArray(kChapters)); }

TEST(TrainingBookParse, ReadsChaptersItemsAndNotesInFileOrder) {
    const auto book = smallBook();
    // Stops the test if the count is off, since the chapters are indexed below.
    ASSERT_EQ(book->chapters.size(), 3u);
    EXPECT_EQ(book->chapters[0].id, "care");
    EXPECT_EQ(book->chapters[0].title, "Care");
    EXPECT_EQ(book->chapters[1].subtitle, "7") << "a number is read as its text";
    EXPECT_EQ(book->chapters[2].id, "empty");
    EXPECT_TRUE(book->chapters[2].items.empty()) << "a chapter without items is still there";
    EXPECT_EQ(idsOf(book->chapters[0].items), (QStringList{"oil", "plain"})) << "a number entry and a missing one are skipped";
    const TrainingItem& oil = book->chapters[0].items[0];
    EXPECT_EQ(oil.steps, (QStringList{"Open the bonnet", "Drain"}));
    EXPECT_EQ(oil.extra, QStringLiteral("Use the right grade"));
    EXPECT_FALSE(book->chapters[0].items[1].extra.has_value()) << "an empty note is no note";
    const TrainingItem& odd = book->chapters[1].items[0];
    // Numbers are read as text in titles and steps too, so an entry with loose types stays in the
    // book as long as it is an object with a list of steps.
    EXPECT_EQ(odd.title, "12");
    EXPECT_EQ(odd.steps, (QStringList{"1", "two"}));
    // Two items in "care" (oil, plain), two in "more" (odd, oil) and none in "empty" make 4.
    EXPECT_EQ(book->count(), 4) << "oil counts once per chapter";
}

TEST(TrainingBookParse, BrokenFilesFail) {
    struct Case {
        const char* what;
        const char* texts;
        const char* chapters;
    };
    // Most rows break one thing and keep the rest readable, so the throw can be traced to it. An
    // entry that is a number or absent is merely skipped, but an entry that is an object without a
    // list of steps fails the whole book.
    const Case cases[] = {
        {"not JSON", "{", kChapters},
        {"chapter file not an object", kTexts, "[]"},
        {"language file not an object", "[]", kChapters},
        {"items not an object", R"({"items": [], "chapters": {}})", "{}"},
        {"chapters missing", R"({"items": {}})", "{}"},
        {"chapter without title", R"({"items": {}, "chapters": {}})", R"({"a": []})"},
        {"title array too short", R"({"items": {}, "chapters": {"a": ["A"]}})", R"({"a": []})"},
        {"steps missing", R"({"items": {"i": {"t": "T", "w": "W"}}, "chapters": {"a": ["A", "a"]}})", R"({"a": ["i"]})"},
        {"steps not a list", R"({"items": {"i": {"t": "T", "w": "W", "s": "one"}}, "chapters": {"a": ["A", "a"]}})", R"({"a": ["i"]})"},
    };
    // Accepts any exception type, so callers learn from this test only that parse throws, not what
    // it throws.
    for (const Case& c : cases) EXPECT_ANY_THROW(TrainingBook::parse(QByteArray(c.texts), QByteArray(c.chapters))) << c.what;
}

TEST(TrainingBookFind, EveryFoldedWordInTitleOrDescription) {
    const auto book = smallBook();
    struct Case {
        const char* query;
        QStringList ids;
    };
    // All words of the query must be found, which is why "oil brakes" finds nothing although "oil"
    // alone would match. A blank query has no words and gives no items rather than all of them.
    const Case cases[] = {
        {"filter oil", {"oil", "oil"}},   // any order; once per chapter, in chapter order
        {"FIL", {"oil", "oil"}},           // anywhere in a word, any case
        {"change filter", {"oil", "oil"}}, // title and description together
        {"drain", {}},                     // steps are not searched
        {"grade", {}},                     // nor the note
        {"كتاب ملاحظه", {"plain"}},        // folded on both sides
        {"كِتاب", {"plain"}},
        {"", {}},
        {" \t\n ", {}},
        {"oil brakes", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(book->find(QString::fromUtf8(c.query))), c.ids) << c.query;
}

TEST(TrainingBookFind, LanguageCodesPickTheirFile) {
    struct Case {
        const char* code;
        const char* file;
    };
    // A code without a file of its own, here "de" and the empty one, falls back to English.
    const Case cases[] = {{"ar", "ar"}, {"ckb", "ckb"}, {"en", "en"}, {"es", "es"}, {"fr", "fr"}, {"de", "en"}, {"", "en"}};
    for (const Case& c : cases) EXPECT_EQ(TrainingBook::fileLanguage(QString::fromLatin1(c.code)), c.file) << c.code;
}

// Points the book loader at the assets in the source tree. That source is shared by the whole
// process, so it is cleared after each test and cannot leak into the next one.
class TrainingBookShipped : public ::testing::Test {
protected:
    void SetUp() override {
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
    }
    void TearDown() override { mer::wiring::setBookAssets(nullptr); }
};

TEST_F(TrainingBookShipped, AllFiveLanguagesParseWithTheSameChaptersAndItems) {
    const auto english = rt::waitFor(TrainingBook::load(QStringLiteral("en")));
    ASSERT_TRUE(english);
    // A lower bound on the reference book: if English came out empty, the loops below would
    // compare nothing and still pass.
    ASSERT_GE(english->chapters.size(), 5u);
    // English is in the list as well, so its own titles, words and steps go through the checks for
    // empty texts.
    for (const char* code : {"ar", "ckb", "en", "es", "fr"}) {
        const auto book = rt::waitFor(TrainingBook::load(QString::fromLatin1(code)));
        ASSERT_TRUE(book) << code;
        // Stops here on a mismatch, because the loop indexes the English chapters with this book's
        // positions.
        ASSERT_EQ(book->chapters.size(), english->chapters.size()) << code;
        EXPECT_EQ(book->count(), english->count()) << code << ": an item was skipped";
        for (std::size_t c = 0; c < book->chapters.size(); ++c) {
            const auto& chapter = book->chapters[c];
            EXPECT_FALSE(chapter.title.isEmpty() || chapter.subtitle.isEmpty()) << code << " " << chapter.id.toStdString();
            // Compares ids in order, so a translation that moves an item to another chapter fails
            // even when the totals agree.
            EXPECT_EQ(idsOf(chapter.items), idsOf(english->chapters[c].items)) << code;
            for (std::size_t i = 0; i < chapter.items.size(); ++i) {
                const TrainingItem& item = chapter.items[i];
                EXPECT_FALSE(item.title.isEmpty() || item.words.isEmpty()) << code << " " << item.id.toStdString();
                EXPECT_FALSE(item.steps.isEmpty()) << code << " " << item.id.toStdString();
                // Texts differ by language but their shape may not: the same number of steps, and
                // a note exactly where English has one.
                EXPECT_EQ(item.steps.size(), english->chapters[c].items[i].steps.size()) << code << " " << item.id.toStdString();
                EXPECT_EQ(item.extra.has_value(), english->chapters[c].items[i].extra.has_value()) << code << " " << item.id.toStdString();
            }
        }
    }
    // The Arabic book is found with the other spellings of its words.
    const auto arabic = rt::waitFor(TrainingBook::load(QStringLiteral("ar")));
    // Checked first, since two empty results would make the comparison below pass.
    EXPECT_FALSE(arabic->find(QString::fromUtf8("كود")).empty());
    // The two queries differ only in their first letter, Arabic kaf and Persian kaf, which folding
    // makes the same.
    EXPECT_EQ(idsOf(arabic->find(QString::fromUtf8("كود"))), idsOf(arabic->find(QString::fromUtf8("کود"))));
}

TEST_F(TrainingBookShipped, AMissingLanguageFileFailsTheLoad) {
    // Replaces the source set by the fixture, whose TearDown clears this one too. The chapter file
    // is present and a valid empty object, so it is the absent language file that makes the load
    // fail.
    mer::wiring::setBookAssets(std::make_shared<rt::MemoryAssetSource>(
        std::map<QString, QByteArray>{{QStringLiteral("training/chapters.json"), QByteArray("{}")}}));
    EXPECT_ANY_THROW(rt::waitFor(TrainingBook::load(QStringLiteral("fr"))));
}

}  // namespace training_book_test
