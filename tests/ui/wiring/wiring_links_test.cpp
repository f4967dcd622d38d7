// The ways into the wiring map from other screens and the placement report:
// the button under a fault code and the route it opens, the card of what a
// scan's codes share, the zone picker's tap rules and drawing, and the report
// screen against the scripted service (what it sends, its errors, a close
// during a send), with renders in English and Arabic.
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/wiring/fix_report_screen.h"
#include "lib/ui/wiring/wiring_button.h"
#include "lib/ui/wiring/zone_picker.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls/input.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace wiring_links_test {

using namespace tk::testing;
using mer::WiringOpen;
using mer::wiring::WiringBook;
using mer::wiring::WiringMap;
using rt::Json;

// A small invented book: a charging and a lamp system sharing the main fuse
// and the body ground, two modules on one bus, a third on another, and a
// watched fuse with two sources on one host.
Json fixtureBook() {
    // Several of these texts are compared word for word further down, such as "Fuse box", "General
    // guidance." and "Report sent.", so a change here needs the matching expectation changed too.
    Json words = Json::parse(R"({
   "ui": {"for_code": "Wiring for {code}", "show": "Show on the map", "source": "Source", "not_factory": "General guidance.",
          "fix_title": "Report a wrong place", "fix_moved": "It is somewhere else", "fix_moved_sub": "Tap the area.",
          "fix_absent": "This car does not have it", "fix_pick_zone": "Where is it really?", "fix_years": "Model years",
          "fix_note": "Note", "fix_photo": "Photo", "fix_private": "Only used to correct the map.", "fix_send": "Send the report",
          "fix_sent": "Report sent."},
   "zones": {"bay": "Engine bay", "bay_fuse": "Fuse box", "dash_l": "Dash left", "dash_r": "Dash right", "trunk": "Trunk"},
   "how": {"usual": "usual", "often": "often"},
   "parts": {"battery": ["Battery", "Main battery"], "main_fuse": ["Main fuse", "Big fuse"], "gnd_body": ["Body ground", "Bolt"],
             "lamp": ["Lamp", "Front lamp"], "obd": ["OBD socket", "Diagnosis"]},
   "systems": {"charge": ["Charging", "Battery feed"], "light": ["Lamps", "Lamp feed"]},
   "symptoms": {},
   "modules": {"ecm": ["ECM", "Engine"], "bcm": ["BCM", "Body"], "abs": ["ABS", "Brakes"]},
   "checks": {"volts": "12 V", "lamp": "Lamp lights"},
   "labels": {}, "buses": {"can": ["CAN", "Fast bus"], "chassis": ["Chassis CAN", "Brakes bus"]},
   "pins": {}, "groups": {"power": "Power"}, "lines": {}
 })");
    // The Arabic words start as a full copy of the English ones and only four entries are
    // replaced. Any text not replaced, such as the fuse box or the part names, therefore shows in
    // English in the Arabic book.
    Json ar = words;
    ar["ui"]["for_code"] = "الوايرات لـ {code}";
    ar["ui"]["fix_title"] = "بلّغ عن مكان غلط";
    ar["zones"]["bay"] = "حجرة المحرك";
    ar["zones"]["trunk"] = "الصندوق";
    // Zones are x, y, width and height in a drawing of 100 by 200 units: bay_fuse at {60, 10, 20,
    // 20} covers x 60 to 80 and y 10 to 30, wholly inside the bay. The tap tests work from these
    // numbers. The code lists matter as well: P0560-P0563 takes in P0561 and P0562 but not P1234,
    // and U0100 belongs to two modules while U0121 belongs to one.
    return {{"words", {{"en", words}, {"ar", ar}}},
            {"bodies", Json::object()},
            {"schools", Json::object()},
            {"shapes",
             {{"sedan",
               {{"zones",
                 {{"bay", {0, 0, 100, 60}}, {"bay_fuse", {60, 10, 20, 20}}, {"dash_l", {0, 80, 40, 30}},
                  {"dash_r", {60, 80, 40, 30}}, {"trunk", {0, 150, 100, 40}}}},
                {"draw", Json::parse(R"([["rect", "body", 0, 0, 100, 200, 12], ["rect", "wheel", -6, 30, 8, 24, 3],
                                        ["line", "trim", 0, 120, 100, 120]])")}}}}},
            {"width", 100},
            {"height", 200},
            {"parts", Json::parse(R"([
               {"key": "battery", "group": "power", "at": [["bay", "usual"], ["trunk", "often"]]},
               {"key": "main_fuse", "group": "power", "at": [["bay_fuse", "usual"]]},
               {"key": "gnd_body", "group": "power", "at": [["dash_l", "usual"]]},
               {"key": "lamp", "group": "lights", "at": [["bay", "usual"]]},
               {"key": "obd", "group": "network", "at": [["dash_l", "usual"]]}])")},
            {"rules", Json::parse(R"([{"set": {}, "watch": ["main_fuse"],
                                       "sources": {"watch": ["https://www.example.org/a", "https://example.org/b"]}}])")},
            {"systems", Json::parse(R"([
               {"key": "charge", "needs": ["battery"], "steps": [["battery", "v12", "volts"], ["main_fuse", "v12", "volts"], ["gnd_body", "gnd", "volts"]],
                "codes": ["P0560-P0563"]},
               {"key": "light", "needs": ["lamp"], "steps": [["lamp", "v12sw", "lamp"], ["main_fuse", "v12", "volts"], ["gnd_body", "gnd", "lamp"]],
                "codes": ["B1000"]}])")},
            {"symptoms", Json::array()},
            {"modules", Json::parse(R"([
               {"key": "ecm", "bus": "can", "at": [["bay", "usual"]], "codes": ["U0100"]},
               {"key": "bcm", "bus": "can", "at": [["dash_l", "usual"]], "codes": ["U0100", "U0140"]},
               {"key": "abs", "bus": "chassis", "at": [["bay", "usual"]], "codes": ["U0121"]}])")},
            {"lines", Json::array()},
            {"diesel", {{"skip", Json::array()}, {"systems", Json::object()}, {"symptoms", Json::object()}, {"checks", Json::object()}}},
            {"lineColours", Json::object()},
            {"buses", Json::array({"can", "chassis"})},
            {"obd", Json::array()}};
}

// The fixture book served as the books' assets for the life of a test.
class FixtureAssets {
public:
    // The file is written and closed before the folder becomes the asset source, so a load cannot
    // meet a half-written book. Kept books and the fix sync are reset first, because their state
    // is shared by the whole process and would otherwise carry over from an earlier test.
    FixtureAssets() {
        QDir(dir.path()).mkpath(QStringLiteral("wiring"));
        QFile f(dir.filePath(QStringLiteral("wiring/wiring.json")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fixtureBook().dump()));
        f.close();
        WiringBook::dropKeptForTests();
        mer::wiring::WiringFixSync::resetForTests();
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(dir.path()));
    }
    // This body runs before the member dir is destroyed, so the asset source is withdrawn while
    // its folder still exists. The kept book is dropped too, or the next test could be given this
    // one's book.
    ~FixtureAssets() {
        mer::wiring::setBookAssets(nullptr);
        WiringBook::dropKeptForTests();
        mer::wiring::WiringFixSync::resetForTests();
        mer::watchWiringOpensForTests({});
    }
    // Owns the folder on disk: QTemporaryDir removes it with the object, so the fixture has to
    // outlive every load a test starts.
    QTemporaryDir dir;
};

// Each language's table is created on first use and kept for the life of the process, so the
// returned reference stays valid after the call. Expected texts are read from here instead of
// being typed out, which keeps the tests independent of the wording.
const mer::AppLocalizations& texts(const char* lang) {
    static std::map<std::string, std::unique_ptr<mer::AppLocalizations>> tables;
    auto& t = tables[lang];
    if (!t) t = mer::lookupAppLocalizations(QString::fromLatin1(lang));
    return *t;
}

// Holds one tester, the app harness on the same clock, and a record of each request to open the
// wiring screen. The watcher captures this, so a Rig must stay where it was built, and its
// destructor removes the watcher before the record goes away.
struct Rig {
    explicit Rig(const char* lang = "en") : t(mer::kit_test::appOptions(lang)), h(t.clock()) {
        mer::watchWiringOpensForTests([this](const WiringOpen& o) { opened.push_back(o); });
    }
    ~Rig() { mer::watchWiringOpensForTests({}); }
    // The harness is started on the first call only; a later call mounts another screen in the
    // running app.
    void show(tk::WidgetPtr screen) {
        if (!h.app) h.start();
        mer::kit_test::mountApp(t, h, std::move(screen));
        settle();
    }
    // Book loads run on a worker thread: give them real time to come back.
    void settle() {
        // Two clocks move here. Sleeping 60 times for 5 ms gives the worker at least 300 ms of
        // real time, processEvents delivers what it posted back, and each pump moves the tester's
        // clock by 20 ms, 1200 ms in all. Pumping alone would advance the tester without giving
        // the thread time to finish.
        for (int i = 0; i < 60; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            t.pump(rt::milliseconds(20));
        }
        // Runs out any animation or rebuild that the arrival of the book set off, so that checks
        // see a screen at rest.
        t.pumpAndSettle();
    }
    // Declared before h because members are built in this order and h is constructed from
    // t.clock().
    WidgetTester t;
    mtest::AppHarness h;
    // Filled by the watcher in the order of the taps. Tests clear it before a tap to count that
    // tap alone.
    std::vector<WiringOpen> opened;
};

// The widgets share one Column, which is the list's single child and stretches them to the full
// width.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children) {
    return tk::Scaffold({.body = tk::ListView({.children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                         .children = std::move(children)})}})});
}

