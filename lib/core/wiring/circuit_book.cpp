/*
 * Builds one language's circuits from the book's JSON, then answers lookups by fault code, key or
 * free text and lays out schematics. Parsing stores the word tables before anything else, because
 * the circuits' names, readings, steps and safety notes are resolved through them as they are
 * read. A finished book is shared through one map keyed by language. Schematics hold label codes
 * rather than words, and drawn() turns such a code into text.
 */
#include "lib/core/wiring/circuit_book.h"

#include "lib/core/base/json_read.h"
#include "lib/core/wiring/book_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace mer::wiring {
namespace circuit_book_detail {

// The static is built on first use. loadKeptBook holds this map's address while it waits for the
// asset, so the map has to outlive every load.
std::map<QString, CircuitBook::Ptr>& circuitKept() {
    static std::map<QString, CircuitBook::Ptr> kept;
    return kept;
}

// Starts at index 1 because the leading letter may itself be B or C: "B0101" has no hex letter by
// this test, "P010A" has one.
bool hexAfterFirst(const QString& code) {
    for (qsizetype i = 1; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c >= u'A' && c <= u'F') return true;
    }
    return false;
}

// A step argument: "@role" gives the role's word; anything else stays on one
// line and keeps its order inside right-to-left text.
QString stepArg(const CircuitBook& book, const rt::Json& arg) {
    const QString text = jTextOrJson(arg);
    // Needs the book's word tables in place, as role() reads them.
    if (text.startsWith(u'@')) return book.role(text.mid(1));
    QString kept = text;
    // No-break spaces stop a value such as "5 V" from wrapping. U+2066 and U+2069 open and close a
    // left-to-right isolate, so the text around it cannot reorder its characters.
    kept.replace(u' ', QChar(0x00A0));
    return QChar(0x2066) + kept + QChar(0x2069);
}

// The double parameter makes a literal such as num(4) a real, the same kind of number as the
// computed coordinates.
rt::Json num(double v) { return rt::Json(v); }

}  // namespace circuit_book_detail

using namespace circuit_book_detail;

