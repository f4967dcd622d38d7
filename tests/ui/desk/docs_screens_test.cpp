// The bill list: what each query carries, paging, the card of one bill, and
// which page a tap opens.
#include "lib/ui/desk/money/docs_screens.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace docs_screens_cases {

using namespace tk::testing;

// Invisible Unicode marks: a left-to-right isolate and the mark that closes it. The card puts them
// around bill numbers and totals, so they are part of the strings compared below, and a text that
// looks the same on screen without them does not match.
const QString kLri = QStringLiteral("\u2066"), kPdi = QStringLiteral("\u2069");
QString ltr(const char* s) { return kLri + QString::fromUtf8(s) + kPdi; }

// Each row carries its own case: 11 is closed with money left, 12 is cancelled and has no name, 13
// is in USD and not closed, 14 is a job with nothing left, and 15 has an unknown kind and leaves
// out closed, left and name. The "next" member is what makes the list offer its more button.
const char* kPage1 = R"({"next":2,"data":[
  {"id":11,"no":"S-11","kind":"sale","status":"open","total":25000,"left":5000,"closed":true,"name":"Ali","car":"Corolla 2015",
   "at":"2026-03-05T10:00:00Z"},
  {"id":12,"no":"S-12","kind":"sale","status":"cancelled","total":9000,"left":9000,"closed":true},
  {"id":13,"no":"P-13","kind":"purchase","status":"open","currency":"USD","total":12.5,"left":12.5,"closed":false,"name":"Parts Co"},
  {"id":14,"no":"J-14","kind":"job","status":"closed","total":40000,"left":0,"closed":true,"name":"Sara"},
  {"id":15,"no":"X-15","kind":"swap","status":"open","total":100}]})";
// Has no "next", so reading it ends the paging and takes the more button away.
const char* kPage2 = R"({"data":[{"id":16,"no":"R-16","kind":"return","status":"open","total":3000}]})";

// Opens the list against a two-page server. The route is set before the screen opens because
// opening sends the first query at once. The handler holds this object's address and reads
// failMore on each request, so a test can flip the flag after opening, and the object has to stay
// where it was built.
struct Docs {
    moneytest::Rig r;
    bool failMore = false;
    Docs() {
        r.route("GET /shop/docs", [this](const rt::HttpRequest& q) {
            // A query without a page, or with one other than 2, falls through to the first page.
            if (moneytest::queryOf(q, "page") == u"2") {
                if (failMore) return mtest::FakeAnswer::json(503, moneytest::js("{}"));
                return mtest::FakeAnswer::json(200, moneytest::js(kPage2));
            }
            return mtest::FakeAnswer::json(200, moneytest::js(kPage1));
        });
        r.open(std::make_shared<mer::DeskDocsScreen>());
    }
    const std::vector<rt::HttpRequest>& asked() { return r.requests("GET /shop/docs"); }
};