TEST(WiringButtonLinks, OpensTheWiringScreenOnWhatTheCodePointsAt) {
    FixtureAssets assets;
    Rig r;
    // Only the id matters to the expectations: it should come back as the variant of the opened
    // screen.
    mer::Variant variant;
    variant.id = QStringLiteral("v-7");
    variant.modelId = QStringLiteral("m-7");
    // Five buttons cover the outcomes: a code inside a system's range, a code listed by modules, a
    // code with a variant, a valid code the book does not know, and a word that is no code. The
    // last two should draw nothing.
    r.show(column({mer::WiringButton({.code = QStringLiteral("p0-561"), .other = false, .variant = {}, .key = {}}),
                   mer::WiringButton({.code = QStringLiteral("U0100"), .other = true, .variant = {}, .key = {}}),
                   mer::WiringButton({.code = QStringLiteral("B1000"), .other = true, .variant = variant, .key = {}}),
                   mer::WiringButton({.code = QStringLiteral("P1234"), .other = false, .variant = {}, .key = {}}),
                   mer::WiringButton({.code = QStringLiteral("hello"), .other = false, .variant = {}, .key = {}})}));

    // Typed in lower case with a dash: the key keeps it, the label is normalised.
    ASSERT_TRUE(r.t.exists(find::byKey("wir-btn-p0-561")));
    // ltrIsolate is applied to the expected code as well, since the label carries the direction
    // marks around it and a plain "P0561" would not compare equal.
    EXPECT_EQ(r.t.text(find::byKey("wir-btn-p0-561")), QStringLiteral("Wiring for ") + mer::ltrIsolate(QStringLiteral("P0561")));
    // A code no system covers and no module lists, or one that is no code: no button.
    EXPECT_FALSE(r.t.exists(find::byKey("wir-btn-P1234")));
    EXPECT_FALSE(r.t.exists(find::byKey("wir-btn-hello")));

    // Pairs a button's key with the full request its tap should produce. Comparing the whole
    // WiringOpen catches a wrong flag or variant as well as a wrong code.
    struct Case {
        const char* key;
        WiringOpen open;
    };
    const std::vector<Case> cases = {
        // One system and no module: opened on that system.
        {"wir-btn-p0-561", {.code = "p0-561", .system = QStringLiteral("charge"), .variant = {}, .other = false}},
        // A code that modules list: opened without a system; another car's.
        {"wir-btn-U0100", {.code = "U0100", .system = {}, .variant = {}, .other = true}},
        // With a variant the other-car flag does not hold.
        {"wir-btn-B1000", {.code = "B1000", .system = QStringLiteral("light"), .variant = QStringLiteral("v-7"), .other = false}},
    };
    // Each round ends by going back, because the next button is on the first screen and has to be
    // reachable again.
    for (const Case& c : cases) {
        r.opened.clear();
        r.t.tap(find::byKey(QString::fromLatin1(c.key)));
        r.t.pumpAndSettle();
        // ASSERT and not EXPECT: with an empty list the next line would read past its end.
        ASSERT_EQ(r.opened.size(), 1u) << c.key;
        EXPECT_EQ(r.opened[0], c.open) << c.key;
        EXPECT_EQ(r.t.routes().last(), QStringLiteral("WiringScreen")) << c.key;
        r.t.back();
        r.t.pumpAndSettle();
    }
}

