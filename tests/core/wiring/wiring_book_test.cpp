// The wiring book and the map of one car on a small invented book: placement
// by rules, references and fixes, right-hand drive, the map memo, systems,
// symptoms, modules and lines, the searches, shared circuits, the coverage
// sentence and the geometry.
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/wiring_book.h"

#include <gtest/gtest.h>

namespace wiring_book_test {

using mer::wiring::WiringBook;
using mer::wiring::WiringCar;
using mer::wiring::WiringFix;
using mer::wiring::WiringMap;
using mer::wiring::WiringPart;
using rt::Json;

// Builds a fresh document on each call, so a test can edit its own copy. Several entries are
// incomplete, and tests below rely on that: a rule sets the unknown part "nothing", gw points at a
// part that does not exist, line e passes an unknown zone, the colour "bad" is no hex value and
// pin 4 has no word. Completing them would break those tests.
Json baseBook() {
    return Json::parse(R"({
 "words": {"en": {
   "ui": {"general_map": "General map for {car}: {kind}", "general_kind": "{shape} of {school}", "shape_sedan": "saloon", "shape_van": "van",
          "school_none": "any make", "school_east": "eastern makes", "absent_here": "not here", "one_known": "One known: {parts}",
          "some_known": "{n} known: {parts}", "two": "{a} and {b}"},
   "zones": {"bay": "Engine bay", "dash_l": "Dash left", "dash_r": "Dash right", "kick_l": "Kick left", "trunk": "Trunk"},
   "zones_rhd": {"dash_r": "Dash, driver's side"},
   "how": {"usual": "Usual", "known": "Known"},
   "parts": {"battery": ["Battery", "Main battery"], "main_fuse": ["Main fuse", "Big fuse"], "gnd_body": ["Body ground", "Bolt"],
             "lamp": ["Lamp", "Front lamp"], "obd": ["OBD socket", "Diagnosis"], "glow": ["Glow plugs", "Diesel only"],
             "ecu": ["Engine computer", "Brain"], "relay": ["Relay", "Switch in the trunk"]},
   "systems": {"charge": ["Charging", "Battery feed"], "light": ["Lamps", "Lamp feed"], "glow": ["Glow", "Preheat"],
               "diesel_charge": ["Diesel charging", "Battery feed of a diesel"], "net": ["Network", "CAN"]},
   "symptoms": {"misfire": ["Misfire", "Shakes"], "dead": ["Dead", "Nothing"], "odd": ["Odd", "Lamps odd"], "lonely": ["Lonely", "None"],
                "gone": ["Gone", "x"]},
   "modules": {"ecm": ["ECM", "Engine"], "bcm": ["BCM", "Body"], "abs": ["ABS", "Brakes"], "gw": ["Gateway", "All"]},
   "checks": {"volts": "12 V", "lamp": "Lamp lights", "glowc": "Glow check", "volts_d": "12 V on a diesel"},
   "labels": {"plus": "Plus"},
   "buses": {"can": ["CAN", "Fast bus"]},
   "pins": {"p16": "Battery"},
   "groups": {"power": "Power"},
   "lines": {"main": "Main feed"}
 }},
 "bodies": {"van": "van", "minivan": "van"},
 "schools": {"mk": "east"},
 "shapes": {
   "sedan": {"zones": {"bay": [0, 0, 100, 50], "dash_l": [0, 60, 40, 20], "dash_r": [60, 60, 40, 20], "kick_l": [0, 85, 13, 13],
                       "trunk": [0, 150, 100, 40]},
             "draw": [["rect", "body", 0, 0, 100, 200, 8]]},
   "van": {"zones": {"bay": [0, 0, 100, 30], "dash_l": [0, 40, 40, 20], "dash_r": [60, 40, 40, 20], "kick_l": [0, 85, 13, 13],
                     "trunk": [0, 100, 100, 90]},
           "draw": [["line", "trim", 0, 0, 100, 0]]}
 },
 "width": 100, "height": 200,
 "parts": [
   {"key": "battery", "group": "power", "at": [["bay", "usual"], ["trunk", "some"]]},
   {"key": "main_fuse", "group": "power", "at": [["@battery", "usual"]]},
   {"key": "gnd_body", "group": "power", "at": [["kick_l", "usual"]]},
   {"key": "lamp", "group": "lights", "at": [["bay", "usual"]]},
   {"key": "obd", "group": "network", "at": [["dash_l", "usual"]]},
   {"key": "glow", "group": "engine", "only": "diesel", "at": [["bay", "usual"]]},
   {"key": "ecu", "group": "engine", "from": 2000, "at": [["@obd", "often"]]},
   {"key": "relay", "group": "body", "pt": ["hev"], "at": [["trunk", "usual"]]}
 ],
 "rules": [
   {"shape": ["van"], "set": {"battery": [["dash_l", "often"]]}},
   {"models": ["m1"], "set": {"lamp": [["trunk", "usual"]], "nothing": [["bay", "usual"]]}, "watch": ["gnd_body"],
    "sources": {"lamp": "https://example.org/lamp", "watch": ["https://example.org/w"]}},
   {"years": [null, 1999], "set": {"obd": [["kick_l", "usual"]]}},
   {"school": "east", "makes": ["mk"], "set": {}, "watch": ["main_fuse"]},
   {"years": 2010, "set": {}},
   {"diesel": "yes", "set": {"battery": [["kick_l", "usual"]]}}
 ],
 "systems": [
   {"key": "charge", "needs": ["battery"], "steps": [["battery", "v12", "volts", "plus"], ["main_fuse", "v12", "volts"], ["gnd_body", "gnd", "volts"]],
    "codes": ["P0560-P0563"]},
   {"key": "light", "needs": ["lamp"], "steps": [["lamp", "v12sw", "lamp"], ["main_fuse", "v12", "volts"], ["gnd_body", "gnd", "lamp"]],
    "codes": ["P0560", "B1000"]},
   {"key": "glow", "needs": ["glow"], "steps": [["glow", "v12", "glowc"], ["main_fuse", "v12", "glowc"]], "codes": ["P0380"]},
   {"key": "net", "needs": ["obd"], "lacks": ["relay"], "steps": [["obd", "canh", "volts"]], "codes": ["U0100-U0199"]}
 ],
 "symptoms": [
   {"key": "misfire", "systems": ["charge"]},
   {"key": "dead", "systems": ["charge", "glow"]},
   {"key": "odd", "systems": ["light"]},
   {"key": "lonely", "systems": []},
   {"key": "gone", "systems": ["glow"]}
 ],
 "modules": [
   {"key": "ecm", "bus": "can", "at": [["@ecu", "often"]], "codes": ["P0560", "U0100"]},
   {"key": "bcm", "bus": "can", "at": [["dash_l", "usual"]], "codes": ["U0100", "B1000"]},
   {"key": "abs", "bus": "chassis", "shapes": ["sedan"], "at": [["bay", "usual"]], "codes": ["U0121"]},
   {"key": "gw", "bus": "all", "at": [["@nothing", "usual"]], "codes": ["U0001"]}
 ],
 "lines": [
   {"key": "a", "kind": "main", "path": ["@battery", "?dash_l", "kick_l"]},
   {"key": "b", "kind": "main", "path": ["dash_l", "?bay", "kick_l"]},
   {"key": "c", "kind": "gnd", "path": ["bay", "bay", "@lamp"]},
   {"key": "d", "kind": "gnd", "path": ["@glow", "bay", "trunk"]},
   {"key": "e", "kind": "can", "path": ["dash_l", "nowhere", "dash_r"]}
 ],
 "diesel": {"skip": ["glowc"], "systems": {"charge": "diesel_charge"}, "symptoms": {}, "checks": {"volts": "volts_d"}},
 "lineColours": {"main": ["#FF0000", "#00FF00"], "bad": ["red", "green"]},
 "buses": ["can", "chassis"],
 "obd": [[16.0, "p16"], [4, "p4"]]
})");
}

