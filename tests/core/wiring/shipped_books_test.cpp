// The three books as shipped: each loads in all five languages, every word
// the screens use is in each language's own table, and the wiring map builds
// for every body shape, hand of drive, diesel flag and powertrain, so the
// content can never break the readers.
#include "lib/core/base/json_read.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/procedure_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/bounded_file.h"
#include "tests/support/test_paths.h"

#include <QRegularExpression>
#include <set>

#include <gtest/gtest.h>

namespace shipped_books_test {

using namespace mer::wiring;

const QStringList kLangs = {"ar", "en", "ckb", "fr", "es"};

// Points the book loaders at the source tree's assets folder for the length of one test. The asset
// source is one process-wide setting, so it is set before and cleared after each test. Loaded
// books are kept beyond a test, which is why the test of failing loads drops them first.
class ShippedBooks : public ::testing::Test {
protected:
    void SetUp() override { setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets")))); }
    void TearDown() override { setBookAssets(nullptr); }
};

TEST_F(ShippedBooks, WiringMapsBuildForEveryKindOfCar) {
    const QStringList bodies = {"sedan", "hatchback", "wagon", "suv", "crossover", "pickup", "van", "minivan", "coupe", "unknown"};
    for (const QString& lang : kLangs) {
        const auto book = rt::waitFor(WiringBook::load(lang));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->language(), lang);
        // After a load, kept returns the same shared book, not an equal copy of it.
        EXPECT_EQ(WiringBook::kept(lang), book);
        // Grows by one for each word a table lacks and is checked once per language at the end; an
        // assertion at each lookup would repeat one gap for hundreds of maps.
        int missing = 0;
        for (const auto& [pin, label] : book->obdPins()) {
            EXPECT_GT(pin, 0);
            EXPECT_FALSE(label.isEmpty());
        }
        for (const QString& bus : book->buses()) missing += !book->hasWord("buses", bus);
        for (const char* kind : {"main", "gnd", "can", "hv", "feed"}) {
            // lineColour throws for a kind with no colour or with one it cannot read, so the bare
            // call is the whole check.
            EXPECT_NO_THROW(book->lineColour(QString::fromLatin1(kind)));
            missing += !book->hasWord("lines", QString::fromLatin1(kind));
        }
        int maps = 0;
        for (const QString& body : bodies)
            for (bool rhd : {false, true})
                for (bool diesel : {false, true})
                    for (const char* pt : {"ice", "hev", "phev", "bev"})
                        for (qint64 year : {1998, 2018}) {
                            WiringCar car;
                            car.make = QStringLiteral("any");
                            // The make and model are names invented for the test. The model has to
                            // be set all the same: a car without one has no coverage sentence, and
                            // the check of honestLine below would stop the test.
                            car.model = QStringLiteral("any-model");
                            car.body = body;
                            car.powertrain = QString::fromLatin1(pt);
                            car.yearFrom = year;
                            car.yearTo = year + 4;
                            car.diesel = diesel;
                            car.rightHand = rhd;
                            const auto map = book->forCar(car);
                            ++maps;
                            ASSERT_FALSE(map->parts.empty());
                            EXPECT_FALSE(map->systems.empty());
                            EXPECT_FALSE(map->symptoms.empty());
                            for (const auto& p : map->parts) {
                                missing += !book->hasWord("parts", p.id) + !book->hasWord("groups", p.group);
                                for (const auto& pl : p.places) {
                                    // A part's places name zones, and each shape brings its own
                                    // set. A null zone would leave the part with nowhere to be
                                    // drawn on this body.
                                    EXPECT_NE(map->zone(pl.zone), nullptr) << p.id.toStdString() << " " << pl.zone.toStdString();
                                    missing += !book->hasWord("zones", pl.zone) + !book->hasWord("how", pl.how);
                                }
                            }
                            for (const auto& s : map->systems) {
                                missing += !book->hasWord("systems", s.id);
                                // A null QString equals an empty one, so this refuses a step whose
                                // check text came out empty, which is what word gives for an
                                // unknown key.
                                for (const auto& st : s.steps) EXPECT_NE(st.check, QString()) << s.id.toStdString();
                            }
                            for (const auto& s : map->symptoms) missing += !book->hasWord("symptoms", s.id);
                            for (const auto& m : map->modules) missing += !book->hasWord("modules", m.id) + !book->hasWord("buses", m.bus);
                            for (const auto& l : map->lines) EXPECT_NO_THROW(book->lineColour(l.kind));
                            const auto line = WiringBook::honestLine(*map, QStringLiteral("Car"));
                            ASSERT_TRUE(line.has_value());
                            // A brace left in the sentence is a placeholder such as {car} that no
                            // value filled.
                            EXPECT_FALSE(line->contains(u'{')) << line->toStdString();
                            EXPECT_FALSE(map->spots().empty());
                        }
        // Ten bodies, two hands of drive, two diesel flags, four powertrains and two year spans
        // make 320 maps for each language; the count shows that no loop was cut short.
        EXPECT_EQ(maps, int(bodies.size()) * 2 * 2 * 4 * 2);
        EXPECT_EQ(missing, 0) << lang.toStdString();
    }
}

// The words the wiring screens ask the book for by name: every literal key in
// a call of `ui`, `how` or `word("table", …)` of those screens (the results
// page's `title` passes its key on to `ui`), and the checks of every socket
// pin. Each is in every language's own table, so none is ever said as its key
// or in another language.
TEST_F(ShippedBooks, EveryWordTheWiringScreensAskIsInEveryLanguage) {
    std::set<std::pair<std::string, QString>> asked;
    const QStringList files = {"lib/ui/wiring/wiring_screen.cpp",  "lib/ui/wiring/wiring_browse.cpp",   "lib/ui/wiring/wiring_rows.cpp",
                               "lib/ui/wiring/wiring_search.cpp",  "lib/ui/wiring/wiring_details.cpp",  "lib/ui/wiring/wiring_sheets.cpp",
                               "lib/ui/wiring/wiring_obd_pins.cpp", "lib/ui/wiring/fix_report_screen.cpp", "lib/ui/wiring/wiring_button.cpp",
                               "lib/ui/diagnosis/plan_texts.cpp"};
    // Matches just the name and its opening bracket, so a call nested in another's arguments is
    // found again by itself. The word boundary keeps out longer names that end the same way, such
    // as subtitle(.
    static const QRegularExpression call(QStringLiteral("\\b(ui|how|title|word)\\("));
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9_]*)\""));
    for (const QString& file : files) {
        const rt::BoundedFile read = rt::readBoundedFile(mtest::sourcePath(file), 4 << 20);
        ASSERT_EQ(read.status, rt::BoundedFile::Status::ok) << file.toStdString();
        const QString text = QString::fromUtf8(read.bytes);
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // The call's argument, up to its closing bracket.
            int depth = 1;
            // Scanning starts behind the opening bracket at depth 1 and ends one past the matching
            // closing one. In ui("two") that is from 3 to 9, so the splitting loop below, which
            // stops before end - 1, reads characters 3 to 7, the text between the brackets.
            qsizetype end = m.capturedEnd();
            while (end < text.size() && depth > 0) {
                if (text[end] == u'(') ++depth;
                if (text[end] == u')') --depth;
                ++end;
            }
            // Its arguments, split at the commas outside brackets (the
            // words a text fills in are no keys).
            QStringList args{QString()};
            int inner = 0;
            for (qsizetype i = m.capturedEnd(); i < end - 1; ++i) {
                const QChar ch = text[i];
                if (ch == u'(' || ch == u'{') ++inner;
                if (ch == u')' || ch == u'}') --inner;
                // For ui("two", {{"a", x}}) the first comma stands at depth 0 and opens a second
                // argument; the one inside the braces does not. "a" thus stays out of the first
                // argument, the one read for keys.
                if (ch == u',' && inner == 0) args << QString();
                else args.back() += ch;
            }
            // Takes every literal in the argument, so a choice such as open ? "hide" : "show"
            // yields both keys.
            const auto literals = [&](const QString& arg) {
                QStringList out;
                for (auto k = literal.globalMatch(arg); k.hasNext();) out << k.next().captured(1);
                return out;
            };
            std::string table = m.captured(1) == u"how" ? "how" : "ui";
            QStringList keys = literals(args[0]);
            if (m.captured(1) == u"word") {
                // A call of word names its table itself. When that is a variable instead of one
                // literal, the table cannot be read from the source text and the call is passed
                // over.
                if (keys.size() != 1 || args.size() < 2) continue;
                table = keys.front().toStdString();
                keys = literals(args[1]);
            }
            for (const QString& key : keys) asked.insert({table, key});
        }
    }
    for (int pin = 1; pin <= 16; ++pin)
        for (const QString& check : WiringBook::obdPinChecks(pin)) asked.insert({"checks", check});
    // One known sample from each of three tables and a minimum count guard the scan itself: if the
    // patterns stopped matching, the loop below would have next to nothing to check and would
    // pass.
    EXPECT_TRUE(asked.count({"checks", QStringLiteral("can_res")}));
    EXPECT_TRUE(asked.count({"ui", QStringLiteral("fix_sign_in")}));
    EXPECT_TRUE(asked.count({"how", QStringLiteral("usual")}));
    EXPECT_GT(asked.size(), 50u);
    for (const QString& lang : kLangs) {
        const auto book = rt::waitFor(WiringBook::load(lang));
        for (const auto& [table, key] : asked) {
            EXPECT_TRUE(book->hasWord(table.c_str(), key)) << lang.toStdString() << " " << table << " " << key.toStdString();
            EXPECT_NE(book->word(table.c_str(), key), key) << lang.toStdString() << " " << table;
        }
    }
}