// The two halves sit in their own scopes so that the first half's fixture is torn down before the
// second installs its own asset source. Otherwise the fixture's destructor would run last, over
// the second half's setup.
TEST(WiringButtonLinks, ArabicLabelAndNothingWhileTheBookFails) {
    {
        FixtureAssets assets;
        Rig r("ar");
        r.show(column({mer::WiringButton({.code = QStringLiteral("P0562"), .other = false, .variant = {}, .key = {}})}));
        EXPECT_EQ(r.t.text(find::byKey("wir-btn-P0562")), QStringLiteral("الوايرات لـ ") + mer::ltrIsolate(QStringLiteral("P0562")));
    }
    {
        // A book that cannot be read: the button and the card stay empty.
        QTemporaryDir empty;
        // The good book from the first half must not be kept, or the load would succeed without
        // touching the empty folder.
        WiringBook::dropKeptForTests();
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(empty.path()));
        Rig r;
        // P0562 had a button in the first half, so its absence here comes from the failed load and
        // not from the code.
        r.show(column({mer::WiringButton({.code = QStringLiteral("P0562"), .other = false, .variant = {}, .key = {}}),
                       mer::WiringTogetherCard({.codes = {"U0100", "P0560"}, .variant = {}, .framed = true, .key = {}})}));
        EXPECT_FALSE(r.t.exists(find::byKey("wir-btn-P0562")));
        EXPECT_FALSE(r.t.exists(find::byKey("wire-together")));
        // No FixtureAssets guards this half, so the shared asset source is put back by hand.
        mer::wiring::setBookAssets(nullptr);
        WiringBook::dropKeptForTests();
    }
}