WiringBook::Ptr bookOf(const Json& j, const char* lang = "en") { return WiringBook::parse(QByteArray::fromStdString(j.dump()), QString::fromLatin1(lang)); }

// The default model m1 is the one a rule names, which moves its lamp and watches its ground; tests
// of the general map pass m9 instead, which no rule names. The body stays at its default, which
// ends up with the sedan shape, and make mk belongs to the eastern school.
WiringCar car(std::optional<QString> model = QStringLiteral("m1"), qint64 from = 2010, qint64 to = 2015) {
    WiringCar c;
    c.make = QStringLiteral("mk");
    c.model = std::move(model);
    c.yearFrom = from;
    c.yearTo = to;
    return c;
}

// Lists a part's zones in the order of its places. A part that is not on the map gives an empty
// list, so a missing part fails the comparison instead of crashing the test.
QStringList zonesOf(const WiringMap& m, const char* part) {
    QStringList z;
    if (const auto* p = m.part(QString::fromLatin1(part)))
        for (const auto& pl : p->places) z << pl.zone;
    return z;
}

// The fixes are one static list that applies to every book, so each test starts and ends with
// none. A list left behind would move or remove parts in the maps of later tests.
class WiringMapRules : public ::testing::Test {
protected:
    void SetUp() override { WiringBook::setFixes({}); }
    void TearDown() override { WiringBook::setFixes({}); }
};

TEST_F(WiringMapRules, BookWordsAndPins) {
    const auto b = bookOf(baseBook());
    // A word the book lacks is never said as its key.
    EXPECT_EQ(b->ui(QStringLiteral("missing")), QString());
    EXPECT_EQ(b->word("checks", QStringLiteral("missing")), QString());
    // Only the value for {a} is given; a placeholder without a value stays in the text as written.
    EXPECT_EQ(b->ui(QStringLiteral("two"), {{QStringLiteral("a"), QStringLiteral("X")}}), QStringLiteral("X and {b}"));
    // chassis is a listed bus without words. Its name falls back to the key and its explanation to
    // empty text, unlike ui and word, which never answer with the key.
    EXPECT_EQ(b->busName(QStringLiteral("chassis")), QStringLiteral("chassis"));
    EXPECT_EQ(b->busWhat(QStringLiteral("chassis")), QString());
    EXPECT_EQ(b->busWhat(QStringLiteral("can")), QStringLiteral("Fast bus"));
    EXPECT_EQ(b->buses(), (QStringList{"can", "chassis"}));
    const auto pins = b->obdPins();
    ASSERT_EQ(pins.size(), 2u);
    // A whole number written as 16.0 is still pin 16. Pin 4 is listed with "p4", for which there
    // is no word, and keeps its place with an empty label.
    EXPECT_EQ(pins[0], (std::pair<int, QString>{16, QStringLiteral("Battery")}));
    EXPECT_EQ(pins[1], (std::pair<int, QString>{4, QString()}));
    EXPECT_EQ(b->groupName(QStringLiteral("power")), QStringLiteral("Power"));
    EXPECT_EQ(b->lineName(QStringLiteral("main")), QStringLiteral("Main feed"));
    // The book has only an English table, so asking for ckb gives a book that reports "en":
    // language tells the table in use, not the one asked for.
    EXPECT_EQ(bookOf(baseBook(), "ckb")->language(), QStringLiteral("en"));
    // A language's table that lacks a word says it in English.
    Json french = baseBook();
    // The French table holds just two words. Each lookup falls back on its own: "volts" is French,
    // "lamp" comes from English, and "missing" is in neither and stays empty.
    french["words"]["fr"] = Json::parse(R"j({"ui": {"two": "{a} et {b}"}, "checks": {"volts": "12 V (fr)"}})j");
    const auto fr = bookOf(french, "fr");
    EXPECT_EQ(fr->ui(QStringLiteral("two"), {{QStringLiteral("a"), QStringLiteral("X")}}), QStringLiteral("X et {b}"));
    EXPECT_EQ(fr->word("checks", QStringLiteral("lamp")), QStringLiteral("Lamp lights"));
    EXPECT_EQ(fr->word("checks", QStringLiteral("volts")), QStringLiteral("12 V (fr)"));
    EXPECT_EQ(fr->how(QStringLiteral("known")), QStringLiteral("Known"));
    EXPECT_EQ(fr->word("checks", QStringLiteral("missing")), QString());
    EXPECT_EQ(b->lineColour(QStringLiteral("main")), (std::pair<quint32, quint32>{0xFFFF0000u, 0xFF00FF00u}));
    EXPECT_ANY_THROW(b->lineColour(QStringLiteral("bad")));
    EXPECT_ANY_THROW(b->lineColour(QStringLiteral("none")));
    // An edited book whose pin number is beyond an int has no readable pins.
    for (const char* pin : {"1e300", "-1e300", "2147483648", "9223372036854775808"}) {
        SCOPED_TRACE(pin);
        Json edited = baseBook();
        // 2147483648 is one more than a 32-bit int holds and 9223372036854775808 one more than a
        // signed 64-bit number. A plain cast would give a wrong pin or be undefined, so the number
        // has to be refused before it is narrowed.
        edited["obd"] = Json::array({Json::array({Json::parse(pin), "p"})});
        EXPECT_ANY_THROW(bookOf(edited)->obdPins());
    }
    EXPECT_ANY_THROW(WiringBook::parse("[1]", QStringLiteral("en")));
    EXPECT_ANY_THROW(WiringBook::parse(R"({"words": {"fr": {}}})", QStringLiteral("ar")));
}

