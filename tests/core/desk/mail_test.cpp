// Mailed scan reports: the lenient records and the calls on a loopback server.
#include "calls_fixture.h"

#include "lib/core/desk/mail.h"

using namespace desktest;
using mer::MailItem;
using mer::MailPage;

TEST(DeskMailRecord, PageAndItems) {
    // An object without any keys is a valid page: the flags read false, the inbox and address stay
    // unset and the lists are empty, with nothing thrown.
    const MailPage empty = MailPage::of(rt::Json::object());
    EXPECT_FALSE(empty.ready || empty.canRenew || empty.inbox || empty.address);
    EXPECT_TRUE(empty.waiting.empty() && empty.recent.empty() && empty.jobs.empty());

    // Lists of the wrong type read as empty here (a job card would fail).
    const MailPage odd = MailPage::of(J(R"({"ready": true, "waiting": {"id": 1}, "recent": "x", "jobs": 3,
        "address": "w7@in.example"})"));
    EXPECT_TRUE(odd.ready);
    EXPECT_TRUE(odd.waiting.empty() && odd.recent.empty() && odd.jobs.empty());

    // Entries of the wrong type are skipped one by one. In waiting, the bare 9 is dropped and the
    // object stays, so the size is 1. In candidates, 3 stays, 4.9 is cut to 4, and "5" and null
    // fall out, which leaves {3, 4}. The codes value 2.7 is cut to 2 in the same way.
    const MailPage p = MailPage::of(J(R"({"inbox": "true", "waiting": [{"id": 4, "candidates": [3, 4.9, "5", null],
        "reason": "several", "codes": 2.7}, 9], "recent": [{"id": 5, "state": "placed", "job": {"id": 12, "no": "W-12",
        "plate": "7"}}], "jobs": [{"id": 12, "no": "W-12", "customer": "Ali", "status": "working"}]})"));
    // The string "true" does not count as true; a flag needs a real JSON boolean.
    EXPECT_FALSE(p.inbox);
    ASSERT_EQ(p.waiting.size(), 1u);
    const MailItem& w = p.waiting[0];
    // The item names no state, so it falls back to "waiting".
    EXPECT_EQ(w.state, QStringLiteral("waiting"));
    EXPECT_EQ(w.candidates, (std::vector<qint64>{3, 4}));
    EXPECT_EQ(w.codes, 2);
    EXPECT_FALSE(w.hasFile);
    EXPECT_FALSE(w.job);
    ASSERT_EQ(p.recent.size(), 1u);
    // This has to be an ASSERT, because the next line dereferences the optional job.
    ASSERT_TRUE(p.recent[0].job);
    EXPECT_EQ(p.recent[0].job->no, QStringLiteral("W-12"));
    ASSERT_EQ(p.jobs.size(), 1u);
    EXPECT_EQ(p.jobs[0].customer, QStringLiteral("Ali"));
    EXPECT_FALSE(MailItem::of(J(R"({"candidates": "3"})")).candidates.size());
}

TEST(DeskMailRecord, About) {
    struct Case {
        const char* json;
        const char* about;  // nullptr: nothing
    };
    // The tool stands before the dot, and make, model and year follow it, joined by blanks. The
    // dot appears when both sides have text. Absent and empty parts are skipped, and a year of
    // 2019.6 is cut to 2019.
    const Case cases[] = {
        {R"({"tool": "T1", "make": "Kia", "model": "Rio"})", "T1 \u00B7 Kia Rio"},
        {R"({})", nullptr},
        {R"({"year": 2019})", "2019"},
        {R"({"tool": "T1"})", "T1"},
        {R"({"make": "Kia", "year": 2019.6, "tool": ""})", "Kia 2019"},
    };
    for (const auto& c : cases) {
        const auto a = MailItem::of(J(c.json)).about();
        if (!c.about)
            EXPECT_FALSE(a) << c.json;
        else
            EXPECT_EQ(a, QString::fromUtf8(c.about)) << c.json;
    }
}

namespace {
class DeskMailCalls : public DeskCallsFixture {
protected:
    // The initialiser dereferences api and desk while the fixture is being constructed, which is
    // before gtest calls SetUp, so the base class must have set both by then.
    mer::ScanMail mail{*api, *desk, mer::directRun()};
    mer::RunContext ctx = mer::RunContext::forLoad();
};
}  // namespace

TEST_F(DeskMailCalls, Requests) {
    // The JSON answer carries no jobId, so the place row below expects 12, the job id that was
    // passed in.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.path().endsWith("/file")) return mtest::ScriptedReply::ok("%PDF-1.4", "application/pdf");
        return jsonAnswer(J(R"({"ready": true, "inbox": true, "address": "a@b"})"));
    };
    const CallCase cases[] = {
        {"page", [&] { EXPECT_TRUE(run(mail.page(ctx)).ready); }, "GET", "/shop/mail", nullptr},
        {"renew", [&] { EXPECT_EQ(run(mail.renew(ctx)).address, QStringLiteral("a@b")); }, "POST",
         "/shop/mail/address", nullptr},
        {"place", [&] { EXPECT_EQ(run(mail.place(ctx, 4, 12)), 12); }, "POST", "/shop/mail/reports/4/place",
         R"({"jobId": 12})"},
        {"drop", [&] { run(mail.drop(ctx, 4)); }, "DELETE", "/shop/mail/reports/4", nullptr},
        {"file", [&] { EXPECT_EQ(run(mail.file(4)), QByteArray("%PDF-1.4")); }, "GET", "/shop/mail/reports/4/file",
         nullptr},
    };
    for (const auto& c : cases) {
        c.call();
        checkCall(*this, c);
    }
    // When the answer does name a job, that one wins: 12 is asked for and 15 comes back.
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"jobId": 15})")); };
    EXPECT_EQ(run(mail.place(ctx, 4, 12)), 15);
}

TEST(ScanMailFile, NamesAreMadeHereFromTheContent) {
    struct Case {
        // Binary rows pass their length, since QByteArray would otherwise stop at the first zero
        // byte and "MZ\x90\x00" would shrink to three bytes.
        QByteArray bytes;
        std::optional<QString> name;
    } const cases[] = {
        {QByteArray("%PDF-1.7 ..."), QStringLiteral("mervane-scan-report-12.pdf")},
        {QByteArray("%PDF"), std::nullopt},  // the signature alone is no PDF
        {QByteArray("\x89PNG\r\n\x1a\n....", 12), QStringLiteral("mervane-scan-report-12.png")},
        {QByteArray("\xff\xd8\xff\xe0....", 8), QStringLiteral("mervane-scan-report-12.jpg")},
        {QByteArray("MZ\x90\x00", 4), std::nullopt},  // a program is never saved
        {QByteArray("<html>"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    // The bytes are printed as hex because several rows are not readable text.
    for (const Case& c : cases) EXPECT_EQ(mer::mailFileName(12, c.bytes), c.name) << c.bytes.toHex().toStdString();
}