TEST(WiringTogetherLinks, GroupsAndTheirWaysOntoTheMap) {
    FixtureAssets assets;
    Rig r;
    // The codes are chosen to form three groups. U0100 and U0140 point at ecm and bcm, both on the
    // can bus. P0561 belongs to charge and B1000 to light, and the steps of both systems pass
    // through main_fuse and gnd_body. The rule's watch list adds main_fuse once more. The second
    // card gets one code twice in different case, which must count as one.
    r.show(column({mer::WiringTogetherCard({.codes = {"U0100", "u0140", "P0561", "B1000"}, .variant = {}, .framed = true, .key = {}}),
                   mer::WiringTogetherCard({.codes = {"U0121", "u0121"}, .variant = {}, .framed = false, .key = tk::Key("single")})}));
    ASSERT_EQ(r.t.count(find::byKey("wire-together")), 1);  // one silent module shares nothing
    // Silent modules on one bus; the fuse and ground of two systems; the watched fuse.
    EXPECT_TRUE(r.t.exists(find::byKey("wire-bus-can")));
    // Parts shared by the same systems make one group, whose key joins the part keys with a plus
    // sign. Battery and lamp are missing because each belongs to one system only.
    EXPECT_TRUE(r.t.exists(find::byKey("wire-part-main_fuse+gnd_body")));
    EXPECT_TRUE(r.t.exists(find::byKey("wire-watch-main_fuse")));
    // Two sources on one host give one source line, "www." removed.
    EXPECT_EQ(r.t.count(find::text(QStringLiteral("Source: ") + mer::ltrIsolate(QStringLiteral("example.org")))), 1);
    EXPECT_TRUE(r.t.exists(find::text(texts("en").wireTogetherTitle())));
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("General guidance."))));

    // Each group's button opens its first code on its first system.
    QStringList opened;
    // Walks the buttons by index until a key is missing, so the loop does not fix how many there
    // are. The comparison after it checks both the number and the order.
    for (int i = 0; r.t.exists(find::byKey(QStringLiteral("wire-map-") + QString::number(i))); ++i) {
        r.opened.clear();
        r.t.tap(find::byKey(QStringLiteral("wire-map-") + QString::number(i)));
        r.t.pumpAndSettle();
        ASSERT_EQ(r.opened.size(), 1u);
        EXPECT_FALSE(r.opened[0].other);
        // A dash stands for no system. U0100 is known through modules, so the bus group gives
        // "U0100/-", while the part and watch groups both start from P0561 and give
        // "P0561/charge".
        opened << r.opened[0].code + u'/' + r.opened[0].system.value_or(QStringLiteral("-"));
        r.t.back();
        r.t.pumpAndSettle();
    }
    // The order is bus, shared parts, watched part. The u0140 of the first group does not appear,
    // since a group opens on its first code.
    EXPECT_EQ(opened, (QStringList{"U0100/-", "P0561/charge", "P0561/charge"}));
}

// ---- the zone picker

std::shared_ptr<const WiringMap> fixtureMap(const char* lang = "en") {
    // Parses the book straight from memory, so the map needs neither an asset source nor the
    // worker thread. Each call makes a new book and a new map, which the repaint check further
    // down relies on.
    const WiringBook::Ptr book = WiringBook::parse(QByteArray::fromStdString(fixtureBook().dump()), QString::fromLatin1(lang));
    // The list lives as long as the process, so a map returned here never outlasts the book it
    // points at.
    static std::vector<WiringBook::Ptr> keep;  // a map points at its book
    keep.push_back(book);
    return book->forCar(mer::wiring::WiringCar{});
}

// Inside a zone, the smallest match counts; outside, a centre close enough still takes the tap.
// The dash_l cases place that reach between 18 and 21 units: its centre is (20, 95), so y 113 is
// 18 away and y 116 is 21 away.
TEST(ZonePickerRules, ZoneAtAPoint) {
    const auto map = fixtureMap();
    struct Case {
        double x, y;
        std::optional<QString> zone;
    };
    const std::vector<Case> cases = {
        {70, 20, QStringLiteral("bay_fuse")},  // the small zone inside the bay wins
        {10, 10, QStringLiteral("bay")},
        {60, 10, QStringLiteral("bay_fuse")},  // on its edge counts as inside
        {100, 60, QStringLiteral("bay")},      // the bay's far corner
        {20, 113, QStringLiteral("dash_l")},   // outside, 18 units below its centre
        {20, 116, std::nullopt},               // 21 units below
        {50, 75, std::nullopt},                // between zones, far from every centre
    };
    for (const Case& c : cases) EXPECT_EQ(mer::WiringZonePicker::zoneAt(*map, c.x, c.y), c.zone) << c.x << "," << c.y;
    // A map without zones must answer with nothing for a point, even the origin.
    WiringMap bare;
    EXPECT_EQ(mer::WiringZonePicker::zoneAt(bare, 0, 0), std::nullopt);
    // Sized by the height unless the width is short.
    EXPECT_DOUBLE_EQ(mer::WiringZonePicker::scaleFor(*map, 500, 360), 1.8);
    EXPECT_DOUBLE_EQ(mer::WiringZonePicker::scaleFor(*map, 90, 360), 0.9);
}