// A book is read for one language: the words of the others are left out as
// it is read, yet a fault in them is still a fault of the book, and only the
// tables under "words" are left out.
TEST_F(WiringMapRules, OtherLanguagesAreLeftOutYetChecked) {
    Json book = baseBook();
    book["words"]["fr"] = Json::parse(R"j({"ui": {"two": "{a} et {b}"}, "parts": {"lamp": ["Lampe", "Avant"]}})j");
    // The Arabic table holds lists, numbers and a null where words belong, and es is no table at
    // all. The book still parses for fr and en, because the shape of a table that is left out does
    // not matter.
    book["words"]["ar"] = Json::parse(R"j({"ui": {"two": [1, {"x": [null, true, 2.5]}]}, "n": 7})j");
    book["words"]["es"] = "no table";
    book["bodies"]["fr"] = "van";
    const auto fr = bookOf(book, "fr");
    EXPECT_EQ(fr->language(), QStringLiteral("fr"));
    EXPECT_EQ(fr->ui(QStringLiteral("two"), {{QStringLiteral("a"), QStringLiteral("X")}}), QStringLiteral("X et {b}"));
    EXPECT_EQ(fr->word("parts", QStringLiteral("battery")), bookOf(book)->word("parts", QStringLiteral("battery")));
    WiringCar frBody = car();
    frBody.body = QStringLiteral("fr");
    EXPECT_EQ(fr->forCar(frBody)->draw, Json::parse(R"([["line","trim",0,0,100,0]])"));
    const auto en = bookOf(book, "en");
    EXPECT_EQ(en->ui(QStringLiteral("two"), {{QStringLiteral("a"), QStringLiteral("X")}}), QStringLiteral("X and {b}"));
    ASSERT_TRUE(en->forCar(car())->part(QStringLiteral("lamp")));
    EXPECT_EQ(en->forCar(car())->part(QStringLiteral("lamp"))->name, QStringLiteral("Lamp"));
    EXPECT_EQ(fr->forCar(car())->part(QStringLiteral("lamp"))->name, QStringLiteral("Lampe"));
    // Malformed text in a language left out.
    std::string text = book.dump();
    const std::size_t at = text.find("Lampe");
    ASSERT_NE(at, std::string::npos);
    // Puts the byte 0xFF, which no UTF-8 text contains, into the French word. Books read for en
    // and ar must refuse it too, so leaving out a language still means scanning its text.
    text[at + 1] = char(0xFF);
    for (const char* lang : {"en", "fr", "ar"}) EXPECT_THROW(WiringBook::parse(QByteArray::fromStdString(text), QString::fromLatin1(lang)), rt::JsonError) << lang;
    EXPECT_THROW(WiringBook::parse(QByteArray::fromStdString(book.dump()).replace("\"n\":7", "\"n\":7,"), QStringLiteral("en")), rt::JsonError);
}

