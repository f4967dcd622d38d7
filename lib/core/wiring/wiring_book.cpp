/*
 * Builds a map of one car's wiring from a JSON book and answers questions on it. The parsed book
 * keeps its data apart from its words; forCar hands both to MapMaker, which settles first which
 * parts the car has and where they sit, then draws systems, symptoms, computers and lines on those
 * parts. Finished maps are kept per car and serve the lookups by fault code, the word search, the
 * grouping of codes with a common cause and the layout of points on the drawing. The fixes are one
 * list shared by every book in the program.
 */
#include "lib/core/wiring/wiring_book.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>
#include <stdexcept>

namespace mer::wiring {
namespace wiring_book_detail {

// One map of loaded books for the whole program, keyed by language. As a static inside a function
// it is built on first use and lives until the program ends, which lets load hand its address to a
// task that finishes later.
std::map<QString, WiringBook::Ptr>& wiringKept() {
    static std::map<QString, WiringBook::Ptr> kept;
    return kept;
}

struct FixState {
    std::vector<WiringFix> fixes;
    // Counts the calls of setFixes. It goes into the key of every kept car map, so a map drawn
    // with an older list of fixes is not found again.
    qint64 generation = 0;
};
FixState& fixState() {
    static FixState state;
    return state;
}

// Swaps left and right for the zones that change sides with the steering wheel: "dash_l" gives
// "dash_r" and back. Every pair stands in both directions, so mirroring twice returns the first
// zone; a zone outside the table comes back as it is.
QString mirror(const QString& zone) {
    static const std::map<QString, QString> pairs = {
        {QStringLiteral("dash_l"), QStringLiteral("dash_r")},   {QStringLiteral("dash_r"), QStringLiteral("dash_l")},
        {QStringLiteral("kick_l"), QStringLiteral("kick_r")},   {QStringLiteral("kick_r"), QStringLiteral("kick_l")},
        {QStringLiteral("seat_fl"), QStringLiteral("seat_fr")}, {QStringLiteral("seat_fr"), QStringLiteral("seat_fl")},
        {QStringLiteral("door_fl"), QStringLiteral("door_fr")}, {QStringLiteral("door_fr"), QStringLiteral("door_fl")},
    };
    const auto it = pairs.find(zone);
    return it == pairs.end() ? zone : it->second;
}

// Text for the cache key in forCar, where an absent make, model or body still has to fill its slot
// between the separators.
QString printed(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

bool listHas(const rt::Json& v, const QString& value) {
    if (!v.is_array()) return false;
    for (const rt::Json& e : v)
        if (jTextOrJson(e) == value) return true;
    return false;
}

// A place as the book writes it, before resolve: the zone may still be a reference such as
// "@main_fuse", and it is not yet mirrored for a right-hand car.
struct Raw {
    QString zone;
    QString how;
};

// Reads a list of [zone, how] pairs. An empty list is allowed and leaves the part without a place,
// so it will not reach the map; a malformed pair throws and ends the building of the whole map.
std::vector<Raw> rawPlaces(const rt::Json& list) {
    if (!list.is_array()) throw std::runtime_error("type error: places");
    std::vector<Raw> out;
    for (const rt::Json& p : list) {
        if (!p.is_array() || p.size() < 2) throw std::runtime_error("type error: place");
        out.push_back({jTextOrJson(p.at(0)), jTextOrJson(p.at(1))});
    }
    return out;
}

// The filters of a rule, each of which must hold.
bool matches(const rt::Json& rule, const WiringCar& car, const QString& shape, const std::optional<QString>& school) {
    if (rule.contains("school")) {
        const rt::Json& s = rule.at("school");
        // A rule tied to a school needs a car whose make has one; a car without a make, or with a
        // make the book does not list, fails here.
        if (!school || jText(s) != *school) return false;
    }
    // A filter the rule lacks lets every car through. A filter it has needs a value to compare, so
    // a rule with "models" never fits a car whose model is unknown, and a filter that is not a
    // list fits no car.
    const auto has = [&](const char* key, const std::optional<QString>& value) {
        if (!rule.contains(key)) return true;
        return value && listHas(rule.at(key), *value);
    };
    if (!has("makes", car.make) || !has("models", car.model) || !has("pt", car.powertrain) || !has("shape", shape)) return false;
    if (rule.contains("diesel")) {
        if (jBool(rule.at("diesel")) != car.diesel) return false;
    }
    if (rule.contains("years")) {
        const rt::Json& y = rule.at("years");
        if (y.is_array()) {
            if (y.size() < 2) return false;
            const auto from = jExactInt(y.at(0));
            const auto to = jExactInt(y.at(1));
            // The two spans need only overlap, ends included. With years [2005, 2010] a car of
            // 2010 to 2014 fits, since 2010 is not below 2010, while one of 2011 to 2014 fails the
            // next test. A bound that is not an integer is open on that side.
            if (from && car.yearTo < *from) return false;
            if (to && *to < car.yearFrom) return false;
        }
    }
    return true;
}

// True only when the entry has a list "pt" that leaves this powertrain out. Without the list, or
// with something else in its place, the entry holds for all powertrains; the "pt" of a rule is
// stricter, as there a value that is no list fits nothing.
bool ptSkips(const rt::Json& entry, const QString& powertrain) {
    const auto it = entry.find("pt");
    return it != entry.end() && it->is_array() && !listHas(*it, powertrain);
}

// Looks up the [name, what] pair of a key in the book's language and then in English. Unlike word,
// it throws when both lack the key, so a part, system, symptom or module that gets as far as being
// named must have words in one of them. A malformed entry in the first language throws too and
// does not fall back to English.
std::pair<QString, QString> nameWhat(const rt::Json& words, const rt::Json& english, const char* table, const QString& key) {
    const std::string k = key.toStdString();
    for (const rt::Json* w : {&words, &english}) {
        const auto t = w->find(table);
        if (t == w->end() || !t->is_object()) continue;
        const auto e = t->find(k);
        if (e == t->end()) continue;
        if (!e->is_array() || e->size() < 2) throw std::runtime_error("type error: words " + std::string(table) + " " + k);
        return {jTextOrJson(e->at(0)), jTextOrJson(e->at(1))};
    }
    throw std::runtime_error("type error: no words " + std::string(table) + " " + k);
}

// Groups for symptoms that carry none of their own in the book; faultGroup asks this table second.
// An id listed under two groups would keep the last one added.
const std::map<QString, QString>& groupTable() {
    static const std::map<QString, QString> table = [] {
        std::map<QString, QString> t;
        const auto add = [&](const char* group, std::initializer_list<const char*> ids) {
            for (const char* id : ids) t[QString::fromLatin1(id)] = QString::fromLatin1(group);
        };
        add("power", {"no_crank", "battery_dies", "battery_light", "dim_flicker", "radio_resets", "start_stop", "jump_start", "fuse_blows",
                      "burning_smell"});
        add("security", {"key_not_found"});
        add("engine", {"cranks_no_start", "stalls", "misfire", "overheat_fan", "fan_always", "glow_light", "fuel_gauge"});
        add("drive", {"gear_light"});
        add("comfort", {"ac_warm", "blower_dead", "seat_heat_dead"});
        add("lights", {"headlight_out", "brake_light_out", "blinker_fast", "fog_out", "reverse_out", "dome_light"});
        add("body", {"horn_dead", "wiper_dead", "window_dead", "locks_dead", "mirror_dead", "sunroof_stuck", "trunk_stuck", "camera_dead",
                     "park_beeps", "socket_dead", "after_rain"});
        add("network", {"many_lights", "obd_no_talk", "gauges_dead"});
        add("safety", {"abs_light", "airbag_light", "steering_heavy", "tpms_light"});
        add("hv", {"no_ready", "wont_charge"});
        return t;
    }();
    return table;
}

// Folds the query with the same plainFold as the stored texts, since the words are compared by
// plain containment. A blank query gives an empty list, which find must catch.
QStringList splitWords(const QString& text) {
    return plainFold(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Words may stand in any order and may be parts of longer words. With no words at all it is true
// for every text.
bool wiringHoldsAll(const QString& folded, const QStringList& words) {
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return folded.contains(w); });
}

// The records whose folded name holds every word, then those whose name
// with its other words does. `kept`: the folded texts of these records,
// when they still match them.
template <typename T>
std::vector<T> pick(const std::vector<T>& records, const QStringList& words, const std::function<QString(const T&)>& name,
                    const std::function<QString(const T&)>& extra, const WiringMap::SearchTexts* kept) {
    // Only the counts are compared, so this notices added or removed records but not changed
    // wording. On a mismatch the texts are folded afresh from the records, which is slower but
    // gives current results.
    if (kept && (kept->names.size() != records.size() || kept->wholes.size() != records.size())) kept = nullptr;
    // Pointers into records, so that each match is copied just once, at the end. Within both lists
    // the order of the records is kept.
    std::vector<const T*> first, second;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const T& r = records[i];
        if (kept) {
            if (wiringHoldsAll(kept->names[i], words))
                first.push_back(&r);
            else if (wiringHoldsAll(kept->wholes[i], words))
                second.push_back(&r);
            continue;
        }
        const QString n = plainFold(name(r));
        if (wiringHoldsAll(n, words))
            first.push_back(&r);
        else if (wiringHoldsAll(n + u' ' + plainFold(extra(r)), words))
            second.push_back(&r);
    }
    std::vector<T> out;
    out.reserve(first.size() + second.size());
    for (const T* r : first) out.push_back(*r);
    for (const T* r : second) out.push_back(*r);
    return out;
}

// Prepares the texts that pick would otherwise fold at each search. Entry i of both lists belongs
// to record i, and the whole text is joined just as pick joins it, so a search finds the same
// records with or without the kept texts.
template <typename T>
WiringMap::SearchTexts foldAll(const std::vector<T>& records, const std::function<QString(const T&)>& name, const std::function<QString(const T&)>& extra) {
    WiringMap::SearchTexts texts;
    texts.names.reserve(records.size());
    texts.wholes.reserve(records.size());
    for (const T& r : records) {
        QString n = plainFold(name(r));
        texts.wholes.push_back(n + u' ' + plainFold(extra(r)));
        texts.names.push_back(std::move(n));
    }
    return texts;
}

}  // namespace wiring_book_detail

using namespace wiring_book_detail;

// ---- records

WiringCar WiringCar::of(const CatalogBundle& catalog, const Variant& variant, bool rightHand, qint64 currentYear) {
    WiringCar car;
    if (const CarModel* m = catalog.model(variant.modelId)) {
        car.make = m->makeId;
        car.body = m->bodyStyle;
    }
    car.model = variant.modelId;
    car.powertrain = variant.powertrain.isEmpty() ? QStringLiteral("ice") : variant.powertrain;
    // A missing first year falls back to the last one, then to 2015. A variant with only the last
    // year 2012 spans 2012 to 2012; one with no years, asked in 2024, spans 2015 to 2024.
    car.yearFrom = variant.yearFrom ? *variant.yearFrom : variant.yearTo ? *variant.yearTo : 2015;
    car.yearTo = variant.yearTo ? *variant.yearTo : currentYear;
    // The fuel is read from the English trim name, whatever the language of the book, as a whole
    // word in any letter case. withDiesel lets a caller set it otherwise.
    static const QRegularExpression diesel(QStringLiteral("\\bdiesel\\b"), QRegularExpression::CaseInsensitiveOption);
    car.diesel = diesel.match(variant.trim.of(QStringLiteral("en"))).hasMatch();
    car.rightHand = rightHand;
    return car;
}

WiringCar WiringCar::withDiesel(bool value) const {
    WiringCar c = *this;
    c.diesel = value;
    return c;
}

// True when at least one place is marked "known", the mark applyFixes gives to a part moved by a
// fix; the book's own places may carry it as well.
bool WiringPart::known() const {
    return std::any_of(places.begin(), places.end(), [](const WiringPlace& p) { return p.how == u"known"; });
}

// Several steps may test the same part, so each id is taken once, in the order of its first step.
std::vector<WiringPart> WiringSystem::parts() const {
    std::vector<WiringPart> out;
    for (const WiringStep& s : steps)
        if (std::none_of(out.begin(), out.end(), [&](const WiringPart& p) { return p.id == s.part.id; })) out.push_back(s.part);
    return out;
}

// Expects a code already put through CircuitBook::plainCode, as forCode does. Each entry of codes
// is matched with CircuitBook::within and not by equality, in contrast to the codes of a module in
// silent.
bool WiringSystem::covers(const QString& plainCode) const {
    return std::any_of(codes.begin(), codes.end(), [&](const QString& p) { return CircuitBook::within(plainCode, p); });
}

// Builds a text of the form kind:middle:codes. Main fuse alone behind two codes gives
// "part:main_fuse:P0100,P0200". The kind "buses" has neither a bus nor parts, so its middle is
// empty, as in "buses::U0100,U0121".
QString WiringShared::toString() const {
    QString middle;
    if (bus) {
        middle = *bus;
    } else {
        QStringList ids;
        for (const WiringPart& p : parts) ids << p.id;
        middle = ids.join(u'+');
    }
    return kind + u':' + middle + u':' + codes.join(u',');
}

// Model and part are required, and without either there is no fix. A missing zone is accepted and
// has a meaning of its own: applyFixes reads it as the car not having the part.
std::optional<WiringFix> WiringFix::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> model = value["model"].text();
    std::optional<QString> part = value["part"].text();
    if (!model || !part) return std::nullopt;
    WiringFix fix{.model = std::move(*model), .part = std::move(*part), .yearFrom = {}, .yearTo = {}, .zone = {}};
    // The first and last year as integers; a missing one, or one of another kind, is open.
    const JsonView years = value["years"];
    fix.yearFrom = years.at(0).exactInt();
    fix.yearTo = years.at(1).exactInt();
    if (auto zone = value["zone"].text()) fix.zone = std::move(*zone);
    return fix;
}