CircuitBook::Ptr CircuitBook::parse(const QByteArray& text, const QString& lang) {
    rt::Json root = parseBookFor(text, lang);
    if (!root.is_object()) throw std::runtime_error("type error: the circuit book is not an object");
    auto book = std::make_shared<CircuitBook>();
    // This empties "words" out of root, so from here on words must come from the book's own
    // tables.
    BookWords words = takeWords(root, lang);
    book->words_ = std::move(words.own);
    book->english_ = std::move(words.english);
    book->language_ = std::move(words.language);

    // Stays a reference into root, since the pins below take their default destination from it.
    const rt::Json& roles = need(root, "roles");
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        CircuitRole r;
        const rt::Json& c = need(*it, "c");
        r.onLight = colourOf(c.at(0));
        r.onDark = colourOf(c.at(1));
        if (it->contains("dash"))
            for (const rt::Json& d : it->at("dash")) r.dash.push_back(needReal(d));
        book->roles_[QString::fromStdString(it.key())] = std::move(r);
    }

    const rt::Json& parts = need(root, "parts");
    if (!parts.is_array()) throw std::runtime_error("type error: parts");
    for (const rt::Json& p : parts) {
        Circuit c;
        // A missing member is read as JSON null, which jTextOrJson gives as the text "null". A
        // circuit without "template" thus has the templateKey "null", and drawing() lays it out
        // from its pins unless a layout has that name.
        c.key = jTextOrJson(p.contains("key") ? p.at("key") : rt::Json());
        c.group = jTextOrJson(p.contains("group") ? p.at("group") : rt::Json());
        c.tag = jTextOrJson(p.contains("tag") ? p.at("tag") : rt::Json());
        c.symbol = jTextOrJson(p.contains("symbol") ? p.at("symbol") : rt::Json());
        c.templateKey = jTextOrJson(p.contains("template") ? p.at("template") : rt::Json());
        c.unit = jTextOrJson(p.contains("unit") ? p.at("unit") : rt::Json());
        // Name and description: the circuit must have them in English at least.
        const rt::Json* entry = nullptr;
        const std::string key = c.key.toStdString();
        // The language's table must have a "parts" member, or need() raises. A single circuit
        // lacking there falls back to English and counts as a missing word.
        const rt::Json& own = need(book->words_, "parts");
        if (own.contains(key)) {
            entry = &own.at(key);
        } else if (book->english_.contains("parts") && book->english_.at("parts").contains(key)) {
            entry = &book->english_.at("parts").at(key);
            ++book->missing_;
        }
        // The entry was chosen by presence alone, so a malformed one in the language's table
        // raises here even when the English one is good.
        if (!entry || !entry->is_array() || entry->size() < 2)
            throw std::runtime_error("type error: no words for circuit " + key);
        c.name = jTextOrJson(entry->at(0));
        c.what = jTextOrJson(entry->at(1));
        c.codes = asTextList(need(p, "codes"));
        for (const rt::Json& pin : need(p, "pins")) {
            CircuitPin cp{.n = jTextOrJson(need(pin, "n")), .role = jTextOrJson(need(pin, "role")), .to = {}};
            // A pin's own "to" goes before the one of its role. The role has to be in the book
            // only when that default is needed.
            if (auto to = jText(pin, "to")) {
                cp.to = std::move(*to);
            } else {
                const auto r = roles.find(cp.role.toStdString());
                if (r == roles.end()) throw std::runtime_error("type error: pin role " + cp.role.toStdString());
                cp.to = jTextOrJson(need(*r, "to"));
            }
            c.pins.push_back(std::move(cp));
        }
        for (const rt::Json& r : need(p, "readings"))
            c.readings.push_back({.value = jTextOrJson(need(r, "value")), .what = book->lookup("what", jTextOrJson(need(r, "what")), true)});
        for (const rt::Json& s : need(p, "steps")) {
            if (!s.is_array() || s.empty()) throw std::runtime_error("type error: step of " + key);
            // Element 0 is the key of the step's words; elements 1 to 3 fill the marks {a}, {b}
            // and {c}.
            const std::string stepKey = jTextOrJson(s.at(0)).toStdString();
            const rt::Json* pair = nullptr;
            if (need(book->words_, "steps").contains(stepKey)) {
                pair = &book->words_.at("steps").at(stepKey);
            } else if (book->english_.contains("steps") && book->english_.at("steps").contains(stepKey)) {
                pair = &book->english_.at("steps").at(stepKey);
                ++book->missing_;
            }
            if (!pair || !pair->is_array() || pair->size() < 2) throw std::runtime_error("type error: no words for step " + stepKey);
            CircuitStep step{.action = jTextOrJson(pair->at(0)), .ifNot = jTextOrJson(pair->at(1))};
            // Only marks that occur in one of the two texts ask for an argument. With {b} in use,
            // i is 1 and the step needs at least three elements; surplus arguments are ignored.
            for (int i = 0; i < 3; ++i) {
                const QString mark = QStringLiteral("{%1}").arg(QChar(u'a' + i));
                if (!step.action.contains(mark) && !step.ifNot.contains(mark)) continue;
                if (s.size() <= std::size_t(i + 1)) throw std::runtime_error("type error: step " + stepKey + " lacks an argument");
                const QString arg = stepArg(*book, s.at(std::size_t(i + 1)));
                step.action.replace(mark, arg);
                step.ifNot.replace(mark, arg);
            }
            c.steps.push_back(std::move(step));
        }
        for (const QString& k : asTextList(need(p, "safety"))) c.safety << book->lookup("safety", k, true);
        book->circuits_.push_back(std::move(c));
    }
    book->layouts_ = need(root, "layouts");
    book->symbols_ = need(root, "symbols");
    book->groups_ = asTextList(need(root, "groups"));
    // These notes share the "safety" words with the circuits, and a missing one is counted again
    // at each use.
    for (const QString& k : asTextList(need(root, "always"))) book->always_ << book->lookup("safety", k, true);
    return book;
}

rt::Task<CircuitBook::Ptr> CircuitBook::load(QString lang) { return loadKeptBook(&circuitKept(), std::move(lang), QStringLiteral("circuits/circuits.json")); }

CircuitBook::Ptr CircuitBook::kept(const QString& lang) { return keptBook(circuitKept(), lang); }

// Books already handed out stay alive through their shared pointers.
void CircuitBook::dropKeptForTests() { circuitKept().clear(); }