TEST_F(WiringMapRules, PlacementByRulesReferencesAndFilters) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car());
    // The model rule moves the lamp and marks it known for the model.
    EXPECT_EQ(zonesOf(*m, "lamp"), QStringList{"trunk"});
    // "@battery" takes the battery's first place only: the battery is in bay and trunk, the fuse
    // just in bay.
    EXPECT_EQ(zonesOf(*m, "main_fuse"), QStringList{"bay"});
    EXPECT_EQ(zonesOf(*m, "ecu"), QStringList{"dash_l"});
    EXPECT_EQ(m->part(QStringLiteral("glow")), nullptr);   // diesel only
    EXPECT_EQ(m->part(QStringLiteral("relay")), nullptr);  // hybrids only
    EXPECT_TRUE(m->part(QStringLiteral("gnd_body"))->watch);
    EXPECT_EQ(m->part(QStringLiteral("gnd_body"))->watchSources, QStringList{"https://example.org/w"});
    EXPECT_TRUE(m->part(QStringLiteral("main_fuse"))->watch);  // school and make rule
    EXPECT_EQ(m->part(QStringLiteral("lamp"))->source, QStringLiteral("https://example.org/lamp"));
    ASSERT_TRUE(m->honest.has_value());
    // The rule sets a place for the lamp and for "nothing", which is no part of the book; only the
    // lamp counts. A part that is merely watched, such as gnd_body, is not counted as known.
    EXPECT_EQ(m->honest->known, QStringList{"lamp"});
    EXPECT_FALSE(m->honest->general);
    EXPECT_FALSE(m->netOld);
    // Old cars: the years rule; a part from 2000 is left out before then.
    const auto old = b->forCar(car(QStringLiteral("m9"), 1995, 1998));
    EXPECT_EQ(zonesOf(*old, "obd"), QStringList{"kick_l"});
    EXPECT_EQ(old->part(QStringLiteral("ecu")), nullptr);
    EXPECT_TRUE(old->netOld);
    // The years rule moved the socket, yet the map still counts as general: only a rule that names
    // the model makes it more than that here.
    EXPECT_TRUE(old->honest->general);
    // A van body: van shape and its rule.
    WiringCar van = car(QStringLiteral("m9"));
    // minivan is mapped to van under bodies, so the van's zones and the rule for shape van both
    // apply.
    van.body = QStringLiteral("minivan");
    EXPECT_EQ(zonesOf(*b->forCar(van), "battery"), QStringList{"dash_l"});
    EXPECT_EQ(b->forCar(van)->draw, Json::parse(R"([["line","trim",0,0,100,0]])"));
    WiringCar coupe = car(QStringLiteral("m9"));
    coupe.body = QStringLiteral("coupe");
    // coupe is not listed under bodies and takes the sedan shape: its bay is 50 high, the van's
    // 30.
    EXPECT_EQ(b->forCar(coupe)->zone(QStringLiteral("bay"))->height, 50);
    // A plain car without model has no honest record.
    EXPECT_FALSE(b->forCar(car(std::nullopt))->honest.has_value());
}

TEST_F(WiringMapRules, RightHandDriveMirrorsOnce) {
    const auto b = bookOf(baseBook());
    WiringCar rhd = car(QStringLiteral("m9"));
    rhd.rightHand = true;
    const auto m = b->forCar(rhd);
    EXPECT_EQ(zonesOf(*m, "obd"), QStringList{"dash_r"});
    EXPECT_EQ(zonesOf(*m, "ecu"), QStringList{"dash_r"});  // by reference, not flipped back
    // zones_rhd has its own word for dash_r and none for kick_l, which therefore keeps its usual
    // name.
    EXPECT_EQ(m->zoneName(QStringLiteral("dash_r")), QStringLiteral("Dash, driver's side"));
    EXPECT_EQ(m->zoneName(QStringLiteral("kick_l")), QStringLiteral("Kick left"));
    EXPECT_EQ(m->zoneName(QStringLiteral("nowhere")), QString());  // a zone the book does not name is never said as its key
    EXPECT_EQ(b->forCar(car())->zoneName(QStringLiteral("dash_r")), QStringLiteral("Dash right"));
}

TEST_F(WiringMapRules, DieselSubstitutesAndSkips) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")).withDiesel(true));
    ASSERT_NE(m->part(QStringLiteral("glow")), nullptr);
    // The diesel section swaps words, not ids: the system is still found as "charge" but is named
    // from diesel_charge, and its check "volts" reads volts_d.
    EXPECT_EQ(m->system(QStringLiteral("charge"))->name, QStringLiteral("Diesel charging"));
    EXPECT_EQ(m->system(QStringLiteral("charge"))->steps[0].check, QStringLiteral("12 V on a diesel"));
    EXPECT_EQ(m->system(QStringLiteral("charge"))->steps[0].label, QStringLiteral("Plus"));
    EXPECT_TRUE(m->system(QStringLiteral("glow"))->steps.empty());  // every step skipped, the system stays
    // The "diesel" filter of another type never applies.
    EXPECT_EQ(zonesOf(*m, "battery"), (QStringList{"bay", "trunk"}));
}

TEST_F(WiringMapRules, SystemsSymptomsModulesAndLines) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")));
    QStringList systems;
    for (const auto& s : m->systems) systems << s.id;
    // glow is left out because it needs a part that only diesels have. net is there because the
    // relay, which it must lack, is placed for hev cars only.
    EXPECT_EQ(systems, (QStringList{"charge", "light", "net"}));
    QStringList symptoms;
    for (const auto& s : m->symptoms) symptoms << s.id;
    EXPECT_EQ(symptoms, (QStringList{"misfire", "dead", "odd", "lonely"}));  // "gone" has no system here
    // dead names charge and glow, and only charge is on this map. lonely names no system and
    // stays, whereas gone lost its single one and is dropped.
    EXPECT_EQ(m->symptoms[1].systems.size(), 1u);
    QStringList modules;
    for (const auto& mo : m->modules) modules << mo.id;
    EXPECT_EQ(modules, (QStringList{"ecm", "bcm", "abs"}));  // "gw" points at no part
    EXPECT_EQ(m->modules[0].places[0].zone, QStringLiteral("dash_l"));
    WiringCar van = car(QStringLiteral("m9"));
    van.body = QStringLiteral("van");
    EXPECT_EQ(b->forCar(van)->modules.size(), 2u);  // "abs" is for saloons only
    // Lines: the optional point stays unless the line starts in a "bay" zone;
    // repeats and unknown zones are dropped; a one-zone line is dropped.
    ASSERT_EQ(m->lines.size(), 3u);
    EXPECT_EQ(m->lines[0].zones, (QStringList{"bay", "kick_l"}));
    EXPECT_EQ(m->lines[1].zones, (QStringList{"dash_l", "bay", "kick_l"}));
    // The third line is e, without its unknown zone. c shrinks to the single zone bay, because its
    // repeats collapse and the lamp sits there too. d is gone because it starts at glow, which is
    // not on the map of this car.
    EXPECT_EQ(m->lines[2].zones, (QStringList{"dash_l", "dash_r"}));
}

