// The repair guide of a job: the job page's faults card (what it shows, what
// hides it, its errors and the reload after the guide closes), the guide
// screen (which code opens, ticking and the note sheet, a closed job, the
// choice of stock and labour with the order of the picks and the client key
// kept until success, printing, asking for a note) and the car's fault
// history (the came-back chips, the visit cards and their lines).
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/car_faults_screen.h"
#include "lib/ui/desk/job/fault_guide_screen.h"
#include "lib/ui/kit/controls.h"
#include "tests/ui/desk/job/job_rig.h"
#include "toolkit/controls.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

namespace desk_faults_test {

using namespace tk::testing;
using djtest::js;

// Feeds scripted JSON to three places, the guide screen, the job page's faults card and the car's
// history, and checks what they draw and send. guide() and both() wrap the code samples into a
// whole answer, and Guide, Page and History each set their routes, show their page and settle.
// Widget keys are built from the data, as in "fg-check-P0301-spark", so renaming a code or a check
// in a sample breaks the lookups. Requests are counted from the start of each rig, first load
// included.
const char* kCard = "GET /shop/jobs/5/card";
const char* kGuide = "GET /shop/jobs/5/faults";
const char* kTick = "PUT /shop/jobs/5/faults/checks";
const char* kLines = "POST /shop/jobs/5/faults/lines";
const char* kNote = "POST /shop/jobs/5/faults/note";
const char* kPrint = "POST /shop/jobs/5/faults/print";
const char* kHistory = "GET /shop/jobs/5/faults/history";
// First-strong isolate, left-to-right isolate and the mark that closes either. In the texts below
// the first wraps names and notes, the second amounts and job numbers.
const QChar kFsi(0x2068), kLri(0x2066), kPdi(0x2069);

// One of the two checks has a result, which makes "1 of 2 done". Item 8 is free to choose, item 9
// is already on the job, and the plug has no stock, so each state of a part appears once.
const char* kMisfire = R"({"code": "P0301", "title": "Cylinder 1 misfire", "source": "reviewed", "urgency": "check_soon",
    "meaning": "The engine misfires on cylinder 1.", "proves": "A misfire, not its cause.", "tip": "Swap the coil with cylinder 2.",
    "causes": ["Coil", "Plug"], "seen": {"sources": ["tool_report", "typed", "radio"]},
    "checks": [{"key": "spark", "do": "Check the spark", "see": "A blue spark", "result": "fault", "note": "weak", "by": "Sami"},
               {"key": "coil", "do": "Measure the coil", "see": "0.5 ohm", "cost": 2}],
    "parts": [{"name": "Ignition coil", "stock": [{"id": 8, "name": "Coil", "brand": "Bosch", "qty": 3, "price": 25000},
                                                  {"id": 9, "name": "Coil B", "qty": 1, "price": 20000, "onJob": true}]},
              {"name": "Plug", "stock": []}],
    "labor": [{"name": "Swap coil", "price": 15000, "times": 3, "last": "2025-12-01"}]})";
// Its "Swap coil" has the same name as the labour of the other code but costs 7.5 instead of
// 15000, so a test can tell which of the two was sent. "Clean" has no price at all.
const char* kCatalyst = R"({"code": "P0420", "source": "none", "ai": {"state": "can_ask"}, "part": "Catalyst",
    "checks": [{"key": "temp", "do": "Compare the temperatures", "see": "Outlet hotter", "cost": 3}],
    "labor": [{"name": "Swap coil", "price": 7.5}, {"name": "Clean", "times": 1}]})";

// `codes` is one or more objects already joined by commas, and `extra` has to begin with a comma.
// Without an "open" field in `extra` the screen treats the job as open.
std::string guide(const std::string& codes, const char* extra = "") {
    return R"({"codes": [)" + codes + R"(], "carId": 3)" + extra + "}";
}
// P0301 stands before P0420, and the expected order of the picks rests on that.
std::string both(const char* extra = "") { return guide(std::string(kMisfire) + ", " + kCatalyst, extra); }