std::optional<QString> CircuitBook::plainCode(QStringView code) {
    static const QRegularExpression shape(QStringLiteral("^([PCBU][0-3][0-9A-F]{3})([0-9A-F]{2})?$"));
    // Upper case comes first because the pattern takes capitals only. "p0101-1b" becomes
    // "P01011B", whose first group is "P0101". The pattern spans the whole text, so a code with
    // words around it, or with just one extra digit, gives none.
    QString t = code.toString().toUpper();
    t.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    const auto m = shape.match(t);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

bool CircuitBook::within(const QString& code, const QString& pattern) {
    const QStringList pieces = pattern.split(u'-');
    if (pieces.size() == 1) return code == pattern;
    const QString& low = pieces[0];
    const QString& high = pieces[1];
    // Text order alone would put "P010A" between "P0100" and "P0110". A range with a hex letter in
    // either end does take such codes.
    if (hexAfterFirst(code) && !hexAfterFirst(low) && !hexAfterFirst(high)) return false;
    // Comparing as text works because plain codes have equal length and digits sort before the
    // letters A to F; both ends are included.
    return low <= code && code <= high;
}

const rt::Json& CircuitBook::symbol(const QString& name) const {
    // Static, so that the returned reference stays valid when the name is unknown.
    static const rt::Json none;
    const auto it = symbols_.find(name.toStdString());
    return it == symbols_.end() ? none : *it;
}

// The pointers lead into the book's own list, so a caller must hold the book as long as it uses
// them. Text that is no fault code gives an empty list.
std::vector<const Circuit*> CircuitBook::forCode(QStringView code) const {
    std::vector<const Circuit*> out;
    const auto plain = plainCode(code);
    if (!plain) return out;
    for (const Circuit& c : circuits_)
        if (std::any_of(c.codes.begin(), c.codes.end(), [&](const QString& p) { return within(*plain, p); })) out.push_back(&c);
    return out;
}

const Circuit* CircuitBook::operator[](QStringView key) const {
    for (const Circuit& c : circuits_)
        if (c.key == key) return &c;
    return nullptr;
}

// A fault code that some circuit covers decides the result by itself. Otherwise, also for a code
// no circuit covers, every word of the query must occur somewhere in the circuit's folded text, in
// any order and also inside longer words.
std::vector<const Circuit*> CircuitBook::find(QStringView query) const {
    std::vector<const Circuit*> byCode = forCode(query.trimmed());
    if (!byCode.empty()) return byCode;
    const QStringList words = plainFold(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<const Circuit*> out;
    if (words.isEmpty()) return out;
    for (const Circuit& c : circuits_) {
        const QString text = plainFold(c.name + u' ' + c.tag + u' ' + c.what + u' ' + c.codes.join(u' '));
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); })) out.push_back(&c);
    }
    return out;
}

// Raises when the language lacks the whole table; a missing entry goes on to English and then to
// the key itself. Parsing passes `count` as true for readings and safety notes, while word()
// passes false, so showing a book later leaves missingWords() unchanged.
QString CircuitBook::lookup(const char* table, const QString& key, bool count) const {
    const rt::Json& own = need(words_, table);
    const std::string k = key.toStdString();
    if (own.is_object() && own.contains(k)) return jTextOrJson(own.at(k));
    if (count) ++missing_;
    if (english_.contains(table)) {
        const rt::Json& en = english_.at(table);
        if (en.is_object() && en.contains(k)) return jTextOrJson(en.at(k));
    }
    return key;
}

QString CircuitBook::word(const char* table, const QString& key) const { return lookup(table, key, false); }

// Uses find() rather than need(), so a missing table gives false where word() would raise.
bool CircuitBook::hasWord(const char* table, const QString& key) const {
    const auto it = words_.find(table);
    return it != words_.end() && it->is_object() && it->contains(key.toStdString());
}

QString CircuitBook::single(const char* key) const {
    const auto it = words_.find(key);
    if (it != words_.end()) return jTextOrJson(*it);
    const auto en = english_.find(key);
    return en != english_.end() ? jTextOrJson(*en) : QString();
}

// A pin to the control unit is named after the circuit's unit. For a fuse the pin's role decides:
// "v12" has its own word, and any other role takes that of "v12sw".
QString CircuitBook::goes(const Circuit& circuit, const CircuitPin& pin) const {
    if (pin.to == u"ecu") return word("units", circuit.unit);
    if (pin.to == u"fuse") return word("to", pin.role == u"v12" ? QStringLiteral("v12") : QStringLiteral("v12sw"));
    return word("to", pin.to);
}