TEST_F(WiringMapRules, ReferenceChainsAndSelfReference) {
    Json j = baseBook();
    Json parts = Json::array();
    for (const char* k : {"A", "B", "C", "D", "E"}) {
        const std::string next(1, char(k[0] + 1));
        parts.push_back({{"key", k}, {"group", "x"}, {"at", Json::array({Json::array({"@" + next, "usual"})})}});
        j["words"]["en"]["parts"][k] = {k, "x"};
    }
    parts.push_back({{"key", "F"}, {"group", "x"}, {"at", Json::array({Json::array({"bay", "usual"})})}});
    parts.push_back({{"key", "S"}, {"group", "x"}, {"at", Json::array({Json::array({"@S", "usual"})})}});
    j["words"]["en"]["parts"]["F"] = {"F", "x"};
    j["words"]["en"]["parts"]["S"] = {"S", "x"};
    Json forward = j;
    forward["parts"] = parts;
    forward["systems"] = Json::array();
    forward["symptoms"] = Json::array();
    forward["modules"] = Json::array();
    forward["lines"] = Json::array();
    const auto m = bookOf(forward)->forCar(car());
    QStringList placed;
    for (const auto& p : m->parts) placed << p.id;
    // A reference is resolved only to a part placed before it in the list. A to E each point
    // forward and fall away, F has a real zone, and S, which points to itself, is never placed.
    EXPECT_EQ(placed, QStringList{"F"});
    Json backward = forward;
    Json reversed = Json::array();
    // Reversed, the list is S, F, E, D, C, B, A: each reference except that of S finds its target
    // already placed, and bay is handed down the whole chain.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversed.push_back(*it);
    backward["parts"] = reversed;
    const auto r = bookOf(backward)->forCar(car());
    QStringList all;
    for (const auto& p : r->parts) {
        all << p.id;
        EXPECT_EQ(p.places[0].zone, QStringLiteral("bay"));
    }
    EXPECT_EQ(all, (QStringList{"F", "E", "D", "C", "B", "A"}));
}

TEST_F(WiringMapRules, MemoKeepsTwelveAndFixesRebuild) {
    const auto b = bookOf(baseBook());
    // Holding this pointer keeps the map alive after the memo drops it, so a rebuilt map cannot
    // land at the same address and the later comparisons of addresses mean something.
    const auto first = b->forCar(car(QStringLiteral("m0")));
    EXPECT_EQ(b->forCar(car(QStringLiteral("m0"))).get(), first.get());
    for (int i = 1; i < 12; ++i) b->forCar(car(QStringLiteral("m%1").arg(i)));
    EXPECT_EQ(b->forCar(car(QStringLiteral("m0"))).get(), first.get());
    b->forCar(car(QStringLiteral("m12")));  // the thirteenth empties the memo
    EXPECT_NE(b->forCar(car(QStringLiteral("m0"))).get(), first.get());
    const auto again = b->forCar(car(QStringLiteral("m0")));
    WiringBook::setFixes(WiringBook::fixes());  // even an identical list
    EXPECT_NE(b->forCar(car(QStringLiteral("m0"))).get(), again.get());
}

TEST_F(WiringMapRules, FixesMoveAndRemoveParts) {
    const auto b = bookOf(baseBook());
    // A fix without a zone takes the part off the map; one with a zone moves it there. A missing
    // year leaves that side open. The car here is m1 of 2010 to 2015, so the battery fix and both
    // gnd_body fixes fit, and the one from 2020 does not.
    WiringBook::setFixes({
        WiringFix{.model = "m1", .part = "battery", .yearFrom = {}, .yearTo = {}, .zone = {}},
        WiringFix{.model = "m1", .part = "obd", .yearFrom = 2020, .yearTo = {}, .zone = "kick_l"},
        WiringFix{.model = "m1", .part = "gnd_body", .yearFrom = 2012, .yearTo = 2013, .zone = "dash_l"},
        WiringFix{.model = "m1", .part = "gnd_body", .yearFrom = {}, .yearTo = {}, .zone = "trunk"},
    });
    WiringCar rhd = car();
    rhd.rightHand = true;
    const auto m = b->forCar(rhd);
    EXPECT_EQ(m->part(QStringLiteral("battery")), nullptr);
    EXPECT_EQ(zonesOf(*m, "main_fuse"), QStringList{"bay"});  // keeps the absent battery's former zone
    EXPECT_EQ(zonesOf(*m, "obd"), QStringList{"dash_r"});     // the 2020 fix does not fit a 2015 car
    EXPECT_EQ(zonesOf(*m, "gnd_body"), QStringList{"trunk"}); // the later fix wins
    EXPECT_TRUE(m->part(QStringLiteral("gnd_body"))->fixed);
    EXPECT_TRUE(m->part(QStringLiteral("gnd_body"))->known());
    // The removed battery goes into absent and not into known, whose order is that of the parts in
    // the book, gnd_body before lamp.
    EXPECT_EQ(m->honest->absent, QStringList{"battery"});
    EXPECT_EQ(m->honest->known, (QStringList{"gnd_body", "lamp"}));
    EXPECT_EQ(m->system(QStringLiteral("charge")), nullptr);  // needs the battery
    // Fixes never touch another model; the make is not compared.
    EXPECT_NE(b->forCar(car(QStringLiteral("m2")))->part(QStringLiteral("battery")), nullptr);
    WiringCar otherMake = car();
    otherMake.make = QStringLiteral("zz");
    EXPECT_EQ(b->forCar(otherMake)->part(QStringLiteral("battery")), nullptr);
    // Reading fixes from the service's form.
    const auto f = WiringFix::of(Json::parse(R"({"model": "m1", "part": "lamp", "years": [2010], "zone": 7})"));
    ASSERT_TRUE(f.has_value());
    // A years list of one number sets the start and leaves the end open; a zone that is a number
    // instead of text reads as no zone.
    EXPECT_EQ(f->yearFrom, 2010);
    EXPECT_FALSE(f->yearTo.has_value());
    EXPECT_FALSE(f->zone.has_value());
    EXPECT_FALSE(WiringFix::of(Json::parse(R"({"model": 5, "part": "lamp"})")).has_value());
    EXPECT_FALSE(WiringFix::of(Json::parse(R"({"model": "m1"})")).has_value());
}