// Finds the drag detector under the map's key in the present tree. Call it again after a rebuild
// instead of keeping the reference, since the handlers and sizes belong to the widget found at
// that moment.
const tk::DragDetector& pickerArea(WidgetTester& t) {
    tk::Element* e = elementOfType(t, find::byKey("wc-map"), [](const tk::Widget& w) { return dynamic_cast<const tk::DragDetector*>(&w) != nullptr; },
                               QStringLiteral("picker area"));
    // The predicate above accepted only a DragDetector, so the static cast names the real type.
    return static_cast<const tk::DragDetector&>(e->widget());
}

// A press and release at a point of the drawing, as the renderer reports it.
void tapAt(WidgetTester& t, double x, double y, double dx = 0) {
    // The arguments are copied because onEnd may be called after a handler has caused a rebuild
    // that replaces the widget. Coordinates are in pixels of the scaled drawing, so callers
    // multiply units by the scale. A dx other than zero releases away from the press and makes it
    // a drag.
    const auto args = pickerArea(t).args;
    args.onStart({.x = x, .y = y});
    args.onEnd({.x = x + dx, .y = y});
    t.pump();
}

// The picker does not keep the choice itself: it is told the chosen zone and reports picks. This
// host closes that loop by storing each pick and building the picker again with it.
class PickerHost : public tk::StatefulWidget {
public:
    PickerHost(std::shared_ptr<const WiringMap> map, mer::wiring::WiringPart part) : map(std::move(map)), part(std::move(part)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<const WiringMap> map;
    mer::wiring::WiringPart part;
};
class PickerHostState : public tk::State<PickerHost> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::SizedBox({.width = 400,
                             .height = 360,
                             .child = mer::WiringZonePicker({.map = widget().map,
                                                             .part = widget().part,
                                                             .chosen = chosen,
                                                             .onPick = [this](const QString& z) {
                                                                 // picks keeps every report in order, while chosen
                                                                 // holds only the latest. A tap that reports nothing
                                                                 // leaves both as they were, which is how the test
                                                                 // sees that it was ignored.
                                                                 picks << z;
                                                                 setState([&] { chosen = z; });
                                                             },
                                                             .key = {}})});
    }
    // Empty until the first pick, which is why the label and the painted choice start out empty.
    std::optional<QString> chosen;
    QStringList picks;
};
std::unique_ptr<tk::StateBase> PickerHost::createState() const { return std::make_unique<PickerHostState>(); }

TEST(ZonePickerRules, TapsPaintAndLabel) {
    // The map is parsed in English although the app below runs in Arabic, so the zone label read
    // later is "Fuse box".
    const auto map = fixtureMap();
    // A copy of the map's part, so the place added next does not change the map.
    mer::wiring::WiringPart part = *map->part(QStringLiteral("battery"));  // in the bay and the trunk
    // A place whose zone has no rectangle in this map: the painter has to leave it out of the
    // current zones.
    part.places.push_back({.zone = QStringLiteral("nowhere"), .how = QStringLiteral("usual")});
    WidgetTester t(mer::kit_test::appOptions("ar"));
    t.pumpWidget(std::make_shared<PickerHost>(map, part));
    auto& host = t.state<PickerHostState>(find::byType<PickerHost>());
    // Laid out left to right even in Arabic, and labelled by nothing yet.
    EXPECT_EQ(t.directionAt(find::byType<tk::DragDetector>()), tk::TextDirection::ltr);
    EXPECT_EQ(semantics(t, find::byKey("wc-map")).label, QString());
    // Sized to its space by the height (the tester's space is the window).
    const double s = pickerArea(t).args.assumedHeight / 200;
    ASSERT_GT(s, 0);
    // One scale serves both directions; a different width would stretch the car and shift every
    // tap.
    EXPECT_DOUBLE_EQ(pickerArea(t).args.assumedWidth, 100 * s);
    QVariantMap painted = paintedParameters(t, find::byKey("wc-map"));
    EXPECT_EQ(painted.value("current").toStringList(), (QStringList{"bay", "trunk"}));  // not the unknown zone
    EXPECT_EQ(painted.value("chosen").toString(), QString());

    tapAt(t, 70 * s, 20 * s);
    EXPECT_EQ(host.picks, QStringList{"bay_fuse"});
    EXPECT_EQ(paintedParameters(t, find::byKey("wc-map")).value("chosen").toString(), QStringLiteral("bay_fuse"));
    EXPECT_EQ(semantics(t, find::byKey("wc-map")).label, QStringLiteral("Fuse box"));
    // Far from every zone: nothing picked, the choice stays.
    tapAt(t, 50 * s, 130 * s);
    // A drag is not a tap.
    tapAt(t, 10 * s, 10 * s, 40);
    EXPECT_EQ(host.picks, QStringList{"bay_fuse"});
    tapAt(t, 10 * s, 160 * s);
    EXPECT_EQ(host.picks, (QStringList{"bay_fuse", "trunk"}));

    // Repaint rules: the choice, the map, the scale and the look; not the part alone.
    const mer::MerLook look = painter<mer::WiringZonesPainter>(t, find::byKey("wc-map")).look;
    const mer::WiringZonesPainter a(map, part, QStringLiteral("bay"), 2, look);
    EXPECT_FALSE(mer::WiringZonesPainter(map, mer::wiring::WiringPart{}, QStringLiteral("bay"), 2, look).shouldRepaint(a));
    EXPECT_TRUE(mer::WiringZonesPainter(map, part, QStringLiteral("trunk"), 2, look).shouldRepaint(a));
    EXPECT_TRUE(mer::WiringZonesPainter(map, part, QStringLiteral("bay"), 3, look).shouldRepaint(a));
    // The second map has the same content but is another object, so this expects the maps to be
    // compared by identity and not by content.
    EXPECT_TRUE(mer::WiringZonesPainter(fixtureMap(), part, QStringLiteral("bay"), 2, look).shouldRepaint(a));
    // A chosen zone the map lacks is not drawn as chosen.
    EXPECT_EQ(mer::WiringZonesPainter(map, part, QStringLiteral("nowhere"), 2, look).parameters().value("chosen").toString(), QString());
}