TEST_F(ShippedBooks, CircuitBookIsCompleteInEveryLanguage) {
    const auto en = rt::waitFor(CircuitBook::load(QStringLiteral("en")));
    for (const QString& lang : kLangs) {
        const auto book = rt::waitFor(CircuitBook::load(lang));
        EXPECT_EQ(book->language(), lang);
        EXPECT_EQ(book->missingWords(), 0) << lang.toStdString();
        int missing = 0;
        for (const QString& g : book->groups()) missing += !book->hasWord("groups", g);
        ASSERT_FALSE(book->symbol(QStringLiteral("ground")).is_null());
        for (const Circuit& c : book->circuits()) {
            // A JSON null turned into text reads "null"; this catches a circuit whose name was
            // never written.
            EXPECT_NE(c.name, QStringLiteral("null"));
            EXPECT_TRUE(book->groups().contains(c.group)) << c.key.toStdString();
            EXPECT_FALSE(book->symbol(c.symbol).is_null()) << c.symbol.toStdString();
            EXPECT_FALSE(c.steps.empty());
            EXPECT_FALSE(c.readings.empty());
            EXPECT_FALSE(c.codes.isEmpty());
            missing += !book->hasWord("units", c.unit);
            for (const auto& pin : c.pins) {
                EXPECT_TRUE(book->roles().count(pin.role)) << pin.role.toStdString();
                missing += !book->hasWord("roles", pin.role);
                // Where the far end is a fuse, the word depends on the role: v12 asks for to/v12,
                // any other role for to/v12sw. A pin that goes to the ecu needs no word here;
                // every other end is looked up under its own key.
                if (pin.to == u"fuse")
                    missing += !book->hasWord("to", pin.role == u"v12" ? QStringLiteral("v12") : QStringLiteral("v12sw"));
                else if (pin.to != u"ecu")
                    missing += !book->hasWord("to", pin.to);
            }
            for (const auto& item : book->drawing(c).items) {
                const std::string kind = item.at(0).get<std::string>();
                if (kind == "text" || kind == "box") {
                    // A text or box carries its label as the last element. The first character
                    // picks the table: "#x" is role x, "@x" is unit x, and a bare label is a key
                    // of draw. Empty labels and those starting with "=" need no word.
                    const QString label = mer::jTextOrJson(item.back());
                    if (label.isEmpty() || label.startsWith(u'=')) continue;
                    if (label.startsWith(u'#')) missing += !book->hasWord("roles", label.mid(1));
                    else if (label.startsWith(u'@')) missing += !book->hasWord("units", label.mid(1));
                    else missing += !book->hasWord("draw", label);
                }
            }
            for (const auto& s : c.steps) EXPECT_FALSE(s.action.contains(u'{')) << s.action.toStdString();
            // Same circuits, same order, in every language.
            EXPECT_NE((*en)[c.key], nullptr);
        }
        EXPECT_EQ(missing, 0) << lang.toStdString();
        EXPECT_FALSE(book->warn().isEmpty());
        EXPECT_FALSE(book->after().isEmpty());
        EXPECT_FALSE(book->colors().isEmpty());
    }
    // The circuits and wire roles the wiring book names exist.
    const auto wiring = rt::waitFor(WiringBook::load(QStringLiteral("en")));
    WiringCar car;
    // Parts and systems depend on the powertrain, so one pass with ice and one with bev reach
    // references that a single map could leave out.
    for (const char* pt : {"ice", "bev"}) {
        car.powertrain = QString::fromLatin1(pt);
        const auto map = wiring->forCar(car.withDiesel(false));
        for (const auto& p : map->parts)
            if (p.circuit) EXPECT_NE((*en)[*p.circuit], nullptr) << p.circuit->toStdString();
        for (const auto& s : map->systems) {
            if (s.circuit) EXPECT_NE((*en)[*s.circuit], nullptr) << s.circuit->toStdString();
            for (const auto& st : s.steps) EXPECT_TRUE(en->roles().count(st.role)) << st.role.toStdString();
        }
    }
}