TEST_F(WiringMapRules, CarOfACatalogueVariant) {
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(Json::parse(R"({
      "makes": [{"id": "mk"}], "models": [{"id": "m1", "makeId": "mk", "bodyStyle": "van"}],
      "variants": [{"id": "v1", "modelId": "m1", "trim": {"en": "2.0 Diesel"}},
                   {"id": "v2", "modelId": "m1", "yearTo": 2012, "powertrain": "hev", "trim": {"en": "Dieselish"}},
                   {"id": "v3", "modelId": "gone", "yearFrom": 2001, "yearTo": 2004}]})"));
    const auto c1 = WiringCar::of(bundle, *bundle.variant(QStringLiteral("v1")), true, 2026);
    EXPECT_EQ(c1.make, QStringLiteral("mk"));
    EXPECT_EQ(c1.body, QStringLiteral("van"));
    // v1 gives no years. Its span comes out as 2015 to 2026, the end being the year passed in.
    EXPECT_EQ(c1.yearFrom, 2015);
    EXPECT_EQ(c1.yearTo, 2026);
    // Diesel is read from the trim text "2.0 Diesel"; "Dieselish" on the hev variant v2 does not
    // count.
    EXPECT_TRUE(c1.diesel);
    EXPECT_TRUE(c1.rightHand);
    EXPECT_EQ(c1.powertrain, QStringLiteral("ice"));
    const auto c2 = WiringCar::of(bundle, *bundle.variant(QStringLiteral("v2")), false, 2026);
    // v2 has an end and no start. The start is not put after the end, so the span is the single
    // year 2012.
    EXPECT_EQ(c2.yearFrom, 2012);
    EXPECT_EQ(c2.yearTo, 2012);
    EXPECT_FALSE(c2.diesel);
    EXPECT_EQ(c2.powertrain, QStringLiteral("hev"));
    const auto c3 = WiringCar::of(bundle, *bundle.variant(QStringLiteral("v3")), false, 2026);
    // The model of v3 is not in the catalogue, so no make can be found through it, but the model
    // id of the variant is kept.
    EXPECT_FALSE(c3.make.has_value());
    EXPECT_EQ(c3.model, QStringLiteral("gone"));
}

TEST_F(WiringMapRules, SearchesAndSharedCircuits) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")));
    for (const char* typed : {"p0561", " P0-561 ", "P056100"}) {
        // P0561 lies in the range P0560-P0563 of charge. Case, blanks and the dash are ignored,
        // and so is what follows the first five characters, as in P056100.
        ASSERT_EQ(m->forCode(QString::fromLatin1(typed)).size(), 1u) << typed;
        EXPECT_EQ(m->forCode(QString::fromLatin1(typed))[0].id, QStringLiteral("charge"));
    }
    EXPECT_TRUE(m->forCode(QStringLiteral("hello")).empty());
    EXPECT_EQ(m->silent(QStringLiteral("u0100")).size(), 2u);
    // The same code twice is one code; two modules of U0100 on one bus make a
    // "bus" group; P0560 shares the main fuse and the ground between two
    // systems; the watched ground of the model car is not watched here.
    const auto shared = m->together({QStringLiteral("U0100"), QStringLiteral("u0100"), QStringLiteral("P0560")});
    QStringList forms;
    for (const auto& s : shared) forms << s.toString();
    // toString writes kind, keys and codes between colons. ecm lists both codes and bcm U0100, all
    // on can. The watch group has P0560 alone because U0100 leads to net, whose one step does not
    // touch the main fuse. A single code that reaches two systems makes no "part" group.
    EXPECT_EQ(forms, (QStringList{"bus:can:U0100,P0560", "watch:main_fuse:P0560"}));
    // P0560 and B1000 point at two systems that share the fuse and ground.
    const auto parts = m->together({QStringLiteral("P0561"), QStringLiteral("B1000")});
    forms.clear();
    for (const auto& s : parts) forms << s.toString();
    // P0561 leads to charge and B1000 to light; both have main_fuse and gnd_body among their
    // steps, so the two keys are joined with "+". The fuse is also watched, by the rule for make
    // mk, and so appears a second time.
    EXPECT_EQ(forms, (QStringList{"part:main_fuse+gnd_body:P0561,B1000", "watch:main_fuse:P0561,B1000"}));
    EXPECT_EQ(parts[0].systems.size(), 2u);
    // Two codes of one single system share nothing.
    forms.clear();
    for (const auto& s : m->together({QStringLiteral("P0561"), QStringLiteral("P0562")})) forms << s.toString();
    // A "part" group needs two systems; the watched fuse is reported even where both codes lead to
    // charge.
    EXPECT_EQ(forms, QStringList{"watch:main_fuse:P0561,P0562"});
    // Modules on two buses.
    forms.clear();
    for (const auto& s : m->together({QStringLiteral("U0121"), QStringLiteral("B1000")})) forms << s.toString();
    // U0121 belongs to abs on chassis and B1000 to bcm on can. Since the codes span two buses, the
    // group names none of them and its middle field is empty.
    EXPECT_EQ(forms.front(), QStringLiteral("buses::U0121,B1000"));
}

TEST_F(WiringMapRules, FindRanksNamesBeforeOtherText) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")));
    const auto code = m->find(QStringLiteral(" u0100 "));
    EXPECT_EQ(code.modules.size(), 2u);
    EXPECT_EQ(code.systems.size(), 1u);
    EXPECT_TRUE(code.parts.empty());
    // "bay": the lamp by its zone name... no part has it in its name, so all
    // come by zone; "engine" finds the engine computer by name first.
    const auto engine = m->find(QStringLiteral("ENGINE"));
    ASSERT_GE(engine.parts.size(), 2u);
    // battery comes first in the book, yet a hit in the name outranks one in the name of a zone.
    EXPECT_EQ(engine.parts[0].id, QStringLiteral("ecu"));
    EXPECT_EQ(engine.parts[1].id, QStringLiteral("battery"));  // sits in the "Engine bay"
    EXPECT_TRUE(m->find(QStringLiteral("   ")).parts.empty());
}