// A fix holds for one model exactly, so a car of unknown model gets none. The years need only
// overlap those of the car, and an open end does not limit.
bool WiringFix::fits(const WiringCar& car) const {
    if (!car.model || *car.model != model) return false;
    if (yearFrom && *yearFrom > car.yearTo) return false;
    if (yearTo && *yearTo < car.yearFrom) return false;
    return true;
}

// ---- the book

WiringBook::Ptr WiringBook::parse(const QByteArray& text, const QString& lang) {
    auto book = std::make_shared<WiringBook>();
    book->data_ = parseBookFor(text, lang);
    // Everything read later goes by key, so a root of another kind is refused here, before the
    // words are taken from it.
    if (!book->data_.is_object()) throw std::runtime_error("type error: the wiring book is not an object");
    BookWords words = takeWords(book->data_, lang);
    book->words_ = std::move(words.own);
    book->english_ = std::move(words.english);
    book->language_ = std::move(words.language);
    return book;
}

rt::Task<WiringBook::Ptr> WiringBook::load(QString lang) { return loadKeptBook(&wiringKept(), std::move(lang), QStringLiteral("wiring/wiring.json")); }

WiringBook::Ptr WiringBook::kept(const QString& lang) { return keptBook(wiringKept(), lang); }

// Empties the shared map only; a book that someone still holds through its pointer lives on.
void WiringBook::dropKeptForTests() { wiringKept().clear(); }

