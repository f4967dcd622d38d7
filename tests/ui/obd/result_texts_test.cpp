// The words of the result page: monitor labels, insight sentences, the plan
// lines of every step kind, shared-circuit sentences and their list joiners,
// the voltage notes, the freeze frame's trims and hint, the plan codes, the
// assistant's summary and the text report.
#include "lib/ui/diagnosis/insights_card.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/obd/obd_code_card.h"
#include "lib/ui/obd/obd_report.h"
#include "lib/ui/obd/obd_result.h"
#include "tests/ui/obd/obd_result_support.h"

#include <gtest/gtest.h>

namespace obdresult_test {
namespace {

using mer::obd::ObdCodeStatus;
using mer::PlanStep;

// Most expected strings here are compared against these English texts. The shared-line test
// fetches its own per language, because the list comma it checks depends on the language.
const mer::AppLocalizations& en() { return texts(u"en"); }

// The last row is the fallback: `gpf_future` has no label, so its expected label is the key
// itself. A monitor key the texts do not know therefore stays visible on the page instead of
// turning into an empty label.
TEST(MonitorLabel, KnownKeysHaveTheirLabelsAndOthersShowTheKey) {
    const std::vector<std::pair<const char*, const char*>> table{
        {"misfire", "Misfire"},
        {"fuel", "Fuel system"},
        {"components", "Components"},
        {"catalyst", "Catalytic converter"},
        {"heated_catalyst", "Heated catalyst"},
        {"evap", "Fuel vapour (EVAP)"},
        {"secondary_air", "Secondary air"},
        {"ac", "A/C refrigerant"},
        {"o2", "Oxygen sensor"},
        {"o2_heater", "Oxygen sensor heater"},
        {"egr", "EGR / valve timing"},
        {"nmhc_catalyst", "NMHC catalyst"},
        {"nox", "NOx treatment"},
        {"boost", "Boost pressure"},
        {"exhaust_sensor", "Exhaust gas sensor"},
        {"pm_filter", "Particulate filter"},
        {"gpf_future", "gpf_future"},
    };
    // Streaming the key names the failing row, since all rows share this one assertion.
    for (const auto& [key, label] : table)
        EXPECT_EQ(mer::monitorLabel(en(), QString::fromLatin1(key)), QString::fromUtf8(label)) << key;
}

// Each row pairs a kind, an optional code and raw numbers with the whole sentence, so both the
// wording and the rounding are pinned. Readings are shown with one decimal, percentages and counts
// as whole numbers.
TEST(InsightText, EachKindWithItsNumbersAndIsolatedCode) {
    // Kinds about the battery, engine heat or fuel use pass no code, and kinds about one code pass
    // no numbers, so each row carries just what its sentence needs.
    const auto insight = [](const char* kind, std::optional<QString> code, std::vector<double> numbers) {
        return mer::ScanInsight{.kind = QString::fromLatin1(kind), .code = std::move(code), .numbers = std::move(numbers)};
    };
    // `iso` puts the value between the marks U+2066 and U+2069, which the golden report below
    // spells out. They keep a left-to-right code or number in order inside a right-to-left
    // sentence. A sentence that drops them looks the same on screen in English but fails these
    // comparisons.
    const QString p0301 = iso(QStringLiteral("P0301"));
    // The wording is chosen from the raw number and not from the printed one: 13.2 and 13.19 both
    // print as 13.2, yet the first gets the gentle-charging sentence and the second the
    // low-charging one. Rounding shows in 12.449 as 12.4, 17.5 as 18 and 21.4 as 21. A missing
    // code leaves an empty pair of marks, as in the `gone` row, and the unknown kind
    // `something_new` falls through to the consumption sentence.
    const std::vector<std::pair<mer::ScanInsight, QString>> table{
        {insight("pending_confirmed", QStringLiteral("P0301"), {}), p0301 + " was pending and is now stored: the fault is confirmed."},
        {insight("returned", QStringLiteral("P0301"), {}),
         p0301 + " came back after you marked it repaired. The repair did not solve the cause."},
        {insight("repair_held", QStringLiteral("P0301"), {}), p0301 + " did not come back after the repair."},
        {insight("new_code", QStringLiteral("P0301"), {}), p0301 + " is new: it was not in the last scan."},
        {insight("gone", std::nullopt, {}), iso(QString()) + " is gone since the last scan."},
        {insight("voltage_falling", std::nullopt, {12.61, 12.449, 12.3}),
         "The battery reads lower each time: " + iso("12.6") + " → " + iso("12.4") + " → " + iso("12.3") +
             " V on three different days. Have it tested before it lets you down."},
        {insight("crank_weak", std::nullopt, {9.64}),
         "Battery test: " + iso("9.6") + " V while starting, a deep drop. Have the battery tested at a battery shop."},
        // 13.2 is still gentle charging; 13.19 is low.
        {insight("charge_low", std::nullopt, {13.2}),
         "Battery test: " + iso("13.2") +
             " V with the engine running, a little under the usual. Many cars charge gently at first: repeat the test after a few minutes of running."},
        {insight("charge_low", std::nullopt, {13.19}),
         "Battery test: " + iso("13.2") + " V with the engine running. Charging is low: have the alternator and its belt checked."},
        {insight("charge_high", std::nullopt, {15.02}),
         "Battery test: " + iso("15.0") + " V with the engine running. Charging is high: have the alternator's regulator checked."},
        {insight("ran_hot", std::nullopt, {2.0}),
         QStringLiteral("The watch over your drives warned of engine heat on 2 of the last five. Have the cooling checked before a long trip.")},
        {insight("consumption_up", std::nullopt, {17.5}),
         QStringLiteral("Fuel consumption is up 18% over the last two fill-ups compared with your usual.")},
        {insight("something_new", std::nullopt, {21.4}),
         QStringLiteral("Fuel consumption is up 21% over the last two fill-ups compared with your usual.")},
    };
    // The insight's own dump is streamed because several rows share a kind and differ just in
    // their numbers.
    for (const auto& [i, text] : table) EXPECT_EQ(mer::insightText(en(), i), text) << i.toString().toStdString();
}

// `insightLine` is `insightText` plus a possible second sentence, which depends on the codes of
// the scan passed as the last argument. A misfire code alone adds nothing; P0171 adds the sentence
// even when it is not first in the list.
TEST(InsightText, ConsumptionGetsTheMixtureSentenceOnlyWithAMixtureCode) {
    const mer::ScanInsight up{.kind = QStringLiteral("consumption_up"), .numbers = {17.5}};
    const QString base = QStringLiteral("Fuel consumption is up 18% over the last two fill-ups compared with your usual.");
    EXPECT_EQ(mer::insightLine(en(), up, {QStringLiteral("P0301")}), base);
    EXPECT_EQ(mer::insightLine(en(), up, {QStringLiteral("P0301"), QStringLiteral("P0171")}),
              base + " The last scan has a mixture code: it may be the cause.");
    // Here P0171 is both the insight's own code and in the scan's list, so the kind is what keeps
    // the second sentence away.
    const mer::ScanInsight gone{.kind = QStringLiteral("gone"), .code = QStringLiteral("P0171")};
    EXPECT_EQ(mer::insightLine(en(), gone, {QStringLiteral("P0171")}), mer::insightText(en(), gone))
        << "only the consumption line takes the second sentence";
}

// Builds a step from the fields most kinds use. The rarer ones, `system`, `wiringStep` and
// `shared`, are left unset and must be filled in afterwards, as the tests do for wiring and
// shared-circuit steps. `text` and `title` come last, so a row that sets them has to spell out the
// detail and numbers before them.
PlanStep step(const char* kind, std::optional<QString> code = std::nullopt, std::optional<QString> detail = std::nullopt,
              std::vector<double> numbers = {}, std::optional<QString> text = std::nullopt,
              std::optional<QString> title = std::nullopt) {
    PlanStep s;
    s.kind = QString::fromLatin1(kind);
    s.code = std::move(code);
    s.detail = std::move(detail);
    s.numbers = std::move(numbers);
    s.text = std::move(text);
    s.title = std::move(title);
    return s;
}

// Checks the three parts of a plan line together: what to do, why, and whether it is marked as a
// guide. In this table the guide flag is set for `combo` and `history` and clear for the other
// kinds, including those that also bring their own text.
TEST(PlanLine, EveryStepKindHasItsTextReasonAndGuideFlag) {
    // The fake map supplies two pieces of the expected text: the place "Engine bay (from the
    // maker's diagram)" and the readable name "CAN high speed" for the bus `can_hs`. The test
    // without a map shows what is left when both are gone.
    FakeWiringMap map;
    PlanStep wiring = step("wiring", QStringLiteral("P0230"));
    // The names are split over the two halves of the line: the part and its check make up the
    // instruction, while the circuit's name appears in the reason beside the code.
    wiring.system = mer::WiringSystem{.id = QStringLiteral("fuel"), .name = QStringLiteral("Fuel pump circuit")};
    wiring.wiringStep = mer::WiringStep{.part = {.id = QStringLiteral("relay"), .name = QStringLiteral("Fuel pump relay")},
                                        .check = QStringLiteral("Listen for the click")};
    PlanStep network = step("network", std::nullopt, QStringLiteral("bus"));
    // The expected reason lists the silent modules and the bus name. The two U codes are carried
    // along but do not appear in it.
    network.shared = mer::WiringShared{.kind = QStringLiteral("bus"),
                                       .bus = QStringLiteral("can_hs"),
                                       .modules = {QStringLiteral("ECM"), QStringLiteral("ABS")},
                                       .codes = {QStringLiteral("U0100"), QStringLiteral("U0121")}};
    PlanStep sharedPart = step("shared_part");
    // A single part allows the reason to end with a likely place; with two parts, as in the
    // shared-line test, no place is named. The codes are wrapped one by one, so the comma between
    // them stays outside the marks.
    sharedPart.shared = mer::WiringShared{.kind = QStringLiteral("part"),
                                          .parts = {{.id = QStringLiteral("relay"), .name = QStringLiteral("Main relay")}},
                                          .codes = {QStringLiteral("P0102"), QStringLiteral("P0113")}};

    // `guide` defaults to false, so a row leaves it out unless its line must carry the flag.
    struct Case {
        PlanStep step;
        QString text;
        QString because;
        bool guide = false;
    };
    const QString stored = iso(QStringLiteral("P0300"));
    // The detail picks the variant within a kind: a pending urgent code changes the reason but not
    // the instruction, and charging has separate lines for `repeat`, `low` and `high`. For
    // `fix_stat` the numbers are a percentage and then a count of owners, so {62.4, 13} reads "Of
    // 13 owners" and "62%", and 49.5 becomes 50%. That percentage is plain text, while the one in
    // a `likely` line is wrapped in marks.
    const std::vector<Case> table{
        {step("pending"), "Drive as usual for a few days, then scan again.",
         "Every code here is pending: seen once and not confirmed. Many clear by themselves."},
        {step("urgent", QStringLiteral("P0300"), QStringLiteral("pending")),
         "Do not keep driving as usual: have " + stored + " seen before anything else.",
         "Seen once and not confirmed yet, but its explanation marks it as a fault that must not wait."},
        {step("urgent", QStringLiteral("P0300")), "Do not keep driving as usual: have " + stored + " seen before anything else.",
         "Its explanation marks it as a fault that must not wait."},
        {step("returned", QStringLiteral("P0300")), "Take the car back to whoever repaired " + stored + ", with this scan.",
         stored + " came back after you marked it repaired. The repair did not solve the cause."},
        {step("charging", std::nullopt, QStringLiteral("repeat"), {13.24}),
         "Repeat the battery test after the engine has run for a few minutes.",
         "Battery test: " + iso("13.2") +
             " V with the engine running, a little under the usual. Many cars charge gently at first: repeat the test after a few minutes of running."},
        {step("charging", std::nullopt, QStringLiteral("low"), {12.9}), "Have the alternator and its belt checked first.",
         "Your battery test read " + iso("12.9") + " V with the engine running. Charging that is off sets fault codes by itself."},
        {step("charging", std::nullopt, QStringLiteral("high"), {15.1}), "Have the alternator's regulator checked first.",
         "Your battery test read " + iso("15.1") + " V with the engine running. Charging that is off sets fault codes by itself."},
        {step("battery", std::nullopt, QStringLiteral("crank"), {9.6}), "Charge or test the battery before chasing any code.",
         "Your battery test read " + iso("9.6") + " V while starting, a deep drop: have the battery tested."},
        {step("battery", std::nullopt, QStringLiteral("scan"), {11.46}), "Run the battery test before chasing any code.",
         "This scan read " + iso("11.5") + " V at the socket. A weak battery sets fault codes by itself."},
        {step("battery", std::nullopt, QStringLiteral("falling"), {12.61, 12.449, 12.3}),
         "Charge or test the battery before chasing any code.",
         "The battery reads lower each time: " + iso("12.6") + " → " + iso("12.4") + " → " + iso("12.3") +
             " V on three different days. Have it tested before it lets you down."},
        {network, "Check that network first: its power, its ground and its plugs, before any one unit.",
         "ECM, ABS: they went silent together; on most cars they are on the same network (CAN high speed)."},
        {sharedPart, "Check “Main relay” first: it is common to these codes.",
         "Main relay: it is on the circuits of " + iso("P0102") + ", " + iso("P0113") +
             ". Likely place: Engine bay (from the maker's diagram)."},
        {step("freeze", std::nullopt, QStringLiteral("air_leak")),
         "At that moment the engine was idling with little load and running lean. That usually points to air getting in unmeasured (a split hose, a loose intake pipe, a gasket): look there first.",
         "Read from the engine computer's own snapshot of that moment, by a general rule."},
        {step("combo", std::nullopt, std::nullopt, {}, QStringLiteral("Check the intake first"), QStringLiteral("Lean on both banks")),
         "Check the intake first", "These codes together: Lean on both banks", true},
        {step("history", QStringLiteral("P0300"), QStringLiteral("overdue"), {}, QStringLiteral("Plugs are 40,000 km old.")),
         "Plugs are 40,000 km old.", "From your car's own log, for " + stored + ".", true},
        {step("fix_stat", QStringLiteral("P0300"), QStringLiteral("model"), {62.4, 13}, QStringLiteral("Ignition coil")),
         "Look at this cause first: Ignition coil", "Of 13 owners of your model who told us: for 62% it was “Ignition coil”."},
        {step("fix_stat", QStringLiteral("P0300"), QStringLiteral("all"), {49.5, 120}, QStringLiteral("Spark plugs")),
         "Look at this cause first: Spark plugs", "Of 120 owners who told us: for 50% it was “Spark plugs”."},
        {wiring, "Fuel pump relay: Listen for the click",
         "The first check on Mervane's own map of the circuit of " + iso("P0230") +
             " (Fuel pump circuit). Likely place: Engine bay (from the maker's diagram)."},
        {step("likely", std::nullopt, QStringLiteral("model"), {47}, QStringLiteral("Worn ignition coil")),
         "Have this looked at: Worn ignition coil",
         "Ranked first for this car and these codes (" + iso("47") +
             "%). From records of the same model with this code. An estimate, not a diagnosis."},
        {step("likely", std::nullopt, QStringLiteral("all"), {51}, QStringLiteral("Clogged filter")),
         "Have this looked at: Clogged filter",
         "Ranked first for this car and these codes (" + iso("51") + "%). From the signs and your distance. An estimate, not a diagnosis."},
    };
    for (const Case& c : table) {
        // The map goes to every row, so kinds that name no place also prove that having a map adds
        // nothing to their lines.
        const mer::PlanLine line = mer::planLine(en(), QStringLiteral("en"), c.step, &map);
        EXPECT_EQ(line.text, c.text) << c.step.toString().toStdString();
        EXPECT_EQ(line.because, c.because) << c.step.toString().toStdString();
        EXPECT_EQ(line.guide, c.guide) << c.step.toString().toStdString();
    }
}

// A null map is a valid argument. The lines must still read as complete sentences, with less
// detail and no gap.
TEST(PlanLine, WithoutAMapThereIsNoPlaceAndTheBusKeepsItsId) {
    PlanStep wiring = step("wiring", QStringLiteral("P0230"));
    wiring.system = mer::WiringSystem{.id = QStringLiteral("fuel"), .name = QStringLiteral("Fuel pump circuit")};
    wiring.wiringStep = mer::WiringStep{.part = {.id = QStringLiteral("relay"), .name = QStringLiteral("Fuel pump relay")},
                                        .check = QStringLiteral("Listen")};
    // The whole "Likely place" sentence goes, including the space before it, and the circuit's
    // name stays because it comes from the step and not from the map.
    EXPECT_EQ(mer::planLine(en(), QStringLiteral("en"), wiring, nullptr).because,
              "The first check on Mervane's own map of the circuit of " + iso("P0230") + " (Fuel pump circuit).");
    // Without a map to name the bus, the sentence falls back to the raw id and shows `can_hs`
    // where the test above expects "CAN high speed".
    const mer::SharedLine bus = mer::sharedLine(en(), QStringLiteral("en"), nullptr,
                                                {.kind = QStringLiteral("bus"), .bus = QStringLiteral("can_hs"),
                                                 .modules = {QStringLiteral("ECM")}});
    EXPECT_EQ(bus.sentence, "ECM: they went silent together; on most cars they are on the same network (can_hs).");
}

// The joiner follows the language code handed to `sharedLine`, so that code and the texts must be
// for the same language. Sentences are searched for the joined list alone, as the words around it
// differ by language.
TEST(SharedLine, ListsJoinWithTheArabicCommaInArabicAndKurdish) {
    FakeWiringMap map;
    const mer::WiringShared buses{.kind = QStringLiteral("buses"),
                                  .modules = {QStringLiteral("ECM"), QStringLiteral("ABS"), QStringLiteral("BCM")}};
    const mer::WiringShared watch{.kind = QStringLiteral("watch"),
                                  .parts = {{.id = QStringLiteral("a"), .name = QStringLiteral("Coil")},
                                            {.id = QStringLiteral("b"), .name = QStringLiteral("Plug")}},
                                  .codes = {QStringLiteral("P0301"), QStringLiteral("P0302")}};
    // U+060C is the Arabic comma. The space after it belongs to the joiner, just as it does in the
    // ", " of the other languages.
    const QString arabicJoin = QStringLiteral("\u060C ");
    for (const char16_t* lang : {u"ar", u"ckb", u"en", u"fr", u"es"}) {
        const QString code = QString::fromUtf16(lang);
        const QString join = code == u"ar" || code == u"ckb" ? arabicJoin : QStringLiteral(", ");
        const mer::SharedLine modules = mer::sharedLine(texts(lang), code, &map, buses);
        EXPECT_TRUE(modules.sentence.contains("ECM" + join + "ABS" + join + "BCM")) << code.toStdString();
        // Taking the advice from the same language's texts proves which message is used without
        // repeating five translations here.
        EXPECT_EQ(modules.advice, texts(lang).wireBusesDo());
        const mer::SharedLine parts = mer::sharedLine(texts(lang), code, &map, watch);
        EXPECT_TRUE(parts.sentence.contains("Coil" + join + "Plug")) << code.toStdString();
        // The codes use the same joiner as the part names, but each is wrapped in its own marks,
        // so the comma takes its direction from the sentence.
        EXPECT_TRUE(parts.sentence.contains(iso("P0301") + join + iso("P0302"))) << code.toStdString();
        EXPECT_TRUE(parts.advice.isEmpty()) << "a watched part comes with no advice";
    }
    // Two parts have no single place to name.
    EXPECT_FALSE(mer::sharedLine(en(), QStringLiteral("en"), &map, watch).sentence.contains("Likely place"));
}

// `planLines` sets the order number, the instruction and the reason of each step into one line,
// joined by " — ". Numbers follow the position in the list, starting at 1.
TEST(PlanLines, NumberedFromOneWithTheReasonAfterADash) {
    const std::vector<PlanStep> steps{step("pending"), step("battery", std::nullopt, QStringLiteral("scan"), {11.2})};
    const QStringList lines = mer::planLines(en(), QStringLiteral("en"), steps, nullptr);
    // This has to be an ASSERT: with fewer than two lines the indexing below would run past the
    // end of the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("1. Drive as usual for a few days, then scan again. — Every code here is pending: seen once "
                                       "and not confirmed. Many clear by themselves."));
    // The check stops just before the reading, which would come wrapped in marks; the table of
    // plan lines covers that part.
    EXPECT_TRUE(lines[1].startsWith("2. Run the battery test before chasing any code. — This scan read "));
}