mtest::FakeAnswer answer(const std::string& json, int status = 200) { return mtest::FakeAnswer::json(status, js(json.c_str())); }

// Shows the guide screen on its own, without the job page, and counts in `reloads` how often the
// screen asks its opener to read the job again. `status` lets the first load fail.
struct Guide {
    djtest::Rig r;
    int reloads = 0;
    explicit Guide(const std::string& answerText, std::optional<QString> code = std::nullopt, int status = 200) {
        r.start();
        r.route(kGuide, answer(answerText, status));
        // The callback holds this object's address, so a Guide has to stay where it was made for
        // as long as the screen may call it.
        r.show(std::make_shared<mer::FaultGuideScreen>(mer::FaultGuideScreenArgs{.job = 5, .code = code, .reload = [this] { ++reloads; }}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Settles after the tap, so the request has been sent and its answer drawn before the next
    // line looks.
    void tap(const QString& key) {
        t().tap(find::byKey(key));
        t().pumpAndSettle();
    }
    bool shown(const QString& key) { return t().exists(find::byKey(key)); }
    // The key sits on the whole row; the checkbox is looked up inside it.
    bool ticked(const QString& key) { return t().widget<tk::Checkbox>(find::descendant(find::byKey(key), find::byType<tk::Checkbox>())).args.value == true; }
    // A checkbox without a change callback is a disabled one, so having the callback is what tells
    // whether the row can be ticked.
    bool changeable(const QString& key) { return bool(t().widget<tk::Checkbox>(find::descendant(find::byKey(key), find::byType<tk::Checkbox>())).args.onChanged); }
    // The button's text with its count, for example the add label followed by " (3)". It needs the
    // bottom bar to be showing.
    QString addText() { return t().text(find::descendant(find::byKey("fg-add"), find::byType<tk::Text>())); }
};

// A single code opens by itself. With two, a section opens only if the given code names it, and an
// unknown code opens neither.
TEST(FaultGuideScreen, WhichSectionOpens) {
    const struct {
        const char* what;
        std::string answer;
        std::optional<QString> code;
        bool misfireOpen, catalystOpen;
    } cases[] = {
        {"one code, none given", guide(kMisfire), std::nullopt, true, false},
        {"two codes, none given", both(), std::nullopt, false, false},
        {"the given code", both(), QStringLiteral("P0420"), false, true},
        {"a code the guide lacks", both(), QStringLiteral("P9999"), false, false},
    };
    for (const auto& c : cases) {
        // A fresh screen for each case, so that no section opened earlier carries over. Whether a
        // section is open is read from the presence of one of its check rows.
        Guide g(c.answer, c.code);
        EXPECT_EQ(g.shown("fg-check-P0301-spark"), c.misfireOpen) << c.what;
        EXPECT_EQ(g.shown("fg-check-P0420-temp"), c.catalystOpen) << c.what;
    }
}

TEST(FaultGuideScreen, ShowsACodeAsThePartSays) {
    const auto& l = djtest::en();
    Guide g(both(R"(, "simulated": true, "aiNote": "Notes take a day.")"), QStringLiteral("P0301"));
    EXPECT_TRUE(g.shown("fg-sim"));
    EXPECT_EQ(g.t().text(find::byKey("fg-general")), l.fgGeneral());
    EXPECT_EQ(g.t().widget<mer::TagChip>(find::byKey("fg-src-P0301")).args.label, l.fgSrcReviewed());
    EXPECT_TRUE(g.t().widget<mer::TagChip>(find::byKey("fg-src-P0301")).args.selected);
    EXPECT_EQ(g.t().widget<mer::TagChip>(find::byKey("fg-src-P0420")).args.label, l.fgSrcNone());
    EXPECT_EQ(g.t().widget<mer::TagChip>(find::byKey("fg-done-P0301")).args.label, l.fgDone(1, 2));
    // The sample's third source, "radio", has no wording of its own and falls back to the general
    // "on the job" text.
    EXPECT_EQ(g.t().text(find::byKey("fg-seen-P0301")), l.fgSeenReport() + QStringLiteral(" · ") + l.fgSeenTyped() + QStringLiteral(" · ") + l.fgOnJob());
    // The note and the name are isolated separately, so that one written right to left does not
    // reorder the other.
    EXPECT_EQ(g.t().text(find::byKey("fg-noted-P0301-spark")), kFsi + QStringLiteral("weak") + kPdi + QStringLiteral(" · ") + kFsi + "Sami" + kPdi);
    // The defaults are chosen to fail: a chip without a selected state reads as false here and as
    // true on the next line, the opposite of what each expects.
    EXPECT_TRUE(g.t().selected(find::byKey("fg-tick-P0301-spark-fault")).value_or(false));
    EXPECT_FALSE(g.t().selected(find::byKey("fg-tick-P0301-spark-ok")).value_or(true));
    // Name and brand share one isolate, unlike the note and its author above.
    EXPECT_EQ(g.t().text(find::descendant(find::byKey("fg-item-P0301-8"), find::byType<tk::Text>())), kFsi + QStringLiteral("Coil · Bosch") + kPdi);
    // The sample names no currency, yet the price is expected in IQD and with grouped thousands.
    EXPECT_TRUE(g.t().exists(find::text(l.fgInStock(QStringLiteral("3")) + QStringLiteral(" · ") + kLri + "25,000 IQD" + kPdi)));
    EXPECT_TRUE(g.ticked("fg-item-P0301-9")) << "an item on the job is ticked";
    EXPECT_FALSE(g.changeable("fg-item-P0301-9")) << "and cannot be changed";
    EXPECT_TRUE(g.t().exists(find::text(l.fgNoStock())));
    EXPECT_TRUE(g.shown("fg-history"));
    EXPECT_TRUE(g.shown("fg-print"));
    EXPECT_FALSE(g.shown("fg-add")) << "no bottom bar before a choice";

    // P0301 was opened by the given code. P0420 has to be opened by hand before its AI state and
    // the ask button exist.
    g.tap("fg-tile-P0420");
    EXPECT_EQ(g.t().text(find::byKey("fg-ai-P0420")), l.fgAiCanAsk());
    EXPECT_TRUE(g.shown("fg-ask-P0420"));
    EXPECT_TRUE(g.t().exists(find::text(QStringLiteral("Notes take a day."))));
    EXPECT_FALSE(g.shown("fg-ai-P0301")) << "a code with a guide shows no AI state";
}

TEST(FaultGuideScreen, TickingKeepsTheNoteAndTheSelectedChipClears) {
    Guide g(guide(kMisfire));
    // The answer is the unchanged sample, so after each tick the screen again shows "fault" and
    // "weak" on the spark check. The steps below count on that.
    g.r.route(kTick, answer(guide(kMisfire)));
    g.tap("fg-tick-P0301-spark-fault");
    ASSERT_EQ(g.r.requests(kTick).size(), 1u);
    // Tapping the chip that is already selected clears the result with an explicit null, and the
    // note is sent along so it is not lost.
    EXPECT_EQ(djtest::sentBody(g.r.requests(kTick)[0]), js(R"({"code": "P0301", "check": "spark", "result": null, "note": "weak"})"));
    g.tap("fg-tick-P0301-coil-ok");
    // This check has no note, so the field is left out rather than sent empty. at() throws if the
    // request is missing, where plain indexing would read past the end.
    EXPECT_EQ(djtest::sentBody(g.r.requests(kTick).at(1)), js(R"({"code": "P0301", "check": "coil", "result": "ok"})"));

    // The note sheet of a check without a result starts on "fault".
    g.tap("fg-note-P0301-coil");
    EXPECT_TRUE(g.t().selected(find::byKey("fg-sheet-fault")).value_or(false));
    g.t().enterText(find::byKey("fg-note"), QStringLiteral("  0.9 ohm "));
    g.tap("fg-note-save");
    // The note is trimmed, and the preselected "fault" is sent although nobody tapped it.
    EXPECT_EQ(djtest::sentBody(g.r.requests(kTick).at(2)), js(R"({"code": "P0301", "check": "coil", "result": "fault", "note": "0.9 ohm"})"));
    // Closed without saving, nothing is sent.
    g.tap("fg-note-P0301-spark");
    EXPECT_TRUE(g.t().selected(find::byKey("fg-sheet-fault")).value_or(false));
    EXPECT_EQ(g.t().controller(find::byKey("fg-note"))->text(), QStringLiteral("weak"));
    g.t().tapBarrier();
    g.t().pumpAndSettle();
    // Still the three sends from above: two chips and one saved sheet.
    EXPECT_EQ(g.r.requests(kTick).size(), 3u);

    // A refused tick keeps the guide and says why.
    g.r.route(kTick, answer(R"({"code": "forbidden", "message": "Not yours"})", 403));
    // The route now refuses, and the check row must survive the failed answer.
    g.tap("fg-tick-P0301-coil-skipped");
    EXPECT_FALSE(g.t().snackText().isEmpty());
    EXPECT_TRUE(g.shown("fg-check-P0301-coil"));
}

TEST(FaultGuideScreen, AClosedJobOnlyPrints) {
    const auto& l = djtest::en();
    // Only "open" differs from the usual sample, so what disappears below is due to the closed
    // job.
    Guide g(guide(kMisfire, R"(, "open": false)"));
    EXPECT_FALSE(g.shown("fg-tick-P0301-spark-ok"));
    EXPECT_FALSE(g.shown("fg-note-P0301-spark"));
    // The tick chips are replaced by the result as a plain word.
    EXPECT_EQ(g.t().text(find::byKey("fg-result-P0301-spark")), l.fgFault());
    EXPECT_FALSE(g.shown("fg-result-P0301-coil")) << "no result, no word";
    EXPECT_FALSE(g.changeable("fg-item-P0301-8"));
    EXPECT_FALSE(g.changeable("fg-labor-P0301-Swap coil"));
    EXPECT_FALSE(g.shown("fg-add"));

    g.r.route(kPrint, answer(R"({"print": true})"));
    g.tap("fg-print");
    ASSERT_EQ(g.r.requests(kPrint).size(), 1u);
    // Printing is the one write still offered here, and it sends the state wanted, not a toggle.
    EXPECT_EQ(djtest::sentBody(g.r.requests(kPrint)[0]), js(R"({"on": true})"));
    EXPECT_TRUE(g.t().widget<tk::SwitchListTile>(find::byKey("fg-print")).args.value);
}

TEST(FaultGuideScreen, ChoicesBecomePicksAndTheClientKeyStaysUntilSuccess) {
    const auto& l = djtest::en();
    Guide g(both());
    // No code was given and there are two, so both sections start closed. Opening the second
    // leaves the first open, as the taps in both show.
    g.tap("fg-tile-P0301");
    g.tap("fg-tile-P0420");
    // Labour chosen under the second code first, then the item, then the same labour under the first code.
    g.tap("fg-labor-P0420-Swap coil");
    g.tap("fg-item-P0301-8");
    g.tap("fg-labor-P0301-Swap coil");
    // The two labours of the same name count separately, each under its own code: 1 item + 2
    // labours = 3.
    EXPECT_EQ(g.addText(), l.fgAdd() + QStringLiteral(" (3)"));

    // A reload keeps the choices.
    g.r.route(kTick, answer(both()));
    // The tick's answer replaces the whole guide on screen, which is the reload the choices have
    // to outlive.
    g.tap("fg-tick-P0301-coil-ok");
    EXPECT_EQ(g.addText(), l.fgAdd() + QStringLiteral(" (3)"));
    EXPECT_TRUE(g.ticked("fg-labor-P0420-Swap coil"));

    g.r.route(kLines, answer(R"({"code": "server_error"})", 500));
    g.tap("fg-add");
    ASSERT_EQ(g.r.requests(kLines).size(), 1u);
    rt::Json first = djtest::sentBody(g.r.requests(kLines)[0]);
    // The key is generated, so it is kept for later and taken out before the rest of the body is
    // compared.
    const std::string key = first.value("clientKey", "");
    EXPECT_FALSE(key.empty());
    first.erase("clientKey");
    // The lines follow the guide and not the taps: P0301's item and labour come first, though
    // P0420's labour was chosen before them. An item sends just its id. A labour sends its name
    // and its price as text, which keeps 7.5 as written.
    EXPECT_EQ(first, js(R"({"lines": [{"item": 8}, {"labor": "Swap coil", "price": "15000"}, {"labor": "Swap coil", "price": "7.5"}]})"));
    // The opener is told to reload only after a successful add.
    EXPECT_EQ(g.reloads, 0);
    EXPECT_EQ(g.addText(), l.fgAdd() + QStringLiteral(" (3)")) << "a failed add keeps the choices";

    // The second press sends the same key with the choices as they are then.
    g.tap("fg-item-P0301-8");
    // Tapping item 8 again has taken it out, so two of the three choices remain.
    g.r.route(kLines, answer(R"({"added": 2, "warn": ["Coil B is low."]})"));
    g.tap("fg-add");
    ASSERT_EQ(g.r.requests(kLines).size(), 2u);
    const rt::Json second = djtest::sentBody(g.r.requests(kLines)[1]);
    // The key is unchanged even though the choices are not. It belongs to the attempt, so a
    // service can recognise a retry of an add whose answer was lost.
    EXPECT_EQ(second.value("clientKey", ""), key);
    EXPECT_EQ(second["lines"].size(), 2u);
    // The service's warnings follow the count in the same message, joined by a space.
    EXPECT_EQ(g.t().snackText(), l.fgAdded(2) + QStringLiteral(" Coil B is low."));
    EXPECT_EQ(g.reloads, 1);
    EXPECT_FALSE(g.shown("fg-add")) << "the choices are emptied";
    // One read at the start and one after the add. The tick in between read nothing, as its own
    // answer carried the guide.
    EXPECT_EQ(g.r.requests(kGuide).size(), 2u) << "the guide is read again quietly";

    // A new choice after a success goes with a new key.
    g.tap("fg-labor-P0420-Clean");
    g.tap("fg-add");
    ASSERT_EQ(g.r.requests(kLines).size(), 3u);
    const rt::Json third = djtest::sentBody(g.r.requests(kLines)[2]);
    EXPECT_NE(third.value("clientKey", ""), key);
    // A labour without a price is sent without the field, not with 0 or null.
    EXPECT_EQ(third["lines"], js(R"([{"labor": "Clean"}])"));
}

TEST(FaultGuideScreen, AskingForANoteSaysTheStateThenReloads) {
    const auto& l = djtest::en();
    // The answer's "known" part decides the message: a source of "ai" counts as waiting even with
    // no state given, while a source of "none" goes by its state.
    const struct {
        const char* answer;
        QString said;
    } cases[] = {
        {R"({"known": {"source": "ai"}})", l.fgAiWaiting()},
        {R"({"known": {"source": "none", "ai": {"state": "unknown"}}})", l.fgAiUnknown()},
    };
    for (const auto& c : cases) {
        Guide g(guide(kCatalyst));
        g.r.route(kNote, answer(c.answer));
        // Taken before the tap, so that the comparison below counts just the read that follows the
        // asking.
        const std::size_t reads = g.r.requests(kGuide).size();
        g.tap("fg-ask-P0420");
        ASSERT_EQ(g.r.requests(kNote).size(), 1u);
        EXPECT_EQ(djtest::sentBody(g.r.requests(kNote)[0]), js(R"({"code": "P0420"})"));
        EXPECT_EQ(g.t().snackText(), c.said) << c.answer;
        EXPECT_EQ(g.r.requests(kGuide).size(), reads + 1);
    }
}

TEST(FaultGuideScreen, FailedFirstLoadShowsRetry) {
    Guide g(R"({"code": "server_error"})", std::nullopt, 500);
    ASSERT_TRUE(g.shown("gw-retry"));
    // The status is 200 this time. Only the shape of the answer is wrong, and it has to end in the
    // same retry as a server error.
    g.r.route(kGuide, answer(R"({"codes": "P0301"})"));
    g.tap("gw-retry");
    EXPECT_TRUE(g.shown("gw-retry")) << "a list that is not a list fails the read";
    g.r.route(kGuide, answer(R"({"codes": []})"));
    g.tap("gw-retry");
    EXPECT_TRUE(g.shown("fg-none"));
    // With no codes there is nothing to print, and this answer has no car id for a history either.
    EXPECT_FALSE(g.shown("fg-print"));
    EXPECT_FALSE(g.shown("fg-history"));
}

// ---- the job page's card

struct Page {
    // Opens the whole job page with the faults card on it. The rig's usual start is replaced by
    // its single steps, because the shop's type has to be in the user before the program starts.
    djtest::Rig r;
    explicit Page(mtest::FakeAnswer guideAnswer, const char* type = "workshop") {
        rt::Json user = djtest::member({"jobs", "money"});
        user["shop"]["type"] = type;
        // The same user goes to the fake service and into the stored sign-in, so that both name
        // the same type of shop.
        r.h.service.user = user;
        r.h.run(r.h.kv.setString(QStringLiteral("auth.user"), QString::fromStdString(user.dump())));
        r.h.start();
        r.route(kCard, mtest::FakeAnswer::json(200, js(R"({"id": 5, "no": "J-5", "status": "working", "open": true})")));
        r.route(kGuide, guideAnswer);
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        // Both the card and the guide have been read when this returns, whether or not the guide's
        // answer was a failure.
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    bool shown(const QString& key) { return t().exists(find::byKey(key)); }
    void tap(const QString& key) {
        t().tap(find::byKey(key));
        t().pumpAndSettle();
    }
};

TEST(JobFaultsCard, SummarisesTheGuide) {
    const auto& l = djtest::en();
    // P0171 comes without title, source or results, and its earlier history lists five visits,
    // more than the card shows.
    Page p(answer(guide(std::string(kMisfire) + R"(, {"code": "P0171", "checks": [{"key": "a"}]})", R"(, "simulated": true,
        "earlier": [{"code": "P0171", "title": "Lean", "back": true, "now": true,
                     "seen": [{"no": "J-1", "date": "2025-01-02"}, {"no": "J-2"}, {"no": "J-3"}, {"no": "J-4"}, {"no": "J-5"}]}])")));
    ASSERT_TRUE(p.shown("job-faults-of-5"));
    EXPECT_TRUE(p.shown("job-faults"));
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("job-faults"), find::byType<mer::SimBadge>())));
    // With no source and none of its checks done, the row says just that there is no guide,
    // without a count.
    EXPECT_EQ(p.t().text(find::descendant(find::byKey("jf-code-P0171"), find::text(l.fgSrcNone()))), l.fgSrcNone()) << "no title";
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("jf-code-P0301"), find::text(l.fgSrcReviewed() + QStringLiteral(" · ") + l.fgDone(1, 2)))));
    // The code came back and is on the present job, which has its own wording.
    EXPECT_EQ(p.t().widget<mer::TagChip>(find::byKey("jf-back-P0171")).args.label, l.fgBackNow());
    const QString line = p.t().text(find::byKey("jf-line-P0171"));
    // Three visits are joined by two separators; the first three of the list are kept, J-1 to J-3.
    EXPECT_EQ(line.count(QStringLiteral(" · ")), 2) << "three visits at most: " << line.toStdString();
    EXPECT_TRUE(line.contains(kLri + QStringLiteral("J-3") + kPdi));
    EXPECT_FALSE(line.contains(QStringLiteral("J-4")));
    EXPECT_TRUE(p.shown("jf-history"));
    EXPECT_TRUE(p.shown("jf-open"));
}

