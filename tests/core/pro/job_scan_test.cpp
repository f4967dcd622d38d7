/*
 * Checks how a full scan is turned into the JSON body that is sent for a workshop job. toJobScan
 * takes the scan, the job id, an optional note and three callbacks that supply labels, names and
 * shown figures. The engine's codes become the first entry, control modules follow under a smaller
 * set of system names, and the freeze frame and readiness values go into a separate data list.
 * Without an engine entry or modules there is no body at all. Exact JSON text is compared in many
 * places, so key order and left-out fields matter.
 */
#include "lib/core/obd/records/job_scan.h"
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;

namespace job_scan_test {

QString labelOf(const PidValue& v) { return QStringLiteral("label ") + v.id; }
QString nameOf(const QString& key) { return QStringLiteral("Name of ") + key; }
QString shownOf(const PidValue& v) { return v.figure(); }

FullScan baseScan() {
    FullScan s;
    s.at = rt::Instant::fromMillis(1000);
    s.adapter.name = QStringLiteral("ELM327 v1.5");
    return s;
}

ModuleResult module(const char* k, const char* tx, const char* state, std::vector<ModuleDtc> codes = {},
                    const char* src = "obdb") {
    ModuleResult r;
    r.addr = ModuleAddr{k, tx, "7E8", src};
    r.state = QString::fromLatin1(state);
    r.codes = std::move(codes);
    return r;
}

std::optional<rt::Json> body(const FullScan& s, std::optional<QString> note = std::nullopt, qint64 job = 7) {
    return toJobScan(s, job, labelOf, nameOf, note, shownOf);
}

}  // namespace job_scan_test

using namespace job_scan_test;

TEST(JobScan, NothingToSendWithoutCodesOrModules) {
    FullScan s = baseScan();
    EXPECT_EQ(body(s), std::nullopt);
    // A module scan that found nothing counts the same as no module scan.
    s.modules = ModulesScan{};
    EXPECT_EQ(body(s), std::nullopt);
}

TEST(JobScan, TheEngineEntry) {
    FullScan s = baseScan();
    s.parts = {"codes"};
    s.answered = true;
    auto b = body(s);
    ASSERT_TRUE(b);
    EXPECT_EQ(rt::dumpJson((*b)["modules"]), R"([{"name":"Name of obd","key":"engine","state":"ok","codes":[]}])");
    // With codes read but no reply, the entry stays and says no_answer, so silence is not mistaken
    // for a car without faults.
    s.answered = false;
    EXPECT_EQ((*body(s))["modules"][0]["state"], "no_answer");

    // answered is still false here, but codes win and the state becomes "faults". P0420 comes
    // twice, pending from one unit and stored from another; it is sent once, as the stored one.
    // Stored codes go out as "current", ahead of the permanent one.
    s.codes = {{"P0420", ObdCodeStatus::pending, "7E8"}, {"P0133", ObdCodeStatus::stored, "7E8"},
               {"P0420", ObdCodeStatus::stored, "7E9"}, {"P0171", ObdCodeStatus::permanent, "7E8"}};
    EXPECT_EQ(rt::dumpJson((*body(s))["modules"][0]),
              R"({"name":"Name of obd","key":"engine","state":"faults","codes":[{"code":"P0133","status":"current"},)"
              R"({"code":"P0420","status":"current"},{"code":"P0171","status":"permanent"}]})");
}

TEST(JobScan, ModulesMapToTheServiceVocabulary) {
    FullScan s = baseScan();
    s.modules = ModulesScan{};
    // A silent module is listed only when nothing else speaks for its system. Radar and camera
    // both map to assist, so radar alone is listed; the shifter gives way to the gearbox, although
    // the gearbox comes later in the list. Refused and cut modules both become not_scanned.
    s.modules->m = {
        module("radar", "7D0", "silent"),
        module("camera", "7C4", "silent"),
        module("shifter", "701", "silent"),
        module("gearbox", "7E1", "answered"),
        module("unknown", "7A5", "answered", {}, "found"),
        module("steering", "7D4", "refused"),
        module("brakes", "7D1", "answered",
               {{"C0123", "1A", 0x28, false, {}}, {"C0124", "00", 0x04, false, {}}, {"C0125", "00", 0x0C, false, {}},
                {"C0126", "00", 0x00, false, {}}, {"C0127", "00", 0x01, false, {}}}),
        module("airbag", "780", "answered",
               {{"B0001", {}, 0x60, true, {}}, {"B0002", {}, 0x40, true, {}}, {"B0003", {}, 0x20, true, {}},
                {"B0004", {}, 0x00, true, {}}}),
        module("hud", "7C6", "cut"),
    };
    const auto b = body(s);
    ASSERT_TRUE(b);
    const rt::Json& m = (*b)["modules"];
    QStringList listed;
    for (const auto& e : m) listed << rt::toQString(e["name"].get<std::string>()) + QLatin1Char('|') +
                                          rt::toQString(e["key"].get<std::string>()) + QLatin1Char('|') +
                                          rt::toQString(e["state"].get<std::string>());
    EXPECT_EQ(listed, (QStringList{"Name of radar|assist|no_answer", "Name of gearbox|transmission|ok",
                                   "Name of unknown (7A5)|unknown|ok", "Name of steering|steering|not_scanned",
                                   "Name of brakes|abs|faults", "Name of airbag|airbag|faults",
                                   "Name of hud|cluster|not_scanned"}));
    // Index 4 is brakes, because two silent modules were left out. The status byte 0x01 gives
    // current, 0x0C history, since confirmed outranks pending, and 0x00 intermittent. A suffix of
    // "00" is left out, while "1A" is kept.
    EXPECT_EQ(rt::dumpJson(m[4]["codes"]),
              R"([{"code":"C0123","suffix":"1A","status":"history"},{"code":"C0124","status":"pending"},)"
              R"({"code":"C0125","status":"history"},{"code":"C0126","status":"intermittent"},)"
              R"({"code":"C0127","status":"current"}])");
    // The airbag module uses the other status layout: 0x60 is current, 0x40 pending, 0x20 history
    // and 0x00 intermittent.
    EXPECT_EQ(rt::dumpJson(m[5]["codes"]),
              R"([{"code":"B0001","status":"current"},{"code":"B0002","status":"pending"},)"
              R"({"code":"B0003","status":"history"},{"code":"B0004","status":"intermittent"}])");
}