// Each remark is recognised by a phrase of its own, so other words may change without breaking the
// test.
TEST(FreezeRemarkText, EachKeyAndTheEngineOffFallback) {
    EXPECT_TRUE(mer::freezeRemarkText(en(), QStringLiteral("fuel_delivery")).contains("fuel not keeping up"));
    EXPECT_TRUE(mer::freezeRemarkText(en(), QStringLiteral("cold_misfire")).contains("still cold"));
    EXPECT_TRUE(mer::freezeRemarkText(en(), QStringLiteral("load_misfire")).contains("under heavy load"));
    // `engine_off` has no branch that can be told apart from the fallback: an unknown key gives
    // the same sentence. A new remark key without a text of its own would therefore tell the
    // reader that the engine was not running.
    EXPECT_EQ(mer::freezeRemarkText(en(), QStringLiteral("engine_off")), mer::freezeRemarkText(en(), QStringLiteral("other")));
    EXPECT_TRUE(mer::freezeRemarkText(en(), QStringLiteral("engine_off")).contains("not running"));
}

TEST(VoltageNote, Boundaries) {
    using mer::VoltageNote;
    const std::vector<std::pair<double, VoltageNote>> table{{11.79, VoltageNote::low},   {11.8, VoltageNote::keyOn},
                                                            {12.19, VoltageNote::keyOn}, {12.2, VoltageNote::normal},
                                                            {14.8, VoltageNote::normal}, {14.81, VoltageNote::high}};
    for (const auto& [v, note] : table) EXPECT_EQ(mer::voltageNote(v), note) << v;
}

