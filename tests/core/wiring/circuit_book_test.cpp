// The circuit book: code reading, range tests, search, words with their
// English fallback, step texts and the computed drawing, on a small invented
// book.
#include "lib/core/wiring/circuit_book.h"

#include <gtest/gtest.h>

namespace circuit_book_test {

using mer::wiring::Circuit;
using mer::wiring::CircuitBook;

// The English table is complete, while the Arabic one has gaps on purpose for the fallback tests,
// so filling a gap changes the expected count of missing words. The malformed-book test edits this
// text by exact match, so the spelling and spacing of the plain and volt steps and of the first
// colour must stay as they are. The injector lists its ground pin first so that the drawing has
// something to reorder.
const char* const kBook = R"({
 "words": {
  "en": {"parts": {"temp": ["Temperature sensor", "A thermistor"], "inj": ["Injector", "Fuel valve"], "bus": ["Network pair", "Two wires"]},
         "what": {"cold": "Cold resistance"},
         "steps": {"volt": ["Measure pin {a}: expect {b}.", "Pin {a} has no feed."], "role": ["Check the {a} wire.", "Bad."],
                   "plain": ["Look.", "Nothing."]},
         "roles": {"sig": "Signal", "v12": "Battery feed", "ctl": "Control", "gnd": "Ground"},
         "safety": {"meter": "Check the meter.", "fuel": "Fuel under pressure."},
         "units": {"ecm": "Engine computer"},
         "to": {"v12": "Battery", "v12sw": "Switched fuse", "gnd": "Body ground"},
         "draw": {"fuse_v12": "Fuse", "body_gnd": "Ground"},
         "groups": {"air": "Sensors", "fuel": "Fuel"},
         "warn": "Be careful.", "after": "Clear the codes.", "colors": "Colours show roles."},
  "ar": {"parts": {"temp": ["حساس الحرارة", "ثيرمستور"], "inj": ["البخاخ", "صمام"], "bus": ["الشبكة", "سلكين"]},
         "what": {},
         "steps": {"volt": ["قيس {a}: {b}.", "ماكو تغذية {a}."], "role": ["افحص سلك {a}.", "عاطل."], "plain": ["شوف.", "ولا شي."]},
         "roles": {"sig": "إشارة"}, "safety": {"meter": "افحص الجهاز."}, "units": {}, "to": {}, "draw": {}, "groups": {},
         "warn": "انتبه.", "after": "امسح.", "colors": "الألوان."}
 },
 "roles": {"sig": {"c": ["#112233", "#AABBCC"], "to": "ecu"}, "v12": {"c": ["#FF0000", "#00FF00"], "dash": [6, 4], "to": "fuse"},
           "ctl": {"c": ["#000001", "#000002"], "to": "ecu"}, "gnd": {"c": ["#000000", "#FFFFFF"], "to": "gnd"}},
 "parts": [
  {"key": "temp", "group": "air", "tag": "NTC", "symbol": "therm", "unit": "ecm", "codes": ["P0115-P0119"],
   "pins": [{"n": "1", "role": "sig"}, {"n": "2", "role": "gnd"}],
   "readings": [{"value": "2 kΩ", "what": "cold"}],
   "steps": [["volt", "1", "5 V"], ["role", "@sig"], ["plain"]], "safety": ["meter"]},
  {"key": "inj", "group": "fuel", "tag": "INJ", "symbol": "coil", "template": "none", "unit": "ecm", "codes": ["P0201", "P00A0-P00AF"],
   "pins": [{"n": "G", "role": "gnd"}, {"n": "1", "role": "v12"}, {"n": "2", "role": "ctl"}, {"n": "3", "role": "sig"}],
   "readings": [], "steps": [], "safety": ["fuel"]},
  {"key": "bus", "group": "network", "tag": "CAN", "symbol": "net", "unit": "ecm", "codes": ["U0100"],
   "pins": [], "readings": [], "steps": [], "safety": []}
 ],
 "layouts": {}, "symbols": {"ground": [{"l": [0, 0, 10, 0]}]}, "groups": ["air", "fuel"], "always": ["meter"]
})";

// Parses the text afresh on each call, so no test sees another's book. Tests that take references
// to circuits keep the returned pointer in a local for as long as they use them.
CircuitBook::Ptr book(const char* lang = "en") { return CircuitBook::parse(QByteArray(kBook), QString::fromLatin1(lang)); }