// Several module keys share one system, and a key the table does not know, such as seat, falls
// back to "unknown" instead of failing.
TEST(JobScan, SystemTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"engine", "engine"},         {"gearbox", "transmission"}, {"shifter", "transmission"}, {"motor", "hybrid"},
        {"brake_booster", "abs"},     {"steering_angle", "steering"}, {"hud", "cluster"},     {"body", "body"},
        {"climate", "climate"},       {"tpms", "tpms"},            {"parking_brake", "parking"}, {"adas", "assist"},
        {"corner_radar", "assist"},   {"gateway", "gateway"},      {"airbag", "airbag"},       {"unknown", "unknown"},
        {"seat", "unknown"}};
    for (const auto& [key, system] : cases)
        EXPECT_EQ(jobScanSystem(QString::fromLatin1(key)), QString::fromLatin1(system)) << key;
}

TEST(JobScan, TheBodyAroundTheEntries) {
    FullScan s = baseScan();
    s.parts = {"codes"};
    s.answered = true;
    s.simulated = true;
    // The bytes 1A F8 are 6904, and a quarter of that is the 1726 rpm expected in the data list.
    s.freeze = ProFreeze{"P0133", decodePid(0x0C, {0x1A, 0xF8})};
    s.readiness = ProReadiness{};
    s.readiness->km = 300;
    s.readiness->warm = 3;
    // The first unit has no VIN, so the one in the body has to come from the second.
    s.ecus = {EcuInfo{"7E9", {}, {}, {}, {"00000000"}, {}}, EcuInfo{"7E8", "JTDKB20U093456789", {}, {}, {}, {}}};
    const auto b = body(s, QStringLiteral("  front brakes squeal  "));
    ASSERT_TRUE(b);
    EXPECT_EQ(rt::dumpJson(*b),
              R"({"source":"phone_adapter","tool":"ELM327 v1.5","scannedAt":"1970-01-01T00:00:01Z",)"
              R"("vehicle":{"vin":"JTDKB20U093456789"},)"
              R"("modules":[{"name":"Name of obd","key":"engine","state":"ok","codes":[]}],)"
              R"("data":[{"kind":"freeze","module":"Name of obd","name":"label 0C","value":"1726","unit":"rpm"},)"
              R"({"kind":"live","module":"Name of obd","name":"Name of km_cleared","value":"300","unit":"km"},)"
              R"({"kind":"live","module":"Name of obd","name":"Name of warmups","value":"3"}],)"
              R"("note":"front brakes squeal","clientKey":"fs-7-rs","simulated":true})");

    // A note of spaces only is left out altogether, not sent as empty text.
    EXPECT_FALSE(body(s, QStringLiteral("   "))->contains("note"));
    const auto longNote = body(s, QStringLiteral(" ") + QString(400, QLatin1Char('n')));
    // The note is trimmed before it is cut. Cutting first would keep the leading space among the
    // 300 characters and leave 299.
    EXPECT_EQ((*longNote)["note"].get<std::string>().size(), 300u);
    s.adapter.stn = QStringLiteral("STN2120 v5.6.5 ") + QString(60, QLatin1Char('x'));
    // The chip text alone is 75 characters and the adapter name only 11, so a length of 60 shows
    // that the chip text is used and then cut.
    EXPECT_EQ((*body(s))["tool"].get<std::string>().size(), 60u);
    // The key joins the job id and the scan time in milliseconds, written in base 36: 1000 = 27 *
    // 36 + 28, and those digits are r and s. The same scan sent again for the same job therefore
    // gets the same key.
    EXPECT_EQ(jobScanClientKey(7, rt::Instant::fromMillis(1000)), QStringLiteral("fs-7-rs"));
    EXPECT_EQ(jobScanClientKey(12, rt::Instant::fromMillis(1740812405000)), QStringLiteral("fs-12-m7purcaw"));
}

TEST(JobScan, ListsAreCapped) {
    FullScan s = baseScan();
    s.parts = {"codes"};
    // The codes run from P1000 to P1149 without repeats, so it is the limit of 100 that shortens
    // the list and not the merging of equal codes.
    for (int i = 0; i < 150; ++i) s.codes.push_back({QStringLiteral("P%1").arg(1000 + i), ObdCodeStatus::stored, "7E8"});
    s.modules = ModulesScan{};
    for (int i = 0; i < 130; ++i) s.modules->m.push_back(module("unknown", "7A5", "answered", {}, "found"));
    s.freeze = ProFreeze{"P0133", {}};
    for (int i = 0; i < 210; ++i) s.freeze->v.push_back(decodePid(0x0D, {0x32}).front());
    const auto b = body(s);
    // The engine entry and the 130 modules make 131 entries, cut to 120. The engine comes first,
    // so it is not among those cut off.
    EXPECT_EQ((*b)["modules"].size(), 120u);
    EXPECT_EQ((*b)["modules"][0]["codes"].size(), 100u);
    EXPECT_EQ((*b)["data"].size(), 200u);
}