// A trim shows its sign even when it is zero or positive, because the direction of the correction
// is what the reader needs.
TEST(FreezeFrame, TrimSignsAndTheMixtureHint) {
    EXPECT_EQ(mer::trimText(QStringLiteral("en"), 0), QStringLiteral("+0.0%"));
    // The minus is the typographic U+2212 and not the keyboard hyphen, so a comparison with
    // "-3.1%" would fail.
    EXPECT_EQ(mer::trimText(QStringLiteral("en"), -3.14), QStringLiteral("\u22123.1%"));
    EXPECT_EQ(mer::trimText(QStringLiteral("en"), 12.46), QStringLiteral("+12.5%"));

    using mer::MixtureHint;
    // Only the trim and the remarks vary. The code stays P0171 throughout, so the changing results
    // come from those two inputs.
    const auto hint = [](std::optional<double> trim, QStringList remarks) {
        mer::obd::ObdFreezeFrame f;
        f.code = QStringLiteral("P0171");
        f.longTrim = trim;
        return mer::mixtureHint(f, remarks);
    };
    // A remark about air or fuel already explains a lean engine, so the general lean hint is held
    // back. The next case shows the same for `fuel_delivery`.
    EXPECT_EQ(hint(12.5, {QStringLiteral("air_leak")}), MixtureHint::none) << "the remark says it better";
    EXPECT_EQ(hint(12.5, {QStringLiteral("fuel_delivery")}), MixtureHint::none);
    // The remark silences the lean hint alone. A trim of -12.5 points the other way, so the rich
    // hint still appears beside `air_leak`.
    EXPECT_EQ(hint(-12.5, {QStringLiteral("air_leak")}), MixtureHint::rich);
    EXPECT_EQ(hint(12.5, {}), MixtureHint::lean);
    // 9.9 is too small for a hint, while -10.0 on the next line already gives one, so the limit
    // itself counts on the rich side.
    EXPECT_EQ(hint(9.9, {}), MixtureHint::none);
    EXPECT_EQ(hint(-10.0, {}), MixtureHint::rich);
    // A frame without a long trim gives no hint, even though its code is P0171.
    EXPECT_EQ(hint(std::nullopt, {}), MixtureHint::none);
}

