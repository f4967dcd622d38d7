// The tools search screen: the recent tools and the groups without a query,
// matches across upper case and Arabic letter forms with one, the empty
// answer, and an opened tool moving to the front of the recent list.
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/owner/travel/tools_search_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// Drives the search screen through its query field and checks by key which tools, groups and
// recent entries are on it. The recent list lives in the key-value store: tests that need one
// write it before show(), and the last one reads it back after a tool was opened. Pages are
// matched by tool id, as in tool-finance or recent-finance, so the checks hold in both languages.
class ToolsSearchTest : public FormsTest {
public:
    void show(const char* lang = "en") {
        mount(std::make_shared<mer::ToolsSearchScreen>(), lang);
        t.pump();
    }
    void type(const QString& text) {
        t.enterText(find::byKey("tools-query"), text);
        t.pump();
    }
    // Reads the store and not the screen, so it tells what a later visit would start from.
    QStringList recentStored() { return mer::recentTools(h.app->kv().getJson(QString::fromLatin1(mer::kRecentToolsKey))); }
};

TEST_F(ToolsSearchTest, WithoutAQueryTheRecentToolsComeFirstAndUnknownOnesAreSkipped) {
    startWithCar();
    rt::Json stored = rt::Json::array({"battery", "finance", "records"});  // no battery tile for this car
    h.run(h.app->kv().setJson(QString::fromLatin1(mer::kRecentToolsKey), stored));
    show();
    EXPECT_TRUE(t.exists(find::byKey("tools-recent")));
    EXPECT_TRUE(t.exists(find::byKey("recent-finance")));
    EXPECT_TRUE(t.exists(find::byKey("recent-records")));
    EXPECT_FALSE(t.exists(find::byKey("recent-battery")));
    EXPECT_TRUE(t.exists(find::byKey("tools-group-0")));
    EXPECT_TRUE(t.exists(find::byKey("tool-expenses")));
    EXPECT_FALSE(t.exists(find::byKey("tool-battery")));
    EXPECT_TRUE(t.exists(find::text("Opened lately")));
}

TEST_F(ToolsSearchTest, AQueryShowsTheToolsHoldingEveryWordOrSaysNone) {
    startWithCar();
    show();
    EXPECT_FALSE(t.exists(find::byKey("tools-recent"))) << "nothing opened yet";
    struct Case {
        const char* query;
        std::vector<const char*> shown, hidden;
    };
    // The first row has the words in another order and in capitals, the second has spare spaces
    // around and between them. In the third "running" alone would find the expenses, but "xyz"
    // matches nothing, and a tool has to hold both.
    const Case cases[] = {
        {"COSTS running", {"tool-expenses"}, {"tool-finance", "tool-records"}},
        {"  spending   reports ", {"tool-finance"}, {"tool-expenses"}},
        {"running xyz", {}, {"tool-expenses"}},
    };
    for (const Case& c : cases) {
        type(QString::fromLatin1(c.query));
        for (const char* k : c.shown) EXPECT_TRUE(t.exists(find::byKey(k))) << c.query << ": " << k;
        for (const char* k : c.hidden) EXPECT_FALSE(t.exists(find::byKey(k))) << c.query << ": " << k;
        EXPECT_EQ(t.exists(find::byKey("tools-none")), c.shown.empty()) << c.query;
        EXPECT_FALSE(t.exists(find::byKey("tools-group-0"))) << "groups only without a query";
    }
    EXPECT_EQ(t.controller(fieldIn("tools-query"))->text(), QStringLiteral("running xyz")) << "the query stays";
    // Spaces alone leave no words to match, so the groups must return just as they do for an empty
    // field.
    type(QStringLiteral("  "));
    EXPECT_TRUE(t.exists(find::byKey("tools-group-0"))) << "a blank query is no query";
}

TEST_F(ToolsSearchTest, ArabicQueriesMatchAcrossLetterFormsAndVowelMarks) {
    startWithCar();
    show("ar");
    // "تقارير المصاريف" typed with a Farsi yeh and with short vowels.
    type(QString::fromUtf8("تقاریر"));
    EXPECT_TRUE(t.exists(find::byKey("tool-finance")));
    EXPECT_FALSE(t.exists(find::byKey("tool-expenses")));
    // With the vowel marks dropped this is the plain word that both tools are found by, while the
    // query before it fits the finance reports alone.
    type(QString::fromUtf8("المَصَارِيف"));
    EXPECT_TRUE(t.exists(find::byKey("tool-finance")));
    EXPECT_TRUE(t.exists(find::byKey("tool-expenses")));
}

TEST_F(ToolsSearchTest, AnOpenedToolMovesToTheFrontOfTheRecentList) {
    startWithCar();
    // Already six long and without the expenses: the opened tool goes in front, makes seven, and
    // the last one, "reminders", falls off.
    rt::Json stored = rt::Json::array({"records", "tank", "year", "summary", "season", "reminders"});
    h.run(h.app->kv().setJson(QString::fromLatin1(mer::kRecentToolsKey), stored));
    show();
    type(QStringLiteral("running"));
    t.tap(find::byKey("tool-expenses"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
    EXPECT_EQ(recentStored(), (QStringList{"expenses", "records", "tank", "year", "summary", "season"})) << "six at most";
    t.back();
    t.pumpAndSettle();
    // Recent tools show without a query, and the field still held "running" from before the tool
    // was opened.
    type(QString());
    EXPECT_TRUE(t.exists(find::byKey("recent-expenses")));
    EXPECT_FALSE(t.exists(find::byKey("recent-reminders")));
}

}  // namespace
}  // namespace forms_test