TEST(JobFaultsCard, RefusalsHideItOtherFailuresOfferRetry) {
    // Both refusals leave the job page itself working and show neither the card nor an error.
    for (int status : {404, 403}) {
        Page p(answer(status == 404 ? R"({"code": "not_found"})" : R"({"code": "forbidden"})", status));
        EXPECT_TRUE(p.shown("job-summary"));
        EXPECT_FALSE(p.shown("job-faults")) << status;
    }
    Page p(answer(R"({"code": "server_error"})", 500));
    ASSERT_TRUE(p.shown("jf-error"));
    // guide() has already written carId 3, so this text holds the key twice, and the test relies
    // on the later null winning when it is parsed.
    p.r.route(kGuide, answer(guide(kMisfire, R"(, "carId": null)")));
    p.tap("jf-retry");
    EXPECT_TRUE(p.shown("jf-code-P0301"));
    EXPECT_FALSE(p.shown("jf-history")) << "no car id, no history button";

    Page parts(answer(guide(kMisfire)), "parts");
    EXPECT_TRUE(parts.shown("job-summary"));
    EXPECT_FALSE(parts.shown("job-faults-of-5")) << "a parts shop has no repair guide";
    // The guide is not even asked for, so the card is not merely hidden after an answer.
    EXPECT_TRUE(parts.r.requests(kGuide).empty());
}