// Each code appears once, in the order it was first seen. P0301 comes first as pending and again
// as stored, so its entry keeps the first place but loses the pending-only flag. A permanent code
// counts as confirmed.
TEST(PlanCodes, DistinctCodesPendingOnlyWithoutAConfirmedEntry) {
    mer::obd::ObdScan scan;
    scan.codes = {code("P0301", ObdCodeStatus::pending), code("P0420", ObdCodeStatus::pending), code("P0301"),
                  code("P0171", ObdCodeStatus::permanent)};
    const std::vector<mer::ScanCodeEntry> expected{{QStringLiteral("P0301"), false},
                                                   {QStringLiteral("P0420"), true},
                                                   {QStringLiteral("P0171"), false}};
    EXPECT_EQ(mer::planCodesOf(scan), expected);
}

// Unlike the plan's codes, this summary does not merge duplicates: P0301 stays twice, once per
// status. The dump is compared as text, so key order and number format are part of the check.
TEST(ScanForAi, EveryEntryKeptAndOnlyPresentValues) {
    mer::obd::ObdScan scan;
    scan.codes = {code("P0301", ObdCodeStatus::pending), code("P0301")};
    EXPECT_EQ(mer::scanForAi(scan).dump(),
              R"({"codes":[{"code":"P0301","status":"pending"},{"code":"P0301","status":"stored"}]})");
    scan.voltage = 12.4;
    // The frame sets three of its fields, and the JSON must leave out the unset ones instead of
    // writing null or zero for them.
    scan.freeze = mer::obd::ObdFreezeFrame{.code = QStringLiteral("P0301"), .rpm = 800, .longTrim = -3.5};
    EXPECT_EQ(mer::scanForAi(scan).dump(),
              R"({"codes":[{"code":"P0301","status":"pending"},{"code":"P0301","status":"stored"}],)"
              R"("voltage":12.4,"freeze":{"code":"P0301","rpm":800,"longTrim":-3.5}})");
}