// ---- the placement report

// A page with one button that opens the report and keeps what it answered.
class ReportOpener : public tk::StatefulWidget {
public:
    // The arguments are stored and used anew for each opening; the map inside them is shared, not
    // copied.
    explicit ReportOpener(mer::WiringFixScreen::Args a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    mer::WiringFixScreen::Args args;
};
class ReportOpenerState : public tk::State<ReportOpener> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Scaffold({.body = tk::TextButton({.onPressed = [this] {
                                                         // open returns at once with a pending result, and
                                                         // run hands it to the callback when the report
                                                         // screen closes. The answer is true after a report
                                                         // was sent and empty when the user just went back.
                                                         auto shown = mer::WiringFixScreen::open(context(), widget().args);
                                                         run<std::optional<bool>>(std::move(shown), [this](std::optional<bool> r) { answers.push_back(r); });
                                                     },
                                                     .child = tk::Text(QStringLiteral("open")),
                                                     .key = QStringLiteral("open-report")})});
    }
    // Stays empty while the report is open, so its size tells whether the screen has closed at
    // all.
    std::vector<std::optional<bool>> answers;
};
std::unique_ptr<tk::StateBase> ReportOpener::createState() const { return std::make_unique<ReportOpenerState>(); }

// Sets up the service and opens the report on the battery, so a test body begins with the report
// screen on top. The routes are in place before the screen is shown.
struct ReportRig : Rig {
    explicit ReportRig(const char* lang = "en") : Rig(lang) {
        // The handler reads answer when a request comes in, so a test can change the reply between
        // two sends. Every request is recorded before it is answered, the failing ones included.
        h.service.routes[QStringLiteral("POST /wiring/fixes")] = [this](const rt::HttpRequest& r) {
            sent.push_back(Json::parse(r.body.toStdString()));
            return answer;
        };
        // The shop route shares the handler, so a report is recorded whichever of the two paths it
        // takes.
        h.service.routes[QStringLiteral("POST /shop/wiring/fixes")] = h.service.routes[QStringLiteral("POST /wiring/fixes")];
        map = fixtureMap(lang);
        car.make = QStringLiteral("mk");
        car.model = QStringLiteral("m1");
        car.yearFrom = 2012;
        car.yearTo = 2018;
        car.rightHand = true;
        // carName is only shown on the screen; the report carries the make, the model and the
        // years from car.
        show(std::make_shared<ReportOpener>(mer::WiringFixScreen::Args{.map = map, .part = *map->part(QStringLiteral("battery")), .car = car,
                                                                       .carName = QStringLiteral("Mk M1 2012–2018")}));
        t.tap(find::byKey("open-report"));
        t.pumpAndSettle();
    }
    // The state of the page beneath the report. The tests read it once the report has closed.
    ReportOpenerState& opener() { return t.state<ReportOpenerState>(find::byType<ReportOpener>()); }
    // Waits until everything is at rest after the tap. A test that needs to look at the screen
    // during a send has to tap the button itself.
    void send() {
        t.tap(find::byKey("wc-send"));
        t.pumpAndSettle();
    }
    std::shared_ptr<const WiringMap> map;
    mer::wiring::WiringCar car;
    std::vector<Json> sent;
    // Success unless a test replaces it.
    mtest::FakeAnswer answer = mtest::FakeAnswer::json(200, {{"ok", true}});
};