TEST(JobFaultsCard, ReloadsWhenTheGuideCloses) {
    Page p(answer(guide(kMisfire)));
    p.tap("jf-code-P0301");
    ASSERT_TRUE(p.shown("fg-check-P0301-spark")) << "the guide opens on the tapped code";
    // Counted after the guide has opened, since that screen reads the same route for itself.
    const std::size_t reads = p.r.requests(kGuide).size();
    // Set while the guide is still open, so that the reload on closing is the first read to meet
    // the failure.
    p.r.route(kGuide, answer(R"({"code": "server_error"})", 500));
    p.t().back();
    p.t().pumpAndSettle();
    EXPECT_EQ(p.r.requests(kGuide).size(), reads + 1);
    EXPECT_TRUE(p.shown("jf-error")) << "a failed reload replaces the codes by the error";
    EXPECT_FALSE(p.shown("jf-code-P0301"));
}

// ---- the car's fault history

struct History {
    // Shows the history screen of job 5 on its own. chip() reads the label of a tag by its key:
    // "fh-back-" and a code for the summary on top, "fh-v", the visit's id and a code for one
    // visit.
    djtest::Rig r;
    explicit History(const char* answerText) {
        r.start();
        r.route(kHistory, answer(answerText));
        r.show(std::make_shared<mer::CarFaultsScreen>(mer::CarFaultsScreenArgs{.job = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    QString chip(const QString& key) { return t().widget<mer::TagChip>(find::byKey(key)).args.label; }
};

TEST(CarFaultsScreen, CameBackChipsAndVisits) {
    const auto& l = djtest::en();
    // The codes of visit 2 cover three outcomes: P0301 came back on the current job, P0420 had a
    // later visit without coming back, and P0171 came back on another job. Visit 1 has no codes
    // and no "lines" field.
    History h(R"({"car": {"label": "Camry", "plate": "12 B"},
        "codes": [{"code": "P0301", "seen": [{"no": "J-2", "date": "2025-03-01"}, {"no": "J-5", "current": true}]},
                  {"code": "P0420", "seen": [{"no": "J-2"}]}],
        "visits": [{"id": 5, "no": "J-5", "current": true, "mayOpen": true, "km": 120500,
                    "codes": [{"code": "P0301"}]},
                   {"id": 2, "no": "J-2", "date": "2025-03-01", "mayOpen": true, "complaint": "Shakes",
                    "codes": [{"code": "P0301", "back": {"no": "J-5", "current": true}}, {"code": "P0420", "laterVisits": 1},
                              {"code": "P0171", "back": {"no": "J-4", "date": "2025-06-01"}}],
                    "lines": [{"name": "Coil"}, {"name": "Oil", "qty": 4, "total": 12500.5, "currency": "IQD"}]},
                   {"id": 1, "no": "J-1", "codes": []}]})");
    // Two entries under "seen" make it a fault that came back, with the count 2. P0420 has one
    // entry and so did not.
    EXPECT_EQ(h.chip("fh-back-P0301"), l.fgBack() + QStringLiteral(" · ") + l.fgTimes(2));
    EXPECT_EQ(h.chip("fh-back-P0420"), l.fgNotBack());
    EXPECT_TRUE(h.t().text(find::byKey("fh-seen-P0301")).endsWith(QStringLiteral(" ") + l.fgThisVisit()));
    EXPECT_EQ(h.chip("fh-v5-P0301"), l.fgNoLater()) << "no back visit, no later visit";
    EXPECT_EQ(h.chip("fh-v2-P0301"), l.fgBackNow());
    // laterVisits is what separates "not back" from "no later visit": with 1 later visit the fault
    // had its chance to return.
    EXPECT_EQ(h.chip("fh-v2-P0420"), l.fgNotBack());
    EXPECT_EQ(h.chip("fh-v2-P0171"), l.fgBackOn(QStringLiteral("Jun 1, 2025"), kLri + QStringLiteral("J-4") + kPdi));
    EXPECT_TRUE(h.t().exists(find::byKey("fh-this-5")));
    EXPECT_TRUE(h.t().exists(find::text(l.unitKm(QStringLiteral("120,500")))));
    // A missing quantity reads as 1, and a missing total leaves the price part out.
    EXPECT_TRUE(h.t().exists(find::text(kFsi + QStringLiteral("Coil") + kPdi + QStringLiteral(" · × 1"))));
    // The total keeps its fraction: 12500.5 becomes "12,500.5 IQD".
    EXPECT_TRUE(h.t().exists(find::text(kFsi + QStringLiteral("Oil") + kPdi + QStringLiteral(" · × 4 · ") + kLri + "12,500.5 IQD" + kPdi)));
    EXPECT_TRUE(h.t().exists(find::descendant(find::byKey("fh-visit-1"), find::text(l.fgNoCodesRead()))));
    EXPECT_TRUE(h.t().exists(find::descendant(find::byKey("fh-visit-1"), find::text(l.fgNoLines()))));

    // The current visit cannot be opened, nor one the user may not open; a past one opens its job page.
    EXPECT_FALSE(h.t().widget<mer::SectionCard>(find::byKey("fh-visit-5")).args.onTap);
    // Visit 1 says nothing about mayOpen, and that counts as not allowed.
    EXPECT_FALSE(h.t().widget<mer::SectionCard>(find::byKey("fh-visit-1")).args.onTap);
    // The job page reads its card as it opens, so the route has to exist before the tap.
    h.r.route("GET /shop/jobs/2/card", mtest::FakeAnswer::json(200, js(R"({"id": 2, "no": "J-2", "status": "delivered", "open": false})")));
    h.t().tap(find::byKey("fh-visit-2"));
    h.t().pumpAndSettle();
    // The history stays underneath: two routes, with the job page on top.
    ASSERT_EQ(h.t().routes().size(), 2);
    EXPECT_EQ(h.t().routes().back(), QStringLiteral("PlaceJobScreen"));
}

TEST(CarFaultsScreen, EmptyAndFailed) {
    const auto& l = djtest::en();
    History h(R"({"car": {"name": "Camry"}, "codes": [], "visits": []})");
    // A car without a label is shown by its name, and without a plate that line is dropped.
    EXPECT_EQ(h.t().text(find::byKey("fh-car")), kFsi + QStringLiteral("Camry") + kPdi);
    EXPECT_TRUE(h.t().exists(find::byKey("fh-none")));
    EXPECT_FALSE(h.t().exists(find::byKey("fh-plate")));
    (void)l;
    // An object where the list of visits belongs makes the read fail, which offers a retry instead
    // of an empty history.
    History bad(R"({"visits": {}})");
    EXPECT_TRUE(bad.t().exists(find::byKey("gw-retry")));
}

}  // namespace desk_faults_test