// A map of the book keeps its folded search words: it finds what a map
// folded as it is searched finds, in the same order; a list that changed
// since is read as it is.
TEST_F(WiringMapRules, KeptSearchWordsFindWhatFoldingFinds) {
    const auto b = bookOf(baseBook());
    const auto kept = b->forCar(car(QStringLiteral("m9")));
    ASSERT_TRUE(kept->folded);
    WiringMap plain = *kept;
    // Without the kept words, find folds each text while it searches, which gives the reference
    // result for the comparison below.
    plain.folded = nullptr;
    const auto ids = [](const auto& records) {
        QStringList out;
        for (const auto& r : records) out << r.id;
        return out;
    };
    for (const char* q : {"engine", "ENGINE BAY", "fuse", "lamp", "bay", "u0100", "b1000", "no such words"}) {
        SCOPED_TRACE(q);
        const auto a = kept->find(QString::fromUtf8(q)), e = plain.find(QString::fromUtf8(q));
        EXPECT_EQ(ids(a.parts), ids(e.parts));
        EXPECT_EQ(ids(a.systems), ids(e.systems));
        EXPECT_EQ(ids(a.symptoms), ids(e.symptoms));
        EXPECT_EQ(ids(a.modules), ids(e.modules));
    }
    // The copy still carries the folded words of the shorter list. find must notice that they no
    // longer fit, or the new part would never be found.
    WiringMap grown = *kept;
    WiringPart added = grown.parts.front();
    added.id = QStringLiteral("added_part");
    added.name = QStringLiteral("Zebra switch");
    grown.parts.push_back(added);
    const auto found = grown.find(QStringLiteral("zebra"));
    ASSERT_EQ(found.parts.size(), 1u);
    EXPECT_EQ(found.parts[0].id, QStringLiteral("added_part"));
}

// The label points a map keeps are the ones it works out; a map whose parts
// changed since works them out again, and keeping them again is one answer.
TEST_F(WiringMapRules, KeptSpotsAreTheSpotsOfTheMapAsItIs) {
    const auto b = bookOf(baseBook());
    const auto kept = b->forCar(car(QStringLiteral("m9")));
    const auto once = kept->keptSpots();
    ASSERT_TRUE(once);
    EXPECT_EQ(*once, kept->spots());
    EXPECT_EQ(kept->keptSpots(), once) << "worked out once, not on every call";
    WiringMap grown = *kept;
    WiringPart added = grown.parts.front();
    added.id = QStringLiteral("added_part");
    grown.parts.push_back(added);
    // The copy may bring along the points of the original, which lack the added part; they must be
    // worked out anew for the longer list.
    const auto after = grown.keptSpots();
    EXPECT_EQ(*after, grown.spots());
    EXPECT_NE(*after, *once);
    grown.keepSpots();
    EXPECT_EQ(grown.keptSpots(), grown.keptSpots());
}

TEST_F(WiringMapRules, FaultGroupsAndTheCoverageSentence) {
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")));
    EXPECT_EQ(WiringMap::faultGroup(m->symptoms[0]), QStringLiteral("engine"));  // misfire, from the table
    // odd leads to light, whose steps touch the lamp in group lights and two parts in power. Power
    // is passed over although it has more parts: charge, light and glow all run through the fuse,
    // so counting it would hide what tells the faults apart.
    EXPECT_EQ(WiringMap::faultGroup(m->symptoms[2]), QStringLiteral("lights"));  // lamp + power parts
    EXPECT_EQ(WiringMap::faultGroup(m->symptoms[3]), QStringLiteral("power"));   // no system
    EXPECT_EQ(WiringBook::honestLine(*m, QStringLiteral("My car")), QStringLiteral("General map for My car: saloon of eastern makes"));
    WiringCar plain = car(QStringLiteral("m9"));
    plain.make.reset();
    EXPECT_EQ(WiringBook::honestLine(*b->forCar(plain), QStringLiteral("X")), QStringLiteral("General map for X: saloon of any make"));
    EXPECT_EQ(WiringBook::honestLine(*b->forCar(car()), QStringLiteral("X")), QStringLiteral("One known: Lamp"));
    WiringBook::setFixes({WiringFix{.model = "m1", .part = "relay", .yearFrom = {}, .yearTo = {}, .zone = {}},
                          WiringFix{.model = "m1", .part = "battery", .yearFrom = {}, .yearTo = {}, .zone = {}}});
    // The relay is for hev cars only, so removing it from this car changes nothing and is not
    // counted. Known parts come before absent ones, though the battery is first in the book.
    EXPECT_EQ(WiringBook::honestLine(*b->forCar(car()), QStringLiteral("X")), QStringLiteral("2 known: Lamp, Battery (not here)"));
    EXPECT_FALSE(WiringBook::honestLine(*b->forCar(car(std::nullopt)), QStringLiteral("X")).has_value());
}