TEST(WiringFixReport, MovedWithAZoneYearsNoteAndPhoto) {
    FixtureAssets assets;
    ReportRig r;
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Report a wrong place"))));
    // The places come in the order of the part's "at" list, each with its zone's name and the word
    // for how common it is.
    EXPECT_EQ(r.t.text(find::byKey("wc-now")), texts("en").wcNowAt() + QStringLiteral(": Engine bay (usual), Trunk (often)"));
    EXPECT_EQ(r.t.text(find::byKey("wc-car")), QStringLiteral("Mk M1 2012–2018"));
    EXPECT_EQ(r.t.controller(find::byKey("wc-from"))->text(), QStringLiteral("2012"));
    EXPECT_EQ(r.t.text(find::byKey("wc-zone")), texts("en").wcNoZone());

    // No zone yet: asked for one, nothing sent.
    r.send();
    EXPECT_EQ(r.t.snackText(), texts("en").wcNeedZone());
    EXPECT_TRUE(r.sent.empty());

    const double s = pickerArea(r.t).args.assumedHeight / 200;
    // The centre of the left dash zone, (20, 95).
    tapAt(r.t, 20 * s, 95 * s);
    EXPECT_EQ(r.t.text(find::byKey("wc-zone")), texts("en").wcPicked(QStringLiteral("Dash left")));
    // The first year is cleared, the last one has spaces around it and so has the note. An empty
    // year should go out as null, and the other two trimmed.
    r.t.enterText(find::byKey("wc-from"), QString());
    r.t.enterText(find::byKey("wc-to"), QStringLiteral(" 2016 "));
    r.t.enterText(find::byKey("wc-note"), QStringLiteral("  under the glovebox  "));
    r.send();
    ASSERT_EQ(r.sent.size(), 1u);
    // The dumped text is compared, so the order of the keys and the null year count as well as the
    // values.
    EXPECT_EQ(rt::dumpJson(r.sent[0]), R"({"make":"mk","model":"m1","yearFrom":null,"yearTo":2016,"part":"battery",)"
                                       R"("kind":"moved","zone":"dash_l","rightHand":true,"note":"under the glovebox"})");
    EXPECT_EQ(r.t.snackText(), QStringLiteral("Report sent."));
    ASSERT_EQ(r.opener().answers.size(), 1u);
    EXPECT_EQ(r.opener().answers[0], std::optional<bool>(true));
    // The route must be gone, not just covered by another one.
    EXPECT_FALSE(r.t.routes().contains(QStringLiteral("WiringFixScreen")));
}

TEST(WiringFixReport, AbsentKeepsTheChosenZoneOutOfTheReport) {
    FixtureAssets assets;
    ReportRig r;
    const double s = pickerArea(r.t).args.assumedHeight / 200;
    tapAt(r.t, 70 * s, 20 * s);  // the fuse box
    // Absent needs no zone, so the picker and its line disappear, but the choice made above must
    // survive in the screen's state.
    r.t.tap(find::byKey("wc-absent"));
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("wc-map")));
    EXPECT_FALSE(r.t.exists(find::byKey("wc-zone")));
    // Back to moved: the choice is still there.
    r.t.tap(find::byKey("wc-moved"));
    r.t.pump();
    EXPECT_EQ(r.t.text(find::byKey("wc-zone")), texts("en").wcPicked(QStringLiteral("Fuse box")));
    r.t.tap(find::byKey("wc-absent"));
    r.t.pump();
    // Not a number as a whole, so the year goes out as null; it must not be cut down to the digits
    // in front.
    r.t.enterText(find::byKey("wc-to"), QStringLiteral("20x8"));
    // A note of spaces counts as no note: its key is left out of the report, unlike an unreadable
    // year, which stays as null.
    r.t.enterText(find::byKey("wc-note"), QStringLiteral("   "));
    r.send();
    ASSERT_EQ(r.sent.size(), 1u);
    // The report has no "zone" key even though the fuse box is still chosen on the form.
    EXPECT_EQ(rt::dumpJson(r.sent[0]), R"({"make":"mk","model":"m1","yearFrom":2012,"yearTo":null,"part":"battery",)"
                                       R"("kind":"absent","rightHand":true})");
}