// Fills holders such as {n} or {parts} in a text of the table "ui". A holder without a fill stays
// in the text as written, and a key unknown in both languages gives an empty text.
QString WiringBook::ui(const QString& key, const std::map<QString, QString>& fills) const {
    QString text = word("ui", key);
    static const QRegularExpression holder(QStringLiteral("\\{(\\w+)\\}"));
    QString out;
    qsizetype at = 0;
    // The holders are sought in the original text while the result grows apart from it, so braces
    // inside a filled-in value, say a car's name, are not taken for holders. at marks the end of
    // the last holder, and what follows the final one is added after the loop.
    for (auto it = holder.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const auto fill = fills.find(m.captured(1));
        out += fill == fills.end() ? m.captured(0) : fill->second;
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

// A word the book's language lacks is said in English; one English lacks
// too is said as nothing rather than as its key.
QString WiringBook::word(const char* table, const QString& key) const {
    const std::string k = key.toStdString();
    for (const rt::Json* w : {&words_, &english_}) {
        const auto t = w->find(table);
        if (t == w->end() || !t->is_object()) continue;
        const auto e = t->find(k);
        if (e != t->end()) return jTextOrJson(*e);
    }
    return {};
}

// Follows the standard layout of the OBD-II socket: pin 16 is battery supply, 4 and 5 are grounds,
// 6 and 14 are the two CAN lines. Other pins have no checks.
QStringList WiringBook::obdPinChecks(int pin) {
    if (pin == 16 || pin == 4 || pin == 5) return {QStringLiteral("obd_power")};
    if (pin == 6 || pin == 14) return {QStringLiteral("can_res"), QStringLiteral("can_volt")};
    return {};
}

// Asks the book's own language only, so it can be false for a key that word still answers in
// English.
bool WiringBook::hasWord(const char* table, const QString& key) const {
    const auto t = words_.find(table);
    return t != words_.end() && t->is_object() && t->contains(key.toStdString());
}

// The name a zone has in a right-hand car, from the book's own language only. Nothing is the
// signal for zoneName to use the ordinary name from "zones", which may then come from English.
std::optional<QString> WiringBook::wordOrNull(const QString& zone) const {
    const auto t = words_.find("zones_rhd");
    if (t == words_.end() || !t->is_object()) return std::nullopt;
    const auto e = t->find(zone.toStdString());
    if (e == t->end()) return std::nullopt;
    return jTextOrJson(*e);
}

// Entries under "buses" are [name, what]. A bus without words in the book's language shows its id,
// while busWhat gives an empty text for it; neither looks in English.
QString WiringBook::busName(const QString& id) const {
    const auto t = words_.find("buses");
    if (t != words_.end() && t->is_object()) {
        const auto e = t->find(id.toStdString());
        if (e != t->end() && e->is_array() && !e->empty()) return jTextOrJson(e->at(0));
    }
    return id;
}

QString WiringBook::busWhat(const QString& id) const {
    const auto t = words_.find("buses");
    if (t != words_.end() && t->is_object()) {
        const auto e = t->find(id.toStdString());
        if (e != t->end() && e->is_array() && e->size() > 1) return jTextOrJson(e->at(1));
    }
    return {};
}

QStringList WiringBook::buses() const { return asTextList(need(data_, "buses")); }

std::vector<std::pair<int, QString>> WiringBook::obdPins() const {
    std::vector<std::pair<int, QString>> out;
    const rt::Json& obd = need(data_, "obd");
    if (!obd.is_array()) throw std::runtime_error("type error: obd");
    for (const rt::Json& pair : obd) {
        // A pin number beyond the range of an int is no pin number.
        const std::optional<int> pin = pair.is_array() && pair.size() >= 2 ? jIntAs<int>(pair.at(0), RealAs::truncated) : std::nullopt;
        if (!pin) throw std::runtime_error("type error: obd pin");
        out.emplace_back(*pin, word("pins", jTextOrJson(pair.at(1))));
    }
    return out;
}

void WiringBook::setFixes(std::vector<WiringFix> fixes) {
    // Replaces the list for every book at once. A reference got earlier from fixes() sees the new
    // contents, so nobody should walk that list while it is being set.
    fixState().fixes = std::move(fixes);
    ++fixState().generation;
}

const std::vector<WiringFix>& WiringBook::fixes() { return fixState().fixes; }
qint64 WiringBook::fixGeneration() { return fixState().generation; }

std::shared_ptr<const WiringMap> WiringBook::forCar(const WiringCar& car) const {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // All that build reads about the car has to be in this key, along with the generation of the
    // fixes. A new field of WiringCar that changes the map must be added here, or two different
    // cars would share one map.
    const QString key = QStringList{printed(car.make),
                                    printed(car.model),
                                    printed(car.body),
                                    car.powertrain,
                                    QString::number(car.yearFrom),
                                    QString::number(car.yearTo),
                                    flag(car.diesel),
                                    flag(car.rightHand),
                                    QString::number(fixGeneration())}
                            .join(u'|');
    const auto it = maps_.find(key);
    if (it != maps_.end()) return it->second;
    // At most twelve maps are kept: when a thirteenth is asked for, all twelve are dropped.
    // Callers that hold one of them keep it through their shared pointer.
    if (maps_.size() > 11) maps_.clear();
    // Built before anything is stored, so a throw from a malformed book leaves no empty entry
    // behind and the next call tries again.
    auto map = build(car);
    maps_[key] = map;
    return map;
}

namespace wiring_book_detail {

// One car's map in the making, step by step: the parts that fit the car and
// their places (from the book, its rules and the community's fixes), then
// the systems, symptoms, zones, computers and lines drawn on those parts.
class MapMaker {
public:
    // Holds references only, so the book, its data and the car must outlive the maker. One maker
    // draws one map: the lists it gathers are never reset, so make is to be called once.
    MapMaker(const WiringBook& book, const rt::Json& data, const rt::Json& words, const rt::Json& english, const WiringCar& car)
        : book_(book), data_(data), words_(words), english_(english), car_(car) {}

    // The order matters. The rules need shape and school, fixes come after rules so that they win,
    // and places are resolved only when nothing moves any more, because resolve remembers its
    // answers. Systems, modules and lines look up parts on the map, symptoms look up systems, and
    // both systems and symptoms use the diesel's words.
    std::shared_ptr<const WiringMap> make() {
        chooseShape();
        takeCandidates();
        applyRules();
        applyFixes();
        for (const QString& k : candidates_) resolve(k, 0);
        readWatchAndSources();
        map_ = std::make_shared<WiringMap>();
        // A plain pointer that does not keep the book alive. Whoever holds the map must hold the
        // book too for as long as names are asked for or a search runs.
        map_->book = &book_;
        addParts();
        if (car_.model) addHonest();
        readDiesel();
        addSystems();
        addSymptoms();
        addZones();
        addModules();
        addLines();
        map_->width = needReal(need(data_, "width"));
        map_->height = needReal(need(data_, "height"));
        map_->draw = need(*shape_, "draw");
        // Goes by the car's last year: one of 2003 to 2005 counts as old, one of 2003 to 2006 does
        // not.
        map_->netOld = car_.yearTo < 2006;
        map_->rightHand = car_.rightHand;
        // Needs book and rightHand set above, since the texts of parts and modules contain zone
        // names, and those depend on both. keepSpots needs the parts and zones complete.
        map_->keepSearchTexts();
        map_->keepSpots();
        return map_;
    }

private:
    bool isCandidate(const QString& k) const { return std::find(candidates_.begin(), candidates_.end(), k) != candidates_.end(); }
    QString placed(const QString& zone) const { return car_.rightHand ? mirror(zone) : zone; }

    // The car's body shape and the make's school of wiring.
    void chooseShape() {
        // An unknown body, or one the book does not list, keeps the default shape "sedan"; an
        // unknown make leaves the car without a school. shape_ points into the book's data and is
        // read again for the zones and the drawing.
        const rt::Json& bodies = need(data_, "bodies");
        const rt::Json& schools = need(data_, "schools");
        if (car_.body && bodies.contains(car_.body->toStdString())) shapeName_ = jTextOrJson(bodies.at(car_.body->toStdString()));
        if (car_.make && schools.contains(car_.make->toStdString())) school_ = jTextOrJson(schools.at(car_.make->toStdString()));
        shape_ = &need(need(data_, "shapes"), shapeName_.toStdString().c_str());
    }

    // The parts the car may have, and their places as the book gives them.
    void takeCandidates() {
        for (const rt::Json& p : need(data_, "parts")) {
            if (ptSkips(p, car_.powertrain)) continue;
            const std::optional<QString> only = jText(p, "only");
            if (only == u"diesel" && !car_.diesel) continue;
            if (only == u"petrol" && car_.diesel) continue;
            const auto from = p.find("from");
            if (from != p.end() && jExactInt(*from) > car_.yearTo) continue;  // an absent year is no later
            const QString key = jTextOrJson(need(p, "key"));
            candidates_.push_back(key);
            // A key listed twice, say for two spans of years, keeps the places of the last entry
            // that fits.
            raw_[key] = rawPlaces(need(p, "at"));
        }
    }

    // The rules that fit the car move parts; a rule for models marks them.
    void applyRules() {
        // All matching is done before any part is moved, and the list is kept because
        // readWatchAndSources goes over the same rules again.
        for (const rt::Json& r : need(data_, "rules"))
            if (r.is_object() && matches(r, car_, shapeName_, school_)) applying_.push_back(&r);
        for (const rt::Json* r : applying_) {
            const rt::Json& set = need(*r, "set");
            if (!set.is_object()) throw std::runtime_error("type error: set");
            for (auto it = set.begin(); it != set.end(); ++it) {
                const QString k = QString::fromStdString(it.key());
                // A rule can only move parts the car already has; it cannot bring in one that
                // takeCandidates left out.
                if (!isCandidate(k)) continue;
                // The new places replace the old ones whole, so for a part set by several rules
                // the last in the book's order decides.
                raw_[k] = rawPlaces(*it);
                if (r->contains("models"))
                    mark_[k] = QStringLiteral("model");
                else
                    mark_.erase(k);
            }
        }
    }

    // The community's fixes that fit the car: a part moved to its known zone
    // (the parts placed at it keep its former place), or gone.
    void applyFixes() {
        for (const WiringFix& fix : WiringBook::fixes()) {
            // Checked for each fix anew, because a fix earlier in the list may have removed the
            // part. Once gone, a part is not brought back by a later fix.
            if (!isCandidate(fix.part) || !fix.fits(car_)) continue;
            const std::vector<Raw>& own = raw_[fix.part];
            if (!own.empty()) {
                // Example: the fuse box sits in zone A and a relay is placed at "@" plus its key.
                // When a fix moves the box to B, the relay's reference is first rewritten to A, so
                // it stays where it was. Only the first former place counts, and it may itself be
                // a reference, which resolve follows later.
                const QString former = own.front().zone;
                const QString ref = u'@' + fix.part;
                for (const QString& other : candidates_) {
                    if (other == fix.part) continue;
                    for (Raw& place : raw_[other])
                        if (place.zone == ref) place.zone = former;
                }
            }
            if (!fix.zone) {
                raw_[fix.part].clear();
                mark_.erase(fix.part);
                absent_ << fix.part;
                // Out of the candidates, the part gets no place and does not reach the map.
                // Systems that need it, steps that test it and lines that run through it then drop
                // out by themselves.
                candidates_.erase(std::find(candidates_.begin(), candidates_.end(), fix.part));
            } else {
                // The fix replaces all places by one. Its zone still passes through resolve, so it
                // is mirrored for a right-hand car just like a zone from the book.
                raw_[fix.part] = {Raw{*fix.zone, QStringLiteral("known")}};
                mark_[fix.part] = QStringLiteral("fix");
            }
        }
    }

    // The places of a part, a place "@other" being where the other part is
    // (followed four deep at most), mirrored for a right-hand car.
    std::vector<WiringPlace> resolve(const QString& key, int depth) {
        // Each part is worked out once. The answer is stored for good, so raw_ must not change
        // after the first call.
        const auto done = resolved_.find(key);
        if (done != resolved_.end()) return done->second;
        std::vector<WiringPlace> out;
        const auto add = [&](const QString& zone, const QString& how) {
            // Two places may end in the same zone, for instance a plain one and a reference. The
            // zone is kept once, with the how of the first.
            if (std::none_of(out.begin(), out.end(), [&](const WiringPlace& p) { return p.zone == zone; })) out.push_back({zone, how});
        };
        for (const Raw& place : raw_[key]) {
            if (place.zone.startsWith(u'@')) {
                const QString ref = place.zone.mid(1);
                // The depth also ends circles. If two parts are each placed at the other, the
                // fifth nested call adds nothing, both come out without a place, and addParts
                // leaves them off the map.
                if (!isCandidate(ref) || raw_[ref].empty() || depth >= 4) continue;
                const std::vector<WiringPlace> r = resolve(ref, depth + 1);
                if (r.empty()) continue;
                // The referred zone has already been mirrored by the inner call; sending it
                // through placed again would turn it back to the wrong side. Only the first place
                // of the other part is taken, with the how of this one.
                add(r.front().zone, place.how);
            } else {
                add(placed(place.zone), place.how);
            }
        }
        resolved_[key] = out;
        return out;
    }

    // Watch list and sources of the applying rules.
    void readWatchAndSources() {
        for (const rt::Json* r : applying_) {
            if (r->contains("watch"))
                for (const QString& k : asTextList(r->at("watch"))) watch_.insert(k);
            if (r->contains("sources") && r->at("sources").is_object()) {
                const rt::Json& s = r->at("sources");
                for (auto it = s.begin(); it != s.end(); ++it) {
                    // The key "watch" holds a list that applies to all watched parts together.
                    // Every other key is a part's id with a single source, where a later rule
                    // replaces an earlier one.
                    if (it.key() == "watch")
                        watchSources_ << asTextList(*it);
                    else
                        sources_[QString::fromStdString(it.key())] = jTextOrJson(*it);
                }
            }
        }
    }

    // The placed parts, in the book's order.
    void addParts() {
        for (const rt::Json& p : need(data_, "parts")) {
            const QString key = jTextOrJson(need(p, "key"));
            const auto r = resolved_.find(key);
            // A part can be a candidate and still have no place, after an empty list, a reference
            // to a part the car lacks or a circle of references.
            if (r == resolved_.end() || r->second.empty() || !isCandidate(key)) continue;
            WiringPart part;
            part.id = key;
            part.group = jTextOrJson(need(p, "group"));
            std::tie(part.name, part.what) = nameWhat(words_, english_, "parts", key);
            if (auto circuit = jText(p, "circuit")) part.circuit = std::move(*circuit);
            part.places = r->second;
            part.watch = watch_.count(key) > 0;
            if (part.watch) part.watchSources = watchSources_;
            if (sources_.count(key)) part.source = sources_[key];
            part.fixed = mark_.count(key) && mark_[key] == u"fix";
            map_->parts.push_back(std::move(part));
        }
    }

    // For a known model: which parts are placed for it and which it lacks.
    void addHonest() {
        WiringHonest h;
        for (const WiringPart& p : map_->parts)
            if (mark_.count(p.id)) h.known << p.id;
        // Goes by the book's order and not by that of the fixes, and lists a part once even when
        // it has several entries in the book.
        for (const rt::Json& p : need(data_, "parts")) {
            const QString key = jTextOrJson(need(p, "key"));
            if (absent_.contains(key) && !h.absent.contains(key)) h.absent << key;
        }
        // True when nothing on the map was placed or removed for this very model; honestLine then
        // describes the map as a general one for the shape and school.
        h.general = h.known.isEmpty() && h.absent.isEmpty();
        h.shape = shapeName_;
        h.school = school_;
        map_->honest = h;
    }

    // A diesel's own words and the checks it skips.
    void readDiesel() {
        if (car_.diesel && data_.contains("diesel")) diesel_ = &data_.at("diesel");
        if (diesel_->contains("skip")) skip_ = asTextList(diesel_->at("skip"));
    }
    // Swaps a key for the one whose words suit a diesel. Only the words change: the system or
    // symptom keeps its own id. For other cars diesel_ is an empty object, so the key comes back
    // as it is.
    QString substitute(const char* table, const QString& key) const {
        const auto t = diesel_->find(table);
        if (t != diesel_->end() && t->is_object() && t->contains(key.toStdString())) return jTextOrJson(t->at(key.toStdString()));
        return key;
    }
    // An empty list is fulfilled, so a system with no needs is offered to every car.
    bool hasAll(const QStringList& parts) const {
        return std::none_of(parts.begin(), parts.end(), [&](const QString& k) { return !map_->part(k); });
    }

    // The systems whose parts the car has, with their test steps.
    void addSystems() {
        for (const rt::Json& s : need(data_, "systems")) {
            if (ptSkips(s, car_.powertrain)) continue;
            if (!hasAll(asTextList(need(s, "needs")))) continue;
            if (s.contains("lacks")) {
                const QStringList lacks = asTextList(s.at("lacks"));
                if (std::any_of(lacks.begin(), lacks.end(), [&](const QString& k) { return map_->part(k) != nullptr; })) continue;
            }
            WiringSystem sys;
            sys.id = jTextOrJson(need(s, "key"));
            std::tie(sys.name, sys.what) = nameWhat(words_, english_, "systems", substitute("systems", sys.id));
            if (auto circuit = jText(s, "circuit")) sys.circuit = std::move(*circuit);
            sys.codes = asTextList(need(s, "codes"));
            for (const rt::Json& st : need(s, "steps")) {
                if (!st.is_array() || st.size() < 3) throw std::runtime_error("type error: step");
                const WiringPart* part = map_->part(jTextOrJson(st.at(0)));
                const QString check = jTextOrJson(st.at(2));
                // A step is left out when the car lacks its part or a diesel skips the check. The
                // system itself stays, even if no step is left.
                if (!part || skip_.contains(check)) continue;
                WiringStep step{.part = *part, .role = jTextOrJson(st.at(1)), .check = book_.word("checks", substitute("checks", check)), .label = {}};
                if (st.size() > 3) step.label = book_.word("labels", jTextOrJson(st.at(3)));
                sys.steps.push_back(std::move(step));
            }
            map_->systems.push_back(std::move(sys));
        }
    }

    // The symptoms of the systems and parts the car has.
    void addSymptoms() {
        for (const rt::Json& s : need(data_, "symptoms")) {
            WiringSymptom sym;
            sym.id = jTextOrJson(need(s, "key"));
            const QStringList named = asTextList(need(s, "systems"));
            for (const QString& id : named)
                if (const WiringSystem* sys = map_->system(id)) sym.systems.push_back(*sys);
            // A symptom that names systems needs at least one of them on the map. One that names
            // none is not tied to any and stays, subject to its needs.
            if (!named.isEmpty() && sym.systems.empty()) continue;
            if (s.contains("needs") && !hasAll(asTextList(s.at("needs")))) continue;
            std::tie(sym.name, sym.what) = nameWhat(words_, english_, "symptoms", substitute("symptoms", sym.id));
            if (auto group = jText(s, "group")) sym.group = std::move(*group);
            map_->symptoms.push_back(std::move(sym));
        }
    }

    // The zones of the car's shape.
    void addZones() {
        const rt::Json& zones = need(*shape_, "zones");
        for (auto it = zones.begin(); it != zones.end(); ++it) {
            const rt::Json& r = *it;
            if (!r.is_array() || r.size() < 4) throw std::runtime_error("type error: zone");
            map_->zones.emplace_back(QString::fromStdString(it.key()),
                                     WiringRect{needReal(r.at(0)), needReal(r.at(1)), needReal(r.at(2)), needReal(r.at(3))});
        }
    }

    // The computers the car has, placed on their zones or beside their parts.
    void addModules() {
        for (const rt::Json& m : need(data_, "modules")) {
            if (ptSkips(m, car_.powertrain)) continue;
            if (m.contains("from") && jExactInt(m.at("from")) > car_.yearTo) continue;
            if (m.contains("shapes") && m.at("shapes").is_array() && !listHas(m.at("shapes"), shapeName_)) continue;
            WiringModule mod;
            mod.id = jTextOrJson(need(m, "key"));
            for (const Raw& place : rawPlaces(need(m, "at"))) {
                if (place.zone.startsWith(u'@')) {
                    // Looks at the finished map, so a module beside a part follows it to the place
                    // a fix gave it, while parts beside it keep the former place. The zone found
                    // is already mirrored and is used as it is.
                    const WiringPart* part = map_->part(place.zone.mid(1));
                    if (!part) continue;
                    mod.places.push_back({part->places.front().zone, place.how});
                } else {
                    mod.places.push_back({placed(place.zone), place.how});
                }
            }
            // A module that stands only beside parts the car lacks has nowhere to be drawn and is
            // dropped.
            if (mod.places.empty()) continue;
            mod.bus = jTextOrJson(need(m, "bus"));
            std::tie(mod.name, mod.what) = nameWhat(words_, english_, "modules", mod.id);
            mod.codes = asTextList(need(m, "codes"));
            map_->modules.push_back(std::move(mod));
        }
    }

    // The drawn lines through the zones of the car; a zone "?z" only when the
    // line does not start in the engine bay.
    void addLines() {
        for (const rt::Json& line : need(data_, "lines")) {
            const QStringList path = asTextList(need(line, "path"));
            // One missing part drops the whole line, so the look-ups of parts below always find
            // one, and a part on the map always has at least one place.
            if (std::any_of(path.begin(), path.end(), [&](const QString& p) { return p.startsWith(u'@') && !map_->part(p.mid(1)); }))
                continue;
            if (path.isEmpty()) continue;
            const QString first = path.front().startsWith(u'@') ? map_->part(path.front().mid(1))->places.front().zone : path.front();
            WiringLine out{.kind = jTextOrJson(need(line, "kind")), .zones = {}};
            for (const QString& p : path) {
                QString zone;
                if (p.startsWith(u'@')) {
                    zone = map_->part(p.mid(1))->places.front().zone;
                } else if (p.startsWith(u'?')) {
                    // Example: for a path "@x", "?z", "dash_l" the zone z is left out when x sits
                    // in a zone whose name starts with "bay", and drawn when x sits elsewhere.
                    if (first.startsWith(QStringLiteral("bay"))) continue;
                    zone = p.mid(1);
                } else {
                    zone = placed(p);
                }
                // Shapes differ in their zones; one this shape lacks is passed over, and the line
                // goes straight on to the next.
                if (!map_->zone(zone)) continue;
                // Neighbouring stops may fall into one zone, as when a part sits where the line
                // runs anyway; a repeat would give a stretch of no length. Fewer than two zones
                // make no line.
                if (!out.zones.isEmpty() && out.zones.back() == zone) continue;
                out.zones << zone;
            }
            if (out.zones.size() >= 2) map_->lines.push_back(std::move(out));
        }
    }

    const WiringBook& book_;
    const rt::Json& data_;
    const rt::Json& words_;
    const rt::Json& english_;
    const WiringCar& car_;

    QString shapeName_ = QStringLiteral("sedan");
    std::optional<QString> school_;
    const rt::Json* shape_ = nullptr;
    std::vector<QString> candidates_;
    // Places by part as they stand after book, rules and fixes, read by resolve. A std::map keeps
    // references to its entries valid while others are added, on which the loops over raw_ rely.
    std::map<QString, std::vector<Raw>> raw_;
    std::map<QString, QString> mark_;  // "model" or "fix": placed for the car by a rule or a fix
    QStringList absent_;               // parts a fix says the car lacks
    std::vector<const rt::Json*> applying_;
    std::map<QString, std::vector<WiringPlace>> resolved_;
    std::set<QString> watch_;
    QStringList watchSources_;
    std::map<QString, QString> sources_;
    // Stands in for the diesel section when the car is no diesel or the book has none, so that
    // diesel_ is never null.
    const rt::Json none_ = rt::Json::object();
    const rt::Json* diesel_ = &none_;
    QStringList skip_;
    std::shared_ptr<WiringMap> map_;
};

}  // namespace wiring_book_detail

std::shared_ptr<const WiringMap> WiringBook::build(const WiringCar& car) const {
    return MapMaker(*this, data_, words_, english_, car).make();
}

// Says how far the map was made for the car. Without a known model there is nothing to say.
// Otherwise it is either the sentence for a general map, with shape and school filled in, or the
// list of parts placed for the model and of those it lacks.
std::optional<QString> WiringBook::honestLine(const WiringMap& map, const QString& carText) {
    if (!map.honest || !map.book) return std::nullopt;
    const WiringBook& book = *map.book;
    const WiringHonest& h = *map.honest;
    if (h.general) {
        const QString school = book.ui(QStringLiteral("school_") + (h.school ? *h.school : QStringLiteral("none")));
        const QString kind = book.ui(QStringLiteral("general_kind"),
                                     {{QStringLiteral("shape"), book.ui(QStringLiteral("shape_") + h.shape)}, {QStringLiteral("school"), school}});
        return book.ui(QStringLiteral("general_map"), {{QStringLiteral("kind"), kind}, {QStringLiteral("car"), carText}});
    }
    QStringList names;
    for (const QString& id : h.known) {
        const WiringPart* p = map.part(id);
        names << (p ? p->name : id);
    }
    for (const QString& id : h.absent) {
        // A missing part is not on the map, so its name is taken from the book's words directly;
        // if they lack it, the id is shown.
        QString name = id;
        const auto t = book.words_.find("parts");
        if (t != book.words_.end() && t->contains(id.toStdString()) && t->at(id.toStdString()).is_array() && !t->at(id.toStdString()).empty())
            name = jTextOrJson(t->at(id.toStdString()).at(0));
        names << name + QStringLiteral(" (") + book.ui(QStringLiteral("absent_here")) + u')';
    }
    // Arabic and Central Kurdish are written with the Arabic comma.
    const bool rtl = book.language() == u"ar" || book.language() == u"ckb";
    const QString joined = names.join(rtl ? QStringLiteral("، ") : QStringLiteral(", "));
    return book.ui(names.size() == 1 ? QStringLiteral("one_known") : QStringLiteral("some_known"),
                   {{QStringLiteral("n"), QString::number(names.size())}, {QStringLiteral("parts"), joined}});
}

// Gives n offsets from the centre of a w by h zone, for points laid out in a grid. The normal
// pitch is 13, and it shrinks only when the zone cannot hold n cells of that size. At least one
// point is returned, even for n of 0, on which spots relies when it takes the last index.
std::vector<WiringPoint> WiringBook::cells(int n, double w, double h) {
    n = std::max(n, 1);
    const int c = std::max(1, int(std::floor(w / 13)));
    const int d = std::max(1, int(std::floor(h / 13)));
    int cols = 1, rows = 1;
    double cw = 13, ch = 13;
    // Too crowded: the smallest column count that suits the zone's proportions is sought, then the
    // pitch is reduced to fit. Six points in 26 by 26 have room for 2 by 2 only; k becomes 3,
    // giving 3 columns and 2 rows with a pitch of about 8.7 across and 13 down.
    if (n > c * d) {
        int k = 1;
        while (k < n && double(k) * k * h < double(n) * w) ++k;
        cols = k;
        rows = (n + cols - 1) / cols;
        cw = std::min(13.0, w / cols);
        ch = std::min(13.0, h / rows);
    } else {
        int k = 1;
        while (k * k < n) ++k;
        // Starts from a grid as square as possible, limited to the columns that fit. Five points
        // in 40 by 27 give k = 3, so 3 columns and 2 rows.
        cols = std::min(k, c);
        rows = (n + cols - 1) / cols;
        // A flat zone cannot take that many rows, so the grid is widened. Five points in 65 by 13
        // first give 3 columns and 2 rows, then 1 row of 5. The columns still fit, because n is no
        // more than c times d here.
        if (rows > d) {
            rows = d;
            cols = (n + d - 1) / d;
        }
    }
    struct Cell {
        // far is the squared distance from the grid's centre, counted in half cells so that it
        // stays a whole number for even and odd sizes alike.
        int far, r, k;
    };
    std::vector<Cell> grid;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) grid.push_back({(2 * k - cols + 1) * (2 * k - cols + 1) + (2 * r - rows + 1) * (2 * r - rows + 1), r, k});
    // The cells nearest the centre are used first, ties going by row and then by column. In a grid
    // of 3 by 2, five points take (0, -6.5), (0, 6.5), (-13, -6.5), (13, -6.5) and (-13, 6.5); the
    // last corner stays empty.
    std::stable_sort(grid.begin(), grid.end(), [](const Cell& a, const Cell& b) {
        if (a.far != b.far) return a.far < b.far;
        if (a.r != b.r) return a.r < b.r;
        return a.k < b.k;
    });
    std::vector<WiringPoint> out;
    for (int i = 0; i < n && std::size_t(i) < grid.size(); ++i)
        out.push_back({(grid[std::size_t(i)].k - (cols - 1) / 2.0) * cw, (grid[std::size_t(i)].r - (rows - 1) / 2.0) * ch});
    return out;
}

std::pair<quint32, quint32> WiringBook::lineColour(const QString& kind) const {
    const rt::Json& colours = need(data_, "lineColours");
    const rt::Json& pair = need(colours, kind.toStdString().c_str());
    if (!pair.is_array() || pair.size() != 2 || !pair.at(0).is_string() || !pair.at(1).is_string())
        throw std::runtime_error("type error: line colour");
    return {colourOf(pair.at(0)), colourOf(pair.at(1))};
}

// ---- the map

const WiringPart* WiringMap::part(const QString& id) const {
    for (const WiringPart& p : parts)
        if (p.id == id) return &p;
    return nullptr;
}

const WiringSystem* WiringMap::system(const QString& id) const {
    for (const WiringSystem& s : systems)
        if (s.id == id) return &s;
    return nullptr;
}

const WiringRect* WiringMap::zone(const QString& id) const {
    for (const auto& [k, r] : zones)
        if (k == id) return &r;
    return nullptr;
}

QString WiringMap::zoneName(const QString& zone) const {
    if (!book) return zone;
    if (rightHand)
        if (auto rhd = book->wordOrNull(zone)) return *rhd;
    return book->word("zones", zone);
}

std::vector<WiringSystem> WiringMap::forCode(QStringView code) const {
    std::vector<WiringSystem> out;
    const auto plain = CircuitBook::plainCode(code);
    if (!plain) return out;
    for (const WiringSystem& s : systems)
        if (s.covers(*plain)) out.push_back(s);
    return out;
}

std::vector<WiringModule> WiringMap::silent(QStringView code) const {
    std::vector<WiringModule> out;
    const auto plain = CircuitBook::plainCode(code);
    if (!plain) return out;
    // The codes of a module are compared by equality with the plain form of the code, so the book
    // has to list each of them in that form.
    for (const WiringModule& m : modules)
        if (m.codes.contains(*plain)) out.push_back(m);
    return out;
}

namespace wiring_book_detail {

// The computers that fall silent with the codes, by the bus they talk on.
struct SilentBus {
    QString id;
    std::vector<WiringModule> modules;
    QStringList codes;
};
// Buses, their modules and their codes come in the order in which the typed codes first reach
// them. A module hit by two codes is listed once, with both codes noted on its bus.
std::vector<SilentBus> silentBuses(const WiringMap& map, const QStringList& codes) {
    std::vector<SilentBus> buses;
    for (const QString& code : codes)
        for (const WiringModule& m : map.silent(code)) {
            auto it = std::find_if(buses.begin(), buses.end(), [&](const SilentBus& b) { return b.id == m.bus; });
            if (it == buses.end()) {
                buses.push_back({m.bus, {}, {}});
                it = std::prev(buses.end());
            }
            if (std::none_of(it->modules.begin(), it->modules.end(), [&](const WiringModule& x) { return x.id == m.id; }))
                it->modules.push_back(m);
            if (!it->codes.contains(code)) it->codes << code;
        }
    return buses;
}

bool stepsOn(const WiringSystem& s, const QString& partId) {
    return std::any_of(s.steps.begin(), s.steps.end(), [&](const WiringStep& st) { return st.part.id == partId; });
}

// The main fuse or a ground in the test paths of two codes or more (network
// codes aside), through two systems or more: one entry per set of codes.
void sharedParts(const WiringMap& map, const QStringList& codes, std::vector<WiringShared>& out) {
    std::vector<std::pair<QString, std::vector<WiringSystem>>> withSystems;
    for (const QString& c : codes)
        if (!c.startsWith(u'U')) withSystems.emplace_back(c, map.forCode(c));
    // A vector and not a map, so that the groups stay in the order of the parts on the map.
    std::vector<std::pair<QString, WiringShared>> partGroups;
    for (const WiringPart& p : map.parts) {
        if (p.id != u"main_fuse" && !p.id.startsWith(QStringLiteral("gnd_"))) continue;
        QStringList found;
        std::vector<WiringSystem> systemsFound;
        for (const auto& [code, list] : withSystems) {
            // For each code the first system that steps on the part is enough; any other system of
            // that code with the same part is not counted.
            const auto it = std::find_if(list.begin(), list.end(), [&](const WiringSystem& s) { return stepsOn(s, p.id); });
            if (it == list.end()) continue;
            found << code;
            systemsFound.push_back(*it);
        }
        std::set<QString> distinct;
        for (const WiringSystem& s : systemsFound) distinct.insert(s.id);
        // Two codes that lead through one and the same system say nothing about a shared fuse or
        // ground, since the system alone explains them; two systems are needed.
        if (found.size() < 2 || distinct.size() < 2) continue;
        // The same codes share one entry: if the main fuse and a ground both lie behind P0100 and
        // P0200, the result is a single entry with both parts. A ground behind P0100 and P0300
        // gets its own.
        const QString key = found.join(u' ');
        auto g = std::find_if(partGroups.begin(), partGroups.end(), [&](const auto& e) { return e.first == key; });
        if (g == partGroups.end()) {
            partGroups.push_back({key, WiringShared{.kind = QStringLiteral("part"), .bus = {}, .modules = {}, .parts = {}, .systems = {}, .codes = found}});
            g = std::prev(partGroups.end());
        }
        g->second.parts.push_back(p);
        for (const WiringSystem& s : systemsFound)
            if (std::none_of(g->second.systems.begin(), g->second.systems.end(), [&](const WiringSystem& x) { return x.id == s.id; }))
                g->second.systems.push_back(s);
    }
    for (auto& [k, g] : partGroups) out.push_back(std::move(g));
}

// Each part to watch in the test path of any of the codes.
void watchedParts(const WiringMap& map, const QStringList& codes, std::vector<WiringShared>& out) {
    // Network codes are kept here, unlike in sharedParts, and one code is enough for an entry. The
    // systems are looked up once per code and not again for each part.
    std::vector<std::pair<QString, std::vector<WiringSystem>>> all;
    for (const QString& c : codes) all.emplace_back(c, map.forCode(c));
    for (const WiringPart& p : map.parts) {
        if (!p.watch) continue;
        WiringShared g{.kind = QStringLiteral("watch"), .bus = {}, .modules = {}, .parts = {p}, .systems = {}, .codes = {}};
        for (const auto& [code, list] : all) {
            bool any = false;
            for (const WiringSystem& s : list) {
                if (!stepsOn(s, p.id)) continue;
                any = true;
                if (std::none_of(g.systems.begin(), g.systems.end(), [&](const WiringSystem& x) { return x.id == s.id; })) g.systems.push_back(s);
            }
            if (any) g.codes << code;
        }
        if (!g.codes.isEmpty()) out.push_back(std::move(g));
    }
}

}  // namespace wiring_book_detail

// Looks for common causes behind several codes. Text that is no fault code is ignored, and
// spellings with the same plain form count once. The results come in a fixed order: several buses
// silent, single buses, shared fuse or grounds, parts to watch.
std::vector<WiringShared> WiringMap::together(const QStringList& typed) const {
    QStringList codes;
    for (const QString& t : typed)
        if (auto p = CircuitBook::plainCode(t); p && !codes.contains(*p)) codes << *p;
    const std::vector<SilentBus> buses = silentBuses(*this, codes);
    std::vector<WiringShared> out;
    // Silence on two buses or more is told as one finding over all their modules; the bus "all"
    // counts here as one of them.
    if (buses.size() >= 2) {
        WiringShared g{.kind = QStringLiteral("buses"), .bus = {}, .modules = {}, .parts = {}, .systems = {}, .codes = {}};
        for (const SilentBus& b : buses) {
            g.modules.insert(g.modules.end(), b.modules.begin(), b.modules.end());
            for (const QString& c : b.codes)
                if (!g.codes.contains(c)) g.codes << c;
        }
        out.push_back(std::move(g));
    }
    for (const SilentBus& b : buses)
        if (b.id != u"all" && b.modules.size() >= 2)
            out.push_back({.kind = QStringLiteral("bus"), .bus = b.id, .modules = b.modules, .parts = {}, .systems = {}, .codes = b.codes});
    sharedParts(*this, codes, out);
    watchedParts(*this, codes, out);
    return out;
}

namespace wiring_book_detail {

// What the search reads of each kind of record: its name, and the other
// words it is found by.
QString symptomName(const WiringSymptom& s) { return s.name; }
QString symptomExtra(const WiringSymptom& s) { return s.what; }
QString systemName(const WiringSystem& s) { return s.name; }
QString systemExtra(const WiringSystem& s) { return s.what + u' ' + s.codes.join(u' '); }
QString partName(const WiringPart& p) { return p.name; }
QString moduleName(const WiringModule& m) { return m.name; }

// Adds the names of the places, as the reader sees them, to what is searched, so a part can be
// found by where it sits.
QString zoneNames(const WiringMap& map, const std::vector<WiringPlace>& places) {
    QStringList names;
    for (const WiringPlace& p : places) names << map.zoneName(p.zone);
    return names.join(u' ');
}
QString partExtra(const WiringMap& map, const WiringPart& p) { return p.what + u' ' + zoneNames(map, p.places); }
QString moduleExtra(const WiringMap& map, const WiringModule& m) { return m.what + u' ' + zoneNames(map, m.places) + u' ' + m.codes.join(u' '); }

}  // namespace wiring_book_detail

WiringFound WiringMap::find(const QString& query) const {
    WiringFound found;
    // A query that is a fault code is answered by code alone, with symptoms and parts left empty.
    // Anything else is searched as words.
    if (auto code = CircuitBook::plainCode(query.trimmed())) {
        found.modules = silent(*code);
        found.systems = forCode(*code);
        return found;
    }
    const QStringList words = splitWords(query);
    // Without this a blank query would match every record, as an empty list of words is held by
    // any text.
    if (words.isEmpty()) return found;
    const FoldedTexts* kept = folded.get();
    found.symptoms = pick<WiringSymptom>(symptoms, words, symptomName, symptomExtra, kept ? &kept->symptoms : nullptr);
    found.systems = pick<WiringSystem>(systems, words, systemName, systemExtra, kept ? &kept->systems : nullptr);
    found.parts = pick<WiringPart>(parts, words, partName, [this](const WiringPart& p) { return partExtra(*this, p); }, kept ? &kept->parts : nullptr);
    found.modules = pick<WiringModule>(modules, words, moduleName, [this](const WiringModule& m) { return moduleExtra(*this, m); },
                                       kept ? &kept->modules : nullptr);
    return found;
}

// Must run again after a change to the wording of records, the book or rightHand, because pick
// notices only a changed number of records. The name and extra functions have to be the same as
// those in find.
void WiringMap::keepSearchTexts() {
    auto texts = std::make_shared<FoldedTexts>();
    texts->symptoms = foldAll<WiringSymptom>(symptoms, symptomName, symptomExtra);
    texts->systems = foldAll<WiringSystem>(systems, systemName, systemExtra);
    texts->parts = foldAll<WiringPart>(parts, partName, [this](const WiringPart& p) { return partExtra(*this, p); });
    texts->modules = foldAll<WiringModule>(modules, moduleName, [this](const WiringModule& m) { return moduleExtra(*this, m); });
    folded = std::move(texts);
}

QString WiringMap::faultGroup(const WiringSymptom& symptom) {
    if (symptom.group) return *symptom.group;
    const auto& table = groupTable();
    const auto it = table.find(symptom.id);
    if (it != table.end()) return it->second;
    if (!symptom.systems.empty()) {
        std::vector<std::pair<QString, int>> counts;
        for (const WiringPart& p : symptom.systems.front().parts()) {
            // Power parts are left out of the count, since they would say little about which area
            // the fault belongs to. If the first system has nothing else, the answer falls through
            // to "power" below.
            if (p.group == u"power") continue;
            auto c = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == p.group; });
            if (c == counts.end())
                counts.emplace_back(p.group, 1);
            else
                ++c->second;
        }
        // Sorting stably lets the group met first win a tie. Two parts of "lights" and one of
        // "body" give "lights"; one of each gives whichever the steps reach first.
        std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (!counts.empty()) return counts.front().first;
    }
    return QStringLiteral("power");
}