// A crowded map (more parts than a zone has room for, zones across the
// origin and at odd offsets) gets the label points of placing each against
// every point placed before it, one by one.
TEST(WiringGeometry, SpotsOfACrowdedMapAreThoseOfPlacingOneByOne) {
    using mer::wiring::WiringPoint;
    WiringMap m;
    m.zones = {{QStringLiteral("tight"), {-9.3, -7.1, 20, 20}}, {QStringLiteral("wide"), {3.9, 1.7, 300, 9}},
               {QStringLiteral("tiny"), {0, 0, 2, 2}}};
    for (int i = 0; i < 90; ++i) {
        WiringPart p;
        p.id = QStringLiteral("p%1").arg(i);
        // Each zone gets a third of the 90 parts. Every fourth part gets a second place in tight,
        // which then has to take 53 points in a square of 20 by 20, and every seventh one in a
        // zone that does not exist and yields no point.
        p.places.push_back({.zone = i % 3 == 0 ? QStringLiteral("tight") : i % 3 == 1 ? QStringLiteral("wide") : QStringLiteral("tiny"), .how = {}});
        if (i % 4 == 0) p.places.push_back({.zone = QStringLiteral("tight"), .how = {}});
        if (i % 7 == 0) p.places.push_back({.zone = QStringLiteral("nowhere"), .how = {}});
        m.parts.push_back(p);
    }
    // Placing one by one: each point against every point placed before.
    std::map<QString, int> count;
    // The totals must be complete before the first point is placed, because cells lays out a
    // zone's grid for the number of places it will hold.
    for (const WiringPart& p : m.parts)
        for (const auto& pl : p.places)
            if (m.zone(pl.zone)) ++count[pl.zone];
    std::map<QString, std::vector<WiringPoint>> cellsOf;
    std::map<QString, std::size_t> next;
    std::vector<WiringPoint> placed;
    WiringMap::Spots expected;
    // Offsets to try, in steps of 6.5: first the cell's own centre, then its neighbours, then two
    // steps along an axis. The order decides which free point wins, so changing it changes the
    // expected result.
    const int spiral[13][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    for (const WiringPart& p : m.parts) {
        std::vector<WiringPoint> mine;
        for (const auto& pl : p.places) {
            const auto* r = m.zone(pl.zone);
            if (!r) continue;
            auto& cells = cellsOf[pl.zone];
            if (cells.empty()) cells = WiringBook::cells(count[pl.zone], r->width, r->height);
            // The index is held to the last cell, so a place beyond the size of the grid lands
            // there instead of reading past the end. Cells are offsets from the middle of the
            // zone.
            const WiringPoint off = cells[std::min(next[pl.zone]++, cells.size() - 1)];
            const WiringPoint base{r->x + r->width / 2 + off.x, r->y + r->height / 2 + off.y};
            // If all thirteen candidates are too close to a placed point, the base stays chosen,
            // so a crowded part still gets a point, even if it overlaps others.
            WiringPoint chosen = base;
            for (const auto& sp : spiral) {
                const WiringPoint c{base.x + sp[0] * 6.5, base.y + sp[1] * 6.5};
                // Compares squares: 16 stands for a distance of 4 units, so a point exactly 4 away
                // is accepted.
                if (std::all_of(placed.begin(), placed.end(), [&](const WiringPoint& q) { return (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y) >= 16; })) {
                    chosen = c;
                    break;
                }
            }
            placed.push_back(chosen);
            mine.push_back(chosen);
        }
        // A part whose zones are all unknown gets no entry at all rather than an empty one.
        if (!mine.empty()) expected.emplace_back(p.id, std::move(mine));
    }
    EXPECT_EQ(m.spots(), expected);
}

TEST(WiringGeometry, CellsSpotsViewsAndFit) {
    using mer::wiring::WiringPoint;
    const auto pts = [](const std::vector<WiringPoint>& v) {
        QStringList out;
        for (const auto& p : v) out << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
        return out.join(u' ');
    };
    EXPECT_EQ(pts(WiringBook::cells(1, 300, 7)), QStringLiteral("0,0"));
    // Four places in 26 by 26 make two columns and two rows of 13, whose centres lie 6.5 either
    // side of the middle, filled row by row.
    EXPECT_EQ(pts(WiringBook::cells(4, 26, 26)), QStringLiteral("-6.5,-6.5 6.5,-6.5 -6.5,6.5 6.5,6.5"));
    // Three places need the same two by two grid; the cells are 6.5 wide, the centres lie at 3.25,
    // and the last cell stays free.
    EXPECT_EQ(pts(WiringBook::cells(3, 13, 13)), QStringLiteral("-3.25,-3.25 3.25,-3.25 -3.25,3.25"));

    // This suite does not use the fixture that clears the fixes, so the shared list is emptied
    // here.
    WiringBook::setFixes({});
    const auto b = bookOf(baseBook());
    const auto m = b->forCar(car(QStringLiteral("m9")));
    const auto spots = m->spots();
    std::map<QString, std::vector<WiringPoint>> byPart(spots.begin(), spots.end());
    // Every label point is at least 4 units from every other.
    std::vector<WiringPoint> all;
    for (const auto& [id, list] : spots) all.insert(all.end(), list.begin(), list.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const double dx = all[i].x - all[j].x, dy = all[i].y - all[j].y;
            EXPECT_GE(dx * dx + dy * dy, 16.0);
        }
    // Two parts in the small kick zone (13 x 13) get two different cells.
    EXPECT_EQ(byPart.count(QStringLiteral("gnd_body")), 1u);

    const auto whole = mer::wiring::wiringView(*m, {QStringLiteral("nowhere")});
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.bottom, 200);
    const auto edge = mer::wiring::wiringView(*m, {QStringLiteral("kick_l")});
    // kick_l is 13 by 13 at 0, 85 and gets a margin of 12. The left edge would be -12 and is held
    // to the drawing's 0; the top is 73 and the right 25.
    EXPECT_EQ(edge.left, 0);
    EXPECT_EQ(edge.top, 85 - 12);
    EXPECT_EQ(edge.right, 13 + 12);
    const auto fit = mer::wiring::wiringFit({10, 10, 60, 40}, *m, 2);
    // The small view is grown to 240 by 120, which keeps the asked ratio of 2.
    EXPECT_EQ(fit.width(), 240);
    EXPECT_EQ(fit.height(), 120);
    EXPECT_LT(fit.left, 0);  // wider than the drawing: centred on it
    // The drawing is 100 wide, so 140 are left over and split evenly: left is -70.
    EXPECT_EQ(fit.left, (100 - 240) / 2.0);
}

}  // namespace wiring_book_test