// Each step settles before looking at the last request, since back() would otherwise still be the
// query of the step before.
TEST(DeskDocsScreen, QueriesCarryOnlyWhatIsChosen) {
    Docs v;
    auto& t = v.r.t;
    // Stops here if nothing was asked, because the next line indexes the first request.
    ASSERT_EQ(v.asked().size(), 1u);
    for (const char* k : {"kind", "show", "q", "page"}) EXPECT_FALSE(moneytest::hasQuery(v.asked()[0], k)) << k;
    EXPECT_TRUE(t.selected(find::byKey("dj-docs-kind-all")).value());

    // A blank search still reads the list again; it is the q parameter that is dropped. This
    // request is one of the seven counted at the end.
    t.enterText(find::byKey("dj-docs-q"), "   ");
    t.submit(find::byKey("dj-docs-q"));
    t.pumpAndSettle();
    EXPECT_FALSE(moneytest::hasQuery(v.asked().back(), "q"));  // blank: no search
    // The spaces around the name are trimmed before sending, and here the find button starts the
    // search where the step above submitted the field.
    t.enterText(find::byKey("dj-docs-q"), "  Ali ");
    t.tap(find::byKey("dj-docs-find"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.asked().back(), "q"), "Ali");
    t.tap(find::byKey("dj-docs-kind-purchase"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.asked().back(), "kind"), "purchase");
    EXPECT_TRUE(t.selected(find::byKey("dj-docs-kind-purchase")).value());
    EXPECT_FALSE(t.selected(find::byKey("dj-docs-kind-all")).value());
    t.tap(find::byKey("dj-docs-owed"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.asked().back(), "show"), "owed");
    // The owed filter is a toggle: the second tap removes show from the query instead of sending
    // another value.
    t.tap(find::byKey("dj-docs-owed"));
    t.pumpAndSettle();
    EXPECT_FALSE(moneytest::hasQuery(v.asked().back(), "show"));
    // Choosing "all" leaves kind out, just as in the first query; no kind=all is sent.
    t.tap(find::byKey("dj-docs-kind-all"));
    t.pumpAndSettle();
    EXPECT_FALSE(moneytest::hasQuery(v.asked().back(), "kind"));
    // One request for opening, two searches, the purchase kind, owed on, owed off, and all again:
    // 1 + 2 + 1 + 1 + 1 + 1 = 7. A step that asked twice or not at all would change the sum.
    EXPECT_EQ(v.asked().size(), 7u);
}

TEST(DeskDocsScreen, MoreAppendsAndAFailedPageKeepsTheButton) {
    Docs v;
    auto& t = v.r.t;
    // The first page is already on screen by now, so the flag touches just the page 2 query.
    v.failMore = true;
    t.tap(find::byKey("dj-docs-more"));
    t.pumpAndSettle();
    // The failure stays quiet: no snack appears, the rows already read remain, and gw-retry does
    // not show in their place. The more button is the way to try again.
    EXPECT_FALSE(t.snackShown());
    EXPECT_TRUE(t.exists(find::byKey("dj-docs-more")));
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-11")));
    EXPECT_FALSE(t.exists(find::byKey("gw-retry")));
    v.failMore = false;
    // The failed try must not move the page number on. If this tap asked for page 3, the handler
    // would answer with the first page and row 16 would be missing.
    t.tap(find::byKey("dj-docs-more"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.asked().back(), "page"), "2");
    // Row 11 from the first page beside row 16 from the second shows that the new page is added to
    // the old one and does not replace it.
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-11")));
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-16")));
    EXPECT_FALSE(t.exists(find::byKey("dj-docs-more")));  // the last page has no next
}

TEST(DeskDocsScreen, EmptyListSaysSo) {
    moneytest::Rig r;
    r.route("GET /shop/docs", moneytest::js(R"({"data":[]})"));
    // The filters can be given at construction. They have to reach the first query as well as the
    // chips, so the checks below read request 0 and the selected state.
    r.open(std::make_shared<mer::DeskDocsScreen>(mer::DeskDocsScreen::Args{.kind = QStringLiteral("back"), .owed = true}));
    EXPECT_TRUE(r.t.exists(find::byKey("dj-no-docs")));
    EXPECT_FALSE(r.t.exists(find::byKey("dj-docs-more")));
    EXPECT_EQ(moneytest::queryOf(r.requests("GET /shop/docs")[0], "kind"), "back");
    EXPECT_EQ(moneytest::queryOf(r.requests("GET /shop/docs")[0], "show"), "owed");
    EXPECT_TRUE(r.t.selected(find::byKey("dj-docs-kind-back")).value());
    EXPECT_TRUE(r.t.selected(find::byKey("dj-docs-owed")).value());
}