// The first character picks the source. drawing() writes the tag as "=" plus its text so that it
// is shown unchanged, whereas "body_gnd" has no prefix and is looked up in "draw".
QString CircuitBook::drawn(const QString& label) const {
    if (label.isEmpty()) return {};
    if (label.startsWith(u'=')) return label.mid(1);
    if (label.startsWith(u'#')) return role(label.mid(1));
    if (label.startsWith(u'@')) return word("units", label.mid(1));
    return word("draw", label);
}

CircuitDrawing CircuitBook::drawing(const Circuit& circuit) const {
    const auto tpl = layouts_.find(circuit.templateKey.toStdString());
    // A layout from the book is used as it stands; the circuit's pins matter only when there is
    // none.
    if (tpl != layouts_.end() && tpl->is_object()) {
        CircuitDrawing d;
        d.height = needReal(need(*tpl, "h"));
        for (const rt::Json& item : need(*tpl, "draw")) d.items.push_back(item);
        return d;
    }
    std::vector<const CircuitPin*> order;
    // Fuse pins come first, then the unit's pins, then the rest. Keeping the unit's pins adjacent
    // lets one box span them without enclosing another row.
    for (const char* cls : {"fuse", "ecu"})
        for (const CircuitPin& p : circuit.pins)
            if (p.to == QLatin1String(cls)) order.push_back(&p);
    for (const CircuitPin& p : circuit.pins)
        if (p.to != u"fuse" && p.to != u"ecu") order.push_back(&p);
    const int n = int(order.size());
    // At least three rows, so the component box is 108 units high or more even with one pin.
    const int rows = std::max(n, 3);
    const double H = rows * 36.0;
    CircuitDrawing d;
    auto& items = d.items;
    items.push_back(rt::Json::array({"box", num(4), num(12), num(88), num(H), ""}));
    items.push_back(rt::Json::array({"sym", circuit.symbol.toStdString(), num(26), num(H / 2 - 20), num(44)}));
    items.push_back(rt::Json::array({"text", num(48), num(H / 2 + 40), num(80), ("=" + circuit.tag).toStdString()}));
    // Centres the rows in the box. One pin gives 2 * 36 / 2 + 30 = 66, the middle of a box from 12
    // to 120; three pins start at 30.
    const double top = (rows - n) * 36.0 / 2 + 30;
    const auto rowY = [&](int i) { return top + 36.0 * i; };
    int firstEcu = -1, lastEcu = -1;
    for (int i = 0; i < n; ++i)
        if (order[std::size_t(i)]->to == u"ecu") {
            if (firstEcu < 0) firstEcu = i;
            lastEcu = i;
        }
    if (firstEcu >= 0) {
        // The box reaches 16 units beyond its outer rows: rows at 30 and 66 give a top of 14 and a
        // height of 68.
        const double first = rowY(firstEcu), last = rowY(lastEcu);
        items.push_back(rt::Json::array({"box", num(236), num(first - 16), num(80), num(last - first + 32), ("@" + circuit.unit).toStdString()}));
    }
    for (int i = 0; i < n; ++i) {
        const CircuitPin& p = *order[std::size_t(i)];
        const double y = rowY(i);
        // Wires stop at 236, the left edge of the unit's box, while those to a fuse or ground run
        // on past 240, where their symbols are placed.
        const double end = p.to == u"fuse" ? 252 : p.to == u"gnd" ? 250 : 236;
        const std::string role = p.role.toStdString();
        items.push_back(rt::Json::array({"line", role, num(92), num(y), num(end), num(y)}));
        items.push_back(rt::Json::array({"text", num(168), num(y - 10), num(118), "#" + role}));
        if (p.to == u"fuse") {
            items.push_back(rt::Json::array({"fuse", num(240), num(y)}));
            items.push_back(rt::Json::array({"text", num(288), num(y), num(58), "fuse_" + role}));
        } else if (p.to == u"gnd") {
            items.push_back(rt::Json::array({"ground", num(240), num(y)}));
            items.push_back(rt::Json::array({"text", num(290), num(y + 8), num(56), "body_gnd"}));
        }
        items.push_back(rt::Json::array({"pin", num(92), num(y), p.n.toStdString()}));
    }
    // Adds the 12 units above the component box and as many below it.
    d.height = H + 24;
    return d;
}

}  // namespace mer::wiring