TEST(WiringFixReport, FailuresKeepTheFormAndCanBeSentAgain) {
    FixtureAssets assets;
    ReportRig r;
    r.t.tap(find::byKey("wc-absent"));
    r.t.pump();
    // Serves as the marker that the form kept its content through each failure.
    r.t.enterText(find::byKey("wc-note"), QStringLiteral("gone"));
    struct Case {
        const char* name;
        mtest::FakeAnswer answer;
    };
    // Three different ways to fail: the service refuses the report with an error body, it breaks
    // with a bare status, or no answer comes at all.
    const std::vector<Case> cases = {
        {"refused", mtest::FakeAnswer::json(422, {{"error", {{"code", "invalid"}, {"message", "bad"}}}})},
        {"server", mtest::FakeAnswer::status(500)},
        {"offline", mtest::FakeAnswer::fail(QStringLiteral("connection refused"))},
    };
    for (const Case& c : cases) {
        r.answer = c.answer;
        r.send();
        // Any message will do except the success text; the wording for each failure is left open
        // here.
        EXPECT_FALSE(r.t.snackText().isEmpty()) << c.name;
        EXPECT_NE(r.t.snackText(), QStringLiteral("Report sent.")) << c.name;
        EXPECT_EQ(r.t.routes().last(), QStringLiteral("WiringFixScreen")) << c.name;
        EXPECT_EQ(r.t.controller(find::byKey("wc-note"))->text(), QStringLiteral("gone")) << c.name;
        // The button is off during a send, so it must come back after a failure or the report
        // could not be sent again.
        EXPECT_TRUE(r.t.enabled(find::byKey("wc-send"))) << c.name;
    }
    r.answer = mtest::FakeAnswer::json(200, {{"ok", true}});
    r.send();
    // Exactly one answer after four sends: the three failures neither closed the screen nor
    // answered the page beneath.
    EXPECT_EQ(r.opener().answers, (std::vector<std::optional<bool>>{true}));
}

TEST(WiringFixReport, ClosingDuringASendShowsNothing) {
    FixtureAssets assets;
    ReportRig r;
    r.t.tap(find::byKey("wc-absent"));
    r.t.pump();
    // The answer is held back for 5 seconds, long enough for the screen to be closed first.
    r.answer = mtest::FakeAnswer::json(200, {{"ok", true}}).after(rt::seconds(5));
    // Tapped directly because send() would go on to wait for the screen to settle.
    r.t.tap(find::byKey("wc-send"));
    r.t.pump(rt::milliseconds(100));
    EXPECT_FALSE(r.t.enabled(find::byKey("wc-send")));  // one report at a time
    r.t.back();
    r.t.pumpAndSettle();
    // Going back gives an empty answer, not true, although the request is still under way.
    EXPECT_EQ(r.opener().answers, (std::vector<std::optional<bool>>{std::nullopt}));
    // Six seconds pass the 5 second delay, so the late answer arrives when its screen is already
    // gone. It must neither show a message nor touch the closed form.
    r.t.pump(rt::seconds(6));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.sent.size(), 1u);  // the report still went out
    EXPECT_FALSE(r.t.snackShown());
}

// ---- renders to look at

TEST(WiringLinksRenders, ReportScreenAndCards) {
    // In force until the end of the scope, so it has to stand before any page is built.
    const tk::testing::ReducedMotion still;  // every animation at its end
    FixtureAssets assets;
    // Two sizes, two languages and two pages give eight pictures.
    for (const QSize size : {QSize(900, 1400), QSize(420, 900)}) {
        for (const char* lang : {"en", "ar"}) {
            const auto map = fixtureMap(lang);
            mer::wiring::WiringCar car;
            car.make = QStringLiteral("mk");
            car.yearFrom = 2012;
            car.yearTo = 2018;
            // Supplies the card's title in the language of the render, which is then one of the
            // words the picture has to show.
            const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
            // Each page with the car or the codes it was given.
            const auto pages = std::vector<mtest::offscreen::Shot>{
                {"wiring-fix-report", std::make_shared<mer::WiringFixScreen>(mer::WiringFixScreen::Args{
                                          .map = map, .part = *map->part(QStringLiteral("battery")), .car = car, .carName = QStringLiteral("Mk M1 2012–2018")}),
                 {QStringLiteral("Mk M1 2012–2018")}},
                {"wiring-links-cards",
                 column({mer::WiringButton({.code = QStringLiteral("P0561"), .other = false, .variant = {}, .key = {}}),
                         mer::WiringTogetherCard({.codes = {"U0100", "U0140", "P0561", "B1000"}, .variant = {}, .framed = true, .key = {}})}),
                 {l->wireTogetherTitle(), QStringLiteral("P0561")}}};
            // Each page gets a fresh rig, so no route, message or recorded opening passes from one
            // picture to the next.
            for (const auto& [name, page, words] : pages) {
                Rig r(lang);
                r.h.start();
                (void)rt::waitFor(WiringBook::load(QString::fromLatin1(lang)));
                const mer::MerStyle style;
                const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
                // Built by hand with the light theme instead of through show(), because the page
                // goes into an offscreen window of a given size and not into the tester.
                tk::WidgetPtr root = r.h.wrap(tk::App({.home = page,
                                                       .theme = theme,
                                                       .themeMode = tk::ThemeMode::light,
                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                       .localizationsDelegates = mer::appDelegates()}));
                // Runs on the rig's clock, the one the app harness uses as well, so that both
                // agree on the time.
                mtest::offscreen::Page window(std::move(root), size, r.t.clock());
                // Name, size and language all go into the path, which keeps the eight pictures
                // from overwriting each other.
                mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(QString::fromLatin1(name), size, lang), words);
            }
        }
    }
}

}  // namespace wiring_links_test