TEST(DocTile, LinesOfEachKindOfBill) {
    Docs v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The theme is looked up from a row on the page, so the colour check below compares with the
    // theme in force there.
    const auto& theme = tk::Theme::of(t.first(find::byKey("dj-doc-11")));
    struct Case {
        const char* id;
        QString what;
        QString total;
        std::optional<QString> who;  // none: only checked to have no stray dots
        bool left;
    };
    // A cancelled bill shows that word in place of its kind, an unknown kind is shown as it came,
    // and a missing currency reads as IQD. The left line needs both a closed bill and an amount
    // above zero: 11 is closed with 5000 left and has it, 13 has 12.5 left but is not closed, and
    // 14 is closed with 0 left.
    const std::vector<Case> cases{
        {"11", ltr("S-11") + " · " + l.djKindSale(), ltr("25,000 IQD"), std::nullopt, true},
        {"12", ltr("S-12") + " · " + l.djCancelled(), ltr("9,000 IQD"), QStringLiteral("\u2068") + l.djWalkIn() + "\u2069", true},
        {"13", ltr("P-13") + " · " + l.djKindPurchase(), ltr("12.5 USD"), QStringLiteral("\u2068Parts Co\u2069"), false},  // not closed
        {"14", ltr("J-14") + " · " + l.djKindJob(), ltr("40,000 IQD"), QStringLiteral("\u2068Sara\u2069"), false},  // nothing left
        {"15", ltr("X-15") + " · swap", ltr("100 IQD"), QStringLiteral("\u2068") + l.djWalkIn() + "\u2069", false},  // unknown kind
    };
    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(t.text(find::byKey("dj-doc-what-" + id)), c.what) << c.id;
        EXPECT_EQ(t.text(find::byKey("dj-doc-total-" + id)), c.total) << c.id;
        // The comparison is exact, so a row with a name but no car or time, such as 13, must show
        // the name alone with no separator after it.
        if (c.who) EXPECT_EQ(t.text(find::byKey("dj-doc-who-" + id)), *c.who) << c.id;
        EXPECT_EQ(t.exists(find::byKey("dj-doc-left-" + id)), c.left) << c.id;
    }
    // Row 11 has a name, a car and a time. Name and car each sit in their own isolate, which takes
    // its direction from the text inside. What follows the last dot is not compared.
    const QString who = t.text(find::byKey("dj-doc-who-11"));
    EXPECT_TRUE(who.startsWith(QStringLiteral("\u2068Ali\u2069 · \u2068Corolla 2015\u2069 · "))) << who.toStdString();
    EXPECT_EQ(t.text(find::byKey("dj-doc-left-11")), l.djLeftN(ltr("5,000 IQD")));
    EXPECT_EQ(t.widget<tk::Text>(find::byKey("dj-doc-left-11")).args.style.color, theme.colorScheme.error);
    // The cancelled bill keeps its total and its left line.
    EXPECT_EQ(t.text(find::byKey("dj-doc-left-12")), l.djLeftN(ltr("9,000 IQD")));
}

// The kind of the row decides the page: a job is read from its card path, and the other kinds from
// the bill path. The three answers can be set after the list has opened because they are first
// needed on a tap.
TEST(DocTile, AJobRowOpensTheJobPageAndAnyOtherTheBillPage) {
    Docs v;
    auto& t = v.r.t;
    v.r.route("GET /shop/docs/11", moneytest::js(R"({"id":11,"no":"S-11","kind":"sale","status":"open","total":25000})"));
    v.r.route("GET /shop/jobs/14/card", moneytest::js(R"({"id":14,"no":"J-14","status":"delivered"})"));
    v.r.route("GET /shop/docs/15", moneytest::js(R"({"id":15,"no":"X-15","kind":"swap","status":"open","total":100})"));
    t.tap(find::byKey("dj-doc-11"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "DeskDocScreen");
    EXPECT_EQ(v.r.requests("GET /shop/docs/11").size(), 1u);
    t.back();
    t.pumpAndSettle();
    t.tap(find::byKey("dj-doc-14"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "PlaceJobScreen");
    // The job row must go straight to the job page without asking for bill 14 on the way.
    EXPECT_TRUE(v.r.requests("GET /shop/docs/14").empty());
    t.back();
    t.pumpAndSettle();
    // A kind the app does not know still opens, and falls to the bill page.
    t.tap(find::byKey("dj-doc-15"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "DeskDocScreen");
}

}  // namespace docs_screens_cases