TEST(CircuitBookCodes, PlainCodeReadsTypedCodes) {
    // Blanks and dashes are dropped and letters raised before the shape is judged. Two further
    // characters after the five of the code are cut, as in P0101-1B, but one or three make the
    // whole text no code. A first digit of 4 or a first letter X is refused too.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral(" p0-101 "), QStringLiteral("P0101")}, {QStringLiteral("P0101-1B"), QStringLiteral("P0101")},
        {QStringLiteral("u0100"), QStringLiteral("U0100")},    {QStringLiteral("P4101"), std::nullopt},
        {QStringLiteral("P01011"), std::nullopt},              {QStringLiteral("P0101 1B 2"), std::nullopt},
        {QString(), std::nullopt},                             {QStringLiteral("X0101"), std::nullopt},
    };
    for (const auto& [typed, plain] : cases) EXPECT_EQ(CircuitBook::plainCode(typed), plain) << typed.toStdString();
}

TEST(CircuitBookCodes, WithinTestsSinglesAndRanges) {
    // Both ends belong to the range.
    for (const char* c : {"P0101", "P0100", "P0110"}) EXPECT_TRUE(CircuitBook::within(QString::fromLatin1(c), QStringLiteral("P0100-P0110")));
    EXPECT_FALSE(CircuitBook::within(QStringLiteral("P0111"), QStringLiteral("P0100-P0110")));
    // Read as hexadecimal, 00A1 lies between 0000 and 0999, yet a range whose ends have only
    // decimal digits must not take in a code with a letter. The next line shows that a range with
    // letters in its ends does.
    EXPECT_FALSE(CircuitBook::within(QStringLiteral("P00A1"), QStringLiteral("P0000-P0999")));
    EXPECT_TRUE(CircuitBook::within(QStringLiteral("P00A1"), QStringLiteral("P00A0-P00AF")));
    EXPECT_TRUE(CircuitBook::within(QStringLiteral("P0101"), QStringLiteral("P0101")));
    // Case is compared as it stands, so a typed code has to go through plainCode before it is
    // tested here.
    EXPECT_FALSE(CircuitBook::within(QStringLiteral("P0101"), QStringLiteral("p0101")));
}

TEST(CircuitBookLookups, ForCodeFindAndIndex) {
    const auto b = book();
    // Text that is no code gives an empty list, not a failure.
    EXPECT_TRUE(b->forCode(QStringLiteral("nonsense")).empty());
    // The size is asserted first because taking element 0 of an empty list is undefined. The code
    // matches through the range P0115-P0119, and P00A3 below through the second entry of the
    // injector's codes.
    ASSERT_EQ(b->forCode(QStringLiteral("p0117")).size(), 1u);
    EXPECT_EQ(b->forCode(QStringLiteral("p0117"))[0]->key, QStringLiteral("temp"));
    EXPECT_EQ(b->forCode(QStringLiteral("P00A3"))[0]->key, QStringLiteral("inj"));
    // A code query wins over the word search; words must all be found.
    ASSERT_EQ(b->find(QStringLiteral("  p0 201 ")).size(), 1u);
    EXPECT_EQ(b->find(QStringLiteral("  p0 201 "))[0]->key, QStringLiteral("inj"));
    // A blank query finds nothing, rather than listing the whole book.
    EXPECT_TRUE(b->find(QStringLiteral("   ")).empty());
    // One word comes from the name and the other from the tag, whatever their case. In the next
    // query each word occurs somewhere in the book, but no single circuit has both.
    EXPECT_EQ(b->find(QStringLiteral("sensor ntc")).size(), 1u);
    EXPECT_TRUE(b->find(QStringLiteral("sensor fuel")).empty());
    // This circuit's group is not in the book's list of groups, and it must be found all the same.
    EXPECT_EQ(b->find(QStringLiteral("u0100"))[0]->key, QStringLiteral("bus"));
    EXPECT_EQ((*b)[QStringLiteral("inj")]->tag, QStringLiteral("INJ"));
    // An unknown key gives null, so the result has to be checked before use wherever the key is
    // not certain. The word does occur in the book, but as a template and not as a key.
    EXPECT_EQ((*b)[QStringLiteral("none")], nullptr);
}