TEST_F(ShippedBooks, ProcedureBookIsGeneralOnlyAndCarriesItsCautions) {
    for (const QString& lang : kLangs) {
        const auto book = rt::waitFor(ProcedureBook::load(lang));
        EXPECT_EQ(book->draft, lang != u"en") << lang.toStdString();
        EXPECT_TRUE(book->entries.empty());  // no make or model entries ship
        ASSERT_FALSE(book->kinds.empty());
        for (const auto& k : book->kinds) {
            for (const QString& text : {k.name, k.shortText, k.what, k.when, k.skipped}) EXPECT_FALSE(text.isEmpty()) << k.key.toStdString();
            // With no entries in the book, a kind without general ways would have no steps to
            // show.
            EXPECT_FALSE(k.ways.isEmpty()) << k.key.toStdString();
        }
        for (const char* safety : {"srs", "epb"}) {
            const auto* k = book->kind(QString::fromLatin1(safety));
            ASSERT_NE(k, nullptr);
            EXPECT_FALSE(k->cautions.isEmpty());
        }
        for (const auto& o : book->offer(ProcedureCar{})) EXPECT_EQ(o.level, QStringLiteral("general"));
    }
    // Compares pointers: an unlisted code hands out the English book itself, not a second copy of
    // it.
    EXPECT_EQ(ProcedureBook::kept(QStringLiteral("de")), ProcedureBook::kept(QStringLiteral("en")));
    EXPECT_EQ(CircuitBook::kept(QStringLiteral("de")), CircuitBook::kept(QStringLiteral("en")));
    EXPECT_EQ(WiringBook::kept(QStringLiteral("de")), WiringBook::kept(QStringLiteral("en")));
}

TEST_F(ShippedBooks, AFailedLoadKeepsNothingAndTheNextLoadTries) {
    // Kept books outlive a test. Without this drop, a Spanish circuit book loaded by an earlier
    // test could still be kept, and the check for null below would fail.
    CircuitBook::dropKeptForTests();
    setBookAssets(std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{{QStringLiteral("circuits/circuits.json"), "{broken"}}));
    EXPECT_ANY_THROW(rt::waitFor(CircuitBook::load(QStringLiteral("es"))));
    EXPECT_EQ(CircuitBook::kept(QStringLiteral("es")), nullptr);
    // A missing asset fails too; any other language code is read as English.
    ProcedureBook::dropKeptForTests();
    setBookAssets(std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{}));
    EXPECT_ANY_THROW(rt::waitFor(ProcedureBook::load(QStringLiteral("zz"))));
    // "zz" is read as English, so the failed load is looked for under "en".
    EXPECT_EQ(ProcedureBook::kept(QStringLiteral("en")), nullptr);
    setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
    // The same language that failed above now loads: the failure itself was not remembered.
    EXPECT_NE(rt::waitFor(CircuitBook::load(QStringLiteral("es"))), nullptr);
}

}  // namespace shipped_books_test