// Pins the order of the sections and the line breaks. The adapter banner and the engine load are
// set in the scan but do not show up in the text.
TEST(ObdReport, GoldenText) {
    mer::obd::ObdScan scan;
    scan.banner = QStringLiteral("ELM327 v1.5");
    scan.lampOn = true;
    scan.answered = true;
    scan.simulated = true;
    scan.codes = {code("P0301"), code("P0301", ObdCodeStatus::pending), code("P0420", ObdCodeStatus::permanent)};
    scan.voltage = 12.46;
    // The code and the 40 °C together bring out the cold-misfire sentence under the frame's line;
    // no remark is passed in. The trim prints here as -12.5% with a plain hyphen, unlike
    // `trimText`.
    scan.freeze = mer::obd::ObdFreezeFrame{
        .code = QStringLiteral("P0301"), .rpm = 820, .coolantC = 40, .loadPercent = 20, .longTrim = -12.46};
    // Just P0301 has an explanation, so both of its lines carry the title and P0420 ends after its
    // status.
    const mer::KnownExplanations known{{QStringLiteral("P0301"), explanation(QStringLiteral("P0301"), QStringLiteral("urgent"),
                                                                             QStringLiteral("Cylinder 1 misfire"))}};
    // The parts hold pointers to the scan and the explanations, so both must outlive the call that
    // builds the text.
    const mer::ObdReportParts parts{.subject = QStringLiteral("Blue Corolla"),
                                    .scan = &scan,
                                    .known = &known,
                                    .plan = {step("urgent", QStringLiteral("P0301"))}};
    // The marks around P0301 appear in the plan line only, as it is taken over from `planLines`.
    // The code list and the frame's line print the bare code.
    const QString expected = QStringLiteral(
        "Mervane scan — Blue Corolla\n"
        "Simulated data\n"
        "Where to start (an order of checks, not a diagnosis):\n"
        "1. Do not keep driving as usual: have \u2066P0301\u2069 seen before anything else. — Its explanation marks it as a fault that must not wait.\n"
        "\n"
        "Engine lamp: on\n"
        "• P0301 (Stored): Cylinder 1 misfire\n"
        "• P0301 (Pending): Cylinder 1 misfire\n"
        "• P0420 (Permanent)\n"
        "Battery at the socket: 12.5 V\n"
        "The moment the fault was stored · P0301 · 820 rpm · 40 °C · LTFT -12.5%\n"
        "At that moment the engine was still cold. A misfire that shows cold usually comes from a plug, a coil or an injector that struggles before it warms up.\n"
        "Read with an OBD adapter. Not a diagnosis.");
    EXPECT_EQ(mer::obdReportText(en(), QStringLiteral("en"), parts), expected);
}

