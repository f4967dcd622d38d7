// The scan-mail inbox: the address card (copy, share, renew after asking),
// waiting reports with their reasons and the sender as it came, putting a
// report on a job through the sheet, removing one after asking, and the file
// shown inside the program and kept only under a name made here.
#include "lib/ui/desk/office/mail_screen.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/desk/office/office_rig.h"

#include "lib/ui/kit/format.h"

#include <QImage>
#include <gtest/gtest.h>

namespace office_mail_screen_test_t {

using officetest::byKey;
using officetest::en;
using tk::testing::find::descendant;
using tk::testing::find::text;
using tk::testing::find::textContaining;

// Report 3 is nearly complete and report 4 nearly bare, so the fallbacks can be checked beside the
// real values. Candidate 99 isn't among the open jobs, and recent report 6 has no job.
const char* kPage = R"({"ready":true,"inbox":true,"address":"w7-k2@in.example","canRenew":true,
  "waiting":[{"id":3,"reason":"several","sender":"<b>tool</b>@x.example","subject":"Rio 45123","codes":2,"hasFile":true,
              "candidates":[32,99]},
             {"id":4,"reason":"odd","year":2019}],
  "recent":[{"id":5,"tool":"Scanmate","job":{"id":31,"no":"J-31","car":"Kia Rio"}},{"id":6}],
  "jobs":[{"id":31,"no":"J-31","car":"Kia Rio","plate":"45123"},{"id":32,"no":"J-32","customer":"Sara"}]})";

// A rig with the inbox open on `page`. Jobs the page asks to open are collected in `jobs` instead
// of being shown, so a test can compare the ids.
struct Inbox : officetest::Rig {
    explicit Inbox(const char* page = kPage) {
        // The text is copied into the handler, which outlives the constructor's argument, and
        // parsed anew for each request. The inbox therefore reads the same after a report is
        // placed or removed; the tests look at the requests sent, not at a shorter list.
        route("GET /shop/mail", [p = std::string(page)](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::parseJson(p)); });
        route("POST /shop/mail/reports/3/place", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"jobId", 32}}); });
        route("DELETE /shop/mail/reports/4", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::Json::object()); });
        route("POST /shop/mail/address", [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, officetest::js(R"({"ready":true,"inbox":true,"address":"new@in.example","canRenew":true})"));
        });
        start();
        open(std::make_shared<mer::DeskMailScreen>(mer::DeskMailArgs{.openJob = [this](tk::BuildContext&, qint64 id) { jobs.push_back(id); }}));
        settle(10);
    }
    // Taps and then settles, so that the answer to a request and the dialog or message it brings
    // are there for the next line.
    void press(const char* key) {
        t.tap(byKey(QString::fromLatin1(key)));
        settle(10);
    }
    // Looks for the exact text inside the keyed part only, which keeps reports 3 and 4 apart.
    bool in(const char* key, const QString& shown) { return t.exists(descendant(byKey(QString::fromLatin1(key)), text(shown))); }
    std::vector<qint64> jobs;
};

TEST(DeskMail, WaitingAndRecentReports) {
    Inbox r;
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("ml-address"))));
    EXPECT_TRUE(r.t.widget<tk::Text>(descendant(byKey(QStringLiteral("ml-address")), tk::testing::find::byType<tk::Text>())).args.selectable);
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("ml-reason-3"))), en().mlReasonSeveral());
    // The reason "odd" is not one the page knows, so the general wording is expected instead of
    // the raw word.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("ml-reason-4"))), en().mlReasonNone());
    // Report 3 names no tool, car or year and gets the general name; report 4 has only its year,
    // and that alone becomes its title.
    EXPECT_TRUE(r.in("ml-item-3", mer::autoIsolate(en().mlATool())));
    EXPECT_TRUE(r.in("ml-item-4", mer::autoIsolate(QStringLiteral("2019"))));
    // The sender as it came: plain text, markup and all.
    EXPECT_TRUE(r.in("ml-item-3", en().djFromDoc(mer::ltrIsolate(QStringLiteral("<b>tool</b>@x.example")))));
    // Report 4 sends no code count, which reads as 0, and no hasFile, so it gets no file button.
    EXPECT_TRUE(r.in("ml-item-4", en().mlCodes(QStringLiteral("0"))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("ml-file-3"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("ml-file-4"))));
    EXPECT_ANY_THROW(r.t.tap(byKey(QStringLiteral("ml-recent-6"))));  // no job: nothing to tap
    r.press("ml-recent-5");
    EXPECT_EQ(r.jobs, std::vector<qint64>{31});
}