void WiringMap::keepSpots() {
    spots_ = std::make_shared<const Spots>(spots());
    spotsParts_ = parts.size();
    spotsZones_ = zones.size();
}

// Uses the stored layout while the numbers of parts and zones are unchanged; otherwise it works
// out a new one for this call and does not store it. A part moved without a change in number needs
// keepSpots again.
std::shared_ptr<const WiringMap::Spots> WiringMap::keptSpots() const {
    if (spots_ && spotsParts_ == parts.size() && spotsZones_ == zones.size()) return spots_;
    return std::make_shared<const Spots>(spots());
}

WiringMap::Spots WiringMap::spots() const {
    // How many places fall into each zone must be known before the first point is set, as it
    // decides the grid of the zone. Places in zones this shape lacks are skipped here and again
    // below, so both passes count alike.
    std::map<QString, int> count;
    for (const WiringPart& p : parts)
        for (const WiringPlace& pl : p.places)
            if (zone(pl.zone)) ++count[pl.zone];
    std::map<QString, std::vector<WiringPoint>> cellsOf;
    std::map<QString, std::size_t> next;
    // A point is free when no placed point lies nearer than 4: the placed
    // points are kept in squares of 4, so only the nine squares around a
    // point can hold one that near. A point without finite coordinates is
    // held against every placed point, as it would be in one list.
    constexpr double kNear = 4;
    // The limits keep the value within the range of qint64, as converting a larger double is
    // undefined. NaN would pass through them, which is why only finite points come here.
    const auto square = [](double v) { return qint64(std::clamp(std::floor(v / kNear), -1e15, 1e15)); };
    const auto finite = [](const WiringPoint& q) { return std::isfinite(q.x) && std::isfinite(q.y); };
    std::unordered_map<qint64, std::unordered_map<qint64, std::vector<WiringPoint>>> squares;
    std::vector<WiringPoint> placed, odd;
    const auto near = [](const WiringPoint& q, const WiringPoint& c) {
        const double dx = q.x - c.x, dy = q.y - c.y;
        // Written as a negation so that a distance that is NaN counts as near; with a plain
        // less-than such a point would seem free everywhere.
        return !(dx * dx + dy * dy >= kNear * kNear);
    };
    const auto isFree = [&](const WiringPoint& c) {
        if (!finite(c)) return std::none_of(placed.begin(), placed.end(), [&](const WiringPoint& q) { return near(q, c); });
        if (std::any_of(odd.begin(), odd.end(), [&](const WiringPoint& q) { return near(q, c); })) return false;
        const qint64 cx = square(c.x), cy = square(c.y);
        // A square is as wide as the limit, so a point nearer than 4 is at most one square away:
        // 3.9 lies in square 0 and 4.1 in square 1.
        for (qint64 x = cx - 1; x <= cx + 1; ++x) {
            const auto column = squares.find(x);
            if (column == squares.end()) continue;
            for (qint64 y = cy - 1; y <= cy + 1; ++y) {
                const auto here = column->second.find(y);
                if (here == column->second.end()) continue;
                if (std::any_of(here->second.begin(), here->second.end(), [&](const WiringPoint& q) { return near(q, c); })) return false;
            }
        }
        return true;
    };
    std::vector<std::pair<QString, std::vector<WiringPoint>>> out;
    // Steps tried around the wanted spot, the spot itself first. They are multiplied by 6.5, half
    // the normal pitch of a grid, to get round points from other zones that overlap or adjoin.
    static const int spiral[13][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    for (const WiringPart& p : parts) {
        std::vector<WiringPoint> mine;
        for (const WiringPlace& pl : p.places) {
            const WiringRect* r = zone(pl.zone);
            if (!r) continue;
            auto& cells = cellsOf[pl.zone];
            if (cells.empty()) cells = WiringBook::cells(count[pl.zone], r->width, r->height);
            // Every place in a zone takes the next cell of its grid, so the order of the parts
            // decides who sits nearest the centre.
            const WiringPoint off = cells[std::min(next[pl.zone]++, cells.size() - 1)];
            const WiringPoint base{r->x + r->width / 2 + off.x, r->y + r->height / 2 + off.y};
            // If all thirteen candidates are taken, the point stays on its own cell and may
            // overlap another; no place is dropped for want of room.
            WiringPoint chosen = base;
            for (const auto& s : spiral) {
                const WiringPoint cand{base.x + s[0] * 6.5, base.y + s[1] * 6.5};
                if (isFree(cand)) {
                    chosen = cand;
                    break;
                }
            }
            placed.push_back(chosen);
            if (finite(chosen))
                squares[square(chosen.x)][square(chosen.y)].push_back(chosen);
            else
                odd.push_back(chosen);
            mine.push_back(chosen);
        }
        // A part with no place in a drawn zone has no entry at all, so callers must expect an id
        // to be missing.
        if (!mine.empty()) out.emplace_back(p.id, std::move(mine));
    }
    return out;
}

// The rectangle around the given zones with a margin of 12. Unknown zones are passed over, and if
// none is known the whole drawing is returned.
WiringView wiringView(const WiringMap& map, const QStringList& zones) {
    bool any = false;
    WiringView v;
    for (const QString& z : zones) {
        const WiringRect* r = map.zone(z);
        if (!r) continue;
        if (!any) {
            v = {r->x, r->y, r->x + r->width, r->y + r->height};
            any = true;
        } else {
            v.left = std::min(v.left, r->x);
            v.top = std::min(v.top, r->y);
            v.right = std::max(v.right, r->x + r->width);
            v.bottom = std::max(v.bottom, r->y + r->height);
        }
    }
    if (!any) return {0, 0, map.width, map.height};
    const WiringView zonesRect = v;
    v = {v.left - 12, v.top - 12, v.right + 12, v.bottom + 12};
    // Cut to the rectangle spanning the drawing and the zones.
    const WiringView span{std::min(0.0, zonesRect.left), std::min(0.0, zonesRect.top), std::max(map.width, zonesRect.right),
                          std::max(map.height, zonesRect.bottom)};
    // The margin may not reach beyond the drawing, but a zone that itself lies partly outside is
    // still shown whole. A zone from 5 to 45 on a drawing 200 wide would give -7 to 57 and is cut
    // to 0 to 57.
    return {std::max(v.left, span.left), std::max(v.top, span.top), std::min(v.right, span.right), std::min(v.bottom, span.bottom)};
}

// Grows a view to the given proportion of width to height, which must be above zero. Neither side
// gets below 120, and only the side that is too short is stretched, so nothing in view is lost in
// size. A view of 60 by 40 at 1.5 becomes 120 by 120, then 180 by 120.
WiringView wiringFit(const WiringView& view, const WiringMap& map, double aspect) {
    double w = std::max(view.width(), 120.0);
    double h = std::max(view.height(), 120.0);
    if (w / h >= aspect)
        h = w / aspect;
    else
        w = aspect * h;
    const auto place = [](double size, double total, double centre) {
        // A view larger than the drawing is centred on it, which gives a negative start: size 180
        // on 100 starts at -40. A smaller one stays around its centre but is pushed back inside
        // the edges; without the first case the limits of clamp would be reversed, which is
        // undefined.
        if (size >= total) return (total - size) / 2;
        return std::clamp(centre - size / 2, 0.0, total - size);
    };
    const double left = place(w, map.width, (view.left + view.right) / 2);
    const double top = place(h, map.height, (view.top + view.bottom) / 2);
    return {left, top, left + w, top + h};
}

}  // namespace mer::wiring