// Covers a scan with no codes in two states. An unanswered request must not read as a clean
// result, so it gets its own warning; once the car has answered, the text says that it reports
// none.
TEST(ObdReport, NoCodesStillGivesTitleLampSilenceVoltageAndFooter) {
    mer::obd::ObdScan scan;
    scan.answered = false;
    scan.voltage = 12.0;
    // A frame that holds nothing but its code still gets its line, with no separators left over
    // for the missing values.
    scan.freeze = mer::obd::ObdFreezeFrame{.code = QStringLiteral("P0420")};
    // With no plan and no explanations given, the "Where to start" block is left out along with
    // its heading and blank line.
    const mer::ObdReportParts parts{.subject = QStringLiteral("Mervane"), .scan = &scan};
    EXPECT_EQ(mer::obdReportText(en(), QStringLiteral("en"), parts),
              QStringLiteral("Mervane scan — Mervane\n"
                             "The car did not say whether the engine lamp is on.\n"
                             "The car did not answer the request for stored codes. That does not mean there are no faults.\n"
                             "Battery at the socket: 12.0 V\n"
                             "The moment the fault was stored · P0420\n"
                             "Read with an OBD adapter. Not a diagnosis."));
    // `parts` points at this scan, so changing it here is enough for the second text; the parts
    // need no rebuilding.
    scan.answered = true;
    scan.lampOn = false;
    scan.voltage.reset();
    scan.freeze.reset();
    EXPECT_EQ(mer::obdReportText(en(), QStringLiteral("en"), parts),
              QStringLiteral("Mervane scan — Mervane\nEngine lamp: off\nThe car reports no stored codes.\n"
                             "Read with an OBD adapter. Not a diagnosis."));
}

}  // namespace
}  // namespace obdresult_test