TEST(DeskMail, PuttingAReportOnAJob) {
    Inbox r;
    // Job 32 is both a candidate and an open job, so it brings up the heading for likely jobs. Job
    // 31 is no candidate but can still be chosen.
    r.press("ml-pick-3");
    EXPECT_TRUE(r.t.exists(text(en().mlLikely())));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("ml-job-31"))));
    r.press("ml-job-32");
    ASSERT_EQ(r.requests("POST /shop/mail/reports/3/place").size(), 1u);
    EXPECT_EQ(officetest::bodyOf(r.requests("POST /shop/mail/reports/3/place")[0]), officetest::js(R"({"jobId":32})"));
    EXPECT_EQ(r.requests("GET /shop/mail").size(), 2u);  // read again after placing
    EXPECT_EQ(r.t.snackText(), en().mlPlaced());
    // The message's action opens job 32, the one the report was just placed on.
    r.t.tap(text(en().mlOpenJob()));
    r.settle(4);
    EXPECT_EQ(r.jobs, std::vector<qint64>{32});
}

TEST(DeskMail, RemovingAsksFirst) {
    Inbox r;
    r.press("ml-drop-4");
    EXPECT_TRUE(r.t.exists(text(en().mlDropConfirm())));
    // Tapping beside the dialog counts as a no: nothing may have been sent by then.
    r.t.tapBarrier();
    r.settle(4);
    EXPECT_TRUE(r.requests("DELETE /shop/mail/reports/4").empty());
    r.press("ml-drop-4");
    // The button is looked for inside the dialog, as the page may show the same words on its own
    // button.
    r.t.tap(descendant(tk::testing::find::byType<tk::AlertDialog>(), text(en().mlDrop())));
    r.settle(10);
    EXPECT_EQ(r.requests("DELETE /shop/mail/reports/4").size(), 1u);
    EXPECT_EQ(r.t.snackText(), en().mlDropped());
}

TEST(DeskMail, AddressCardCopyShareAndRenew) {
    Inbox r;
    r.press("ml-copy");
    EXPECT_EQ(r.fakes->clipboard->text(), QStringLiteral("w7-k2@in.example"));
    EXPECT_EQ(r.t.snackText(), en().mlCopied());
    r.press("ml-share");
    EXPECT_EQ(r.fakes->share->texts, QStringList{QStringLiteral("w7-k2@in.example")});
    r.press("ml-renew");
    // As with removing, leaving the dialog must not send anything; the old address would otherwise
    // be lost by a slip.
    r.t.tapBarrier();
    r.settle(4);
    EXPECT_TRUE(r.requests("POST /shop/mail/address").empty());
    r.press("ml-renew");
    r.t.tap(descendant(tk::testing::find::byType<tk::AlertDialog>(), text(en().mlRenew())));
    r.settle(10);
    EXPECT_EQ(r.requests("POST /shop/mail/address").size(), 1u);
    // The GET route still answers with the old address, so the new one on the card can only come
    // from the answer to the POST.
    EXPECT_TRUE(r.t.exists(text(QStringLiteral("new@in.example"))));
    EXPECT_EQ(r.t.snackText(), en().mlRenewed());
}

TEST(DeskMail, InboxClosedShowsOnlyTheCard) {
    // "ready" is true here, yet "inbox" is false and there is no address: that is enough for the
    // card to say it isn't ready and for the waiting list to be left out.
    Inbox r(R"({"ready":true,"inbox":false,"address":null})");
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("ml-not-ready"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("ml-waiting"))));
}

TEST(DeskMail, FileIsShownHereAndKeptUnderAMadeName) {
    // A real 8 by 8 PNG, because the page judges the file by its bytes: the answer carries no
    // content type.
    const QByteArray png = mtest::pngBytes({8, 8}, Qt::red);
    Inbox r;
    r.route("GET /shop/mail/reports/3/file", [png](const rt::HttpRequest&) {
        // The header offers a name with a path and a script ending. The saved name below must take
        // nothing from it: it is made from the report's number, 3, and the ending that fits the
        // picture.
        return mtest::FakeAnswer::status(200, png, {{"content-disposition", "attachment; filename=\"../../run.sh\""}});
    });
    r.press("ml-file-3");
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("ml-file-image"))));
    r.press("ml-file-save");
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    EXPECT_EQ(r.fakes->share->files[0].name, QStringLiteral("mervane-scan-report-3.png"));
    EXPECT_EQ(r.fakes->share->files[0].mimeType, QStringLiteral("image/png"));
    EXPECT_TRUE(r.fakes->links->launched.empty());  // never handed to another program

    // Bytes that are neither a PDF nor a picture: an error in place, nothing to keep.
    r.t.back();
    r.settle(4);
    // Setting the route again replaces the earlier answer, so the same button now brings bytes of
    // an unknown kind.
    r.route("GET /shop/mail/reports/3/file", [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, "MZ\x90"); });
    r.press("ml-file-3");
    // The error stands where the picture would be, and without a file of a known kind there is no
    // save button.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("ml-file-image"))), en().errServer());
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("ml-file-save"))));
}

}  // namespace office_mail_screen_test_t