TEST(CircuitBookWords, StepsRolesDestinationsAndColours) {
    const auto b = book();
    const Circuit& temp = *(*b)[QStringLiteral("temp")];
    // Values keep their order inside right-to-left text; roles are named.
    EXPECT_EQ(temp.steps[0].action, QStringLiteral("Measure pin \u20661\u2069: expect \u20665\u00A0V\u2069."));
    // The step's argument is @sig. The mark makes it a role, so the role's name is put in place of
    // the bare key.
    EXPECT_EQ(temp.steps[1].action, QStringLiteral("Check the Signal wire."));
    EXPECT_EQ(temp.safety, QStringList{QStringLiteral("Check the meter.")});
    EXPECT_EQ(b->always(), QStringList{QStringLiteral("Check the meter.")});
    // The pin names no destination of its own and takes the one of its role.
    EXPECT_EQ(temp.pins[0].to, QStringLiteral("ecu"));
    // A pin that goes to the ecu is described by the circuit's own unit, here ecm, and not by a
    // word from the destination table.
    EXPECT_EQ(b->goes(temp, temp.pins[0]), QStringLiteral("Engine computer"));
    const Circuit& inj = *(*b)[QStringLiteral("inj")];
    EXPECT_EQ(b->goes(inj, inj.pins[1]), QStringLiteral("Battery"));
    // For a fuse the pin's role decides the words: v12 gives the battery, as above, and this pin
    // with another role gives the v12sw entry. The pin is built by hand because no circuit in the
    // book has that pairing.
    EXPECT_EQ(b->goes(inj, mer::wiring::CircuitPin{.n = "9", .role = "ctl", .to = "fuse"}), QStringLiteral("Switched fuse"));
    // The first colour of a pair is for light backgrounds and the second for dark ones. Full
    // opacity is put in front, so #FF0000 becomes 0xFFFF0000.
    EXPECT_EQ(b->roles().at(QStringLiteral("v12")).onLight, 0xFFFF0000u);
    EXPECT_EQ(b->roles().at(QStringLiteral("v12")).dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(b->roles().at(QStringLiteral("sig")).onDark, 0xFFAABBCCu);
    EXPECT_EQ(b->missingWords(), 0);
}

TEST(CircuitBookWords, MissingEntriesFallBackToEnglishNotNull) {
    const auto ar = book("ar");
    EXPECT_EQ(ar->language(), QStringLiteral("ar"));
    const Circuit& temp = *(*ar)[QStringLiteral("temp")];
    EXPECT_EQ(temp.name, QStringLiteral("حساس الحرارة"));
    EXPECT_EQ(temp.readings[0].what, QStringLiteral("Cold resistance"));
    EXPECT_EQ(ar->role(QStringLiteral("v12")), QStringLiteral("Battery feed"));
    // A key that neither language has comes back unchanged, so there is still something to show.
    EXPECT_EQ(ar->word("units", QStringLiteral("nothing")), QStringLiteral("nothing"));
    // hasWord looks only at the book's own language, so it says no here although role has just
    // given the English name.
    EXPECT_FALSE(ar->hasWord("roles", QStringLiteral("v12")));
    // Only gaps in the circuits' own texts are counted. The Arabic table also lacks three role
    // names and the unit, and these do not raise the number.
    EXPECT_EQ(ar->missingWords(), 2);  // the reading's words and the injector's fuel note
    for (const Circuit& c : ar->circuits()) {
        EXPECT_NE(c.name, QStringLiteral("null"));
        for (const auto& r : c.readings) EXPECT_NE(r.what, QStringLiteral("null"));
    }
    // A language without a table reads the English one.
    EXPECT_EQ(book("fr")->language(), QStringLiteral("en"));
}

// The first text is valid JSON with the wrong outermost kind, and the second is not JSON at all.
// The others each break one place in a private copy of the book. Had a replacement found nothing
// to change, the book would still parse and the check would fail, so a change in the book's
// spelling does not go unnoticed.
TEST(CircuitBookParse, MalformedBooksFail) {
    EXPECT_ANY_THROW(CircuitBook::parse("[]", QStringLiteral("en")));
    EXPECT_ANY_THROW(CircuitBook::parse("{nope", QStringLiteral("en")));
    QByteArray noStep(kBook);
    // The step now names a template that the word tables do not have.
    noStep.replace("[\"plain\"]", "[\"gone\"]");
    EXPECT_ANY_THROW(CircuitBook::parse(noStep, QStringLiteral("en")));
    QByteArray noArg(kBook);
    // The volt template needs values for both {a} and {b}, and only the first is left.
    noArg.replace("[\"volt\", \"1\", \"5 V\"]", "[\"volt\", \"1\"]");
    EXPECT_ANY_THROW(CircuitBook::parse(noArg, QStringLiteral("en")));
    QByteArray badColour(kBook);
    badColour.replace("#112233", "#GGHHII");
    EXPECT_ANY_THROW(CircuitBook::parse(badColour, QStringLiteral("en")));
}

// Each item is an array whose first element names its kind. Joining the kinds lets one comparison
// check both which items there are and their order.
QString itemKinds(const mer::wiring::CircuitDrawing& d) {
    QStringList kinds;
    for (const auto& i : d.items) kinds << QString::fromStdString(i.at(0).get<std::string>());
    return kinds.join(u',');
}

TEST(CircuitBookDrawing, ComputedRowsAndOrder) {
    const auto b = book();
    // Two pins on a three-row box: centred rows 48 and 84, height 132.
    const auto temp = b->drawing(*(*b)[QStringLiteral("temp")]);
    EXPECT_EQ(temp.height, 132);
    // The part's own box, symbol and tag come first, then the unit's box, then each wire with its
    // pin last. Later checks pick items by position, so a new item near the front shifts their
    // indexes.
    EXPECT_EQ(itemKinds(temp), QStringLiteral("box,sym,text,box,line,text,pin,line,text,ground,text,pin"));
    EXPECT_EQ(temp.items[4].at(3).get<double>(), 48);  // first wire's y
    // The items hold marked keys and not finished words; drawn turns @ecm into the unit's name, as
    // checked at the end.
    EXPECT_EQ(temp.items[3].at(5).get<std::string>(), "@ecm");
    // gnd, fuse, ecu, ecu: the fuse first, the ecu pair boxed, ground last.
    const auto inj = b->drawing(*(*b)[QStringLiteral("inj")]);
    // Each row takes 36, with 24 added to the whole, so four pins give 168. The three-row minimum
    // gives 108 + 24 = 132.
    EXPECT_EQ(inj.height, 4 * 36 + 24);
    QStringList pins;
    for (const auto& i : inj.items)
        if (i.at(0) == "pin") pins << QString::fromStdString(i.at(3).get<std::string>());
    // The book lists G first. Pins 2 and 3 share a destination and keep the order they have there.
    EXPECT_EQ(pins, (QStringList{"1", "2", "3", "G"}));
    // Four rows centred in 168 lie at 30, 66, 102 and 138. The ecu pair has the middle two, and
    // its box reaches 16 beyond each: it starts at 50 and is 68 high.
    const auto& unit = inj.items[3];
    EXPECT_EQ(unit.at(0), "box");
    EXPECT_EQ(unit.at(2).get<double>(), 66 - 16);
    EXPECT_EQ(unit.at(4).get<double>(), 102 - 66 + 32);
    bool fuseLabel = false;
    for (const auto& i : inj.items)
        if (i.at(0) == "text" && i.at(4) == "fuse_v12") fuseLabel = true;
    EXPECT_TRUE(fuseLabel);
    // No pins: the box, its symbol and its tag only.
    const auto bus = b->drawing(*(*b)[QStringLiteral("bus")]);
    EXPECT_EQ(bus.height, 132);
    EXPECT_EQ(itemKinds(bus), QStringLiteral("box,sym,text"));
    // The first character chooses the source: = is taken literally, # names a role and @ a unit.
    // Without a mark the text is a key of the drawing words, and an empty text stays empty.
    EXPECT_EQ(b->drawn(QStringLiteral("=NTC")), QStringLiteral("NTC"));
    EXPECT_EQ(b->drawn(QStringLiteral("#sig")), QStringLiteral("Signal"));
    EXPECT_EQ(b->drawn(QStringLiteral("@ecm")), QStringLiteral("Engine computer"));
    EXPECT_EQ(b->drawn(QStringLiteral("body_gnd")), QStringLiteral("Ground"));
    EXPECT_EQ(b->drawn(QString()), QString());
}

}  // namespace circuit_book_test
