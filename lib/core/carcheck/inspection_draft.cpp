/*
 * Reads and writes the inspection draft, builds the report document from it and turns such a
 * document into plain text. The report joins three sources: the states and notes of the draft, the
 * items of the sections, and the given words. The text is made from the report alone, so it relies
 * on the keys and marker values written there, and a change to one side needs the same change on
 * the other.
 */
#include "lib/core/carcheck/inspection_draft.h"

#include "lib/core/base/json_view.h"

#include <QStringList>
#include <stdexcept>
#include <string>

namespace mer {
namespace inspection_draft_impl {

// Qt strings are UTF-16, while toStdString gives the UTF-8 that the JSON values hold.
std::string u8(const QString& text) { return text.toStdString(); }

// The text entries of an object; anything else reads as no entry.
std::map<QString, QString> textMap(JsonView value) {
    std::map<QString, QString> out;
    value.eachMember([&](const QString& key, JsonView v) {
        if (auto text = v.text()) out[key] = std::move(*text);
    });
    return out;
}

rt::Json textObject(const std::map<QString, QString>& map) {
    rt::Json out = rt::Json::object();
    for (const auto& [key, value] : map) out[u8(key)] = u8(value);
    return out;
}

// An item without an entry gives an empty string, which the callers treat as not checked.
QString stateOf(const InspectionDraft& draft, const QString& key) {
    const auto it = draft.states.find(key);
    return it == draft.states.end() ? QString() : it->second;
}

QString statusLabel(const InspectionWords& w, const QString& status) {
    if (status == u"pending") return w.pending;
    if (status == u"permanent") return w.permanent;
    // An unknown status is worded as a stored code, so no code is left without a label.
    return w.stored;
}

}  // namespace inspection_draft_impl

InspectionDraft InspectionDraft::fromJson(JsonView value) {
    using namespace inspection_draft_impl;
    InspectionDraft d;
    if (!value.isObject()) return d;
    d.car = value["car"].text().value_or(QString());
    d.odometer = value["odometer"].text().value_or(QString());
    d.notes = value["notes"].text().value_or(QString());
    d.states = textMap(value["states"]);
    d.itemNotes = textMap(value["itemNotes"]);
    // A missing list leaves codes empty as an optional, meaning that no read was done, whereas an
    // empty list means a read that found nothing. The report shows the two differently.
    if (const JsonView codes = value["codes"]; codes.isList()) {
        // A code without a status, or with a null one, is a stored code.
        d.codes = codes.list([](JsonView c) -> std::optional<InspectionCode> {
            // An entry without a text code is dropped and the rest of the list is kept.
            std::optional<QString> code = c["code"].text();
            if (!code) return std::nullopt;
            const JsonView status = c["status"];
            return InspectionCode{std::move(*code), status.isNull() ? QStringLiteral("stored") : status.textForm()};
        });
    }
    d.simulated = value["simulated"].flag();
    return d;
}

rt::Json InspectionDraft::toJson() const {
    using namespace inspection_draft_impl;
    rt::Json out = rt::Json::object();
    out["car"] = u8(car);
    out["odometer"] = u8(odometer);
    out["notes"] = u8(notes);
    out["states"] = textObject(states);
    out["itemNotes"] = textObject(itemNotes);
    // Written only when present, so that reading the draft back keeps "no read" apart from "no
    // codes".
    if (codes) {
        rt::Json list = rt::Json::array();
        for (const InspectionCode& c : *codes) list.push_back({{"code", u8(c.code)}, {"status", u8(c.status)}});
        out["codes"] = std::move(list);
    }
    if (simulated) out["simulated"] = true;
    return out;
}

InspectionCounts InspectionDraft::tally(const std::vector<InspectionSection>& sections) const {
    InspectionCounts n;
    qint64 all = 0;
    // The sections decide what is counted: a state kept for an item that is in none of them has no
    // effect.
    for (const InspectionSection& s : sections)
        for (const InspectionSection::Item& item : s.items) {
            ++all;
            const QString state = inspection_draft_impl::stateOf(*this, item.key);
            if (state == u"ok") ++n.ok;
            else if (state == u"issue") ++n.issues;
        }
    // Taken as the remainder, so the three counts add up to the number of items: 10 items with 6
    // ok and 1 issue leave 3.
    n.unchecked = all - n.ok - n.issues;
    return n;
}

rt::Json inspectionReport(const InspectionDraft& draft, const std::vector<InspectionSection>& sections, const InspectionWords& w,
                          const QString& language) {
    // Checked before any work, since calling an empty std::function would throw
    // std::bad_function_call, which says nothing about the cause.
    if (!w.summary) throw std::invalid_argument("the inspection report's words need the summary");
    using namespace inspection_draft_impl;
    const InspectionCounts n = draft.tally(sections);
    rt::Json doc = rt::Json::object();
    doc["locale"] = u8(language);
    doc["title"] = u8(w.title);
    doc["summary"] = u8(w.summary(n.ok, n.issues, n.unchecked));
    if (draft.simulated) doc["simulated"] = true;

    rt::Json facts = rt::Json::array();
    // A value of blanks alone counts as not given. The facts array itself is written even when it
    // stays empty.
    if (const QString car = draft.car.trimmed(); !car.isEmpty()) facts.push_back({{"label", u8(w.car)}, {"value", u8(car)}});
    if (const QString odo = draft.odometer.trimmed(); !odo.isEmpty()) facts.push_back({{"label", u8(w.odometer)}, {"value", u8(odo)}});
    doc["facts"] = std::move(facts);

    rt::Json list = rt::Json::array();
    for (const InspectionSection& s : sections) {
        rt::Json items = rt::Json::array();
        // The key is used only to find the state and the note in the draft; the report carries
        // just the label in the chosen language.
        for (const auto& [key, label] : s.itemsIn(language)) {
            const QString state = stateOf(draft, key);
            rt::Json item = {{"label", u8(label)}};
            // inspectionText looks for exactly this "unchecked" to leave an item out.
            item["state"] = state.isEmpty() ? std::string("unchecked") : u8(state);
            item["stateLabel"] = u8(state == u"ok" ? w.ok : state == u"issue" ? w.issue : w.unchecked);
            // A note on an item that is not an issue stays in the draft but does not reach the
            // report.
            if (state == u"issue") {
                const auto note = draft.itemNotes.find(key);
                if (note != draft.itemNotes.end() && !note->second.trimmed().isEmpty()) item["note"] = u8(note->second.trimmed());
            }
            items.push_back(std::move(item));
        }
        list.push_back({{"title", u8(s.title(language))}, {"items", std::move(items)}});
    }
    doc["sections"] = std::move(list);

    if (draft.codes) {
        doc["codesTitle"] = u8(w.codesTitle);
        rt::Json codes = rt::Json::array();
        for (const InspectionCode& c : *draft.codes) codes.push_back({{"code", u8(c.code)}, {"text", u8(statusLabel(w, c.status))}});
        // A read without codes gets one entry whose code is a dash. inspectionText compares with
        // the same dash and then prints the text alone, without brackets.
        if (codes.empty()) codes.push_back({{"code", "—"}, {"text", u8(w.noCodes)}});
        doc["codes"] = std::move(codes);
    }
    if (const QString notes = draft.notes.trimmed(); !notes.isEmpty()) {
        doc["notesTitle"] = u8(w.notes);
        doc["notes"] = u8(notes);
    }
    doc["disclaimer"] = u8(w.disclaimer);
    return doc;
}

QString inspectionText(const rt::Json& report) {
    using namespace inspection_draft_impl;
    QStringList lines;
    lines << jTextForm(report, "title") << jTextForm(report, "summary");
    if (const rt::Json& facts = jField(report, "facts"); facts.is_array())
        for (const rt::Json& f : facts) lines << jTextForm(f, "label") + QStringLiteral(": ") + jTextForm(f, "value");
    if (const rt::Json& sections = jField(report, "sections"); sections.is_array())
        for (const rt::Json& s : sections) {
            // The lines are gathered before the title is written, because only then is it known
            // whether the section has anything to show.
            QStringList checked;
            if (const rt::Json& items = jField(s, "items"); items.is_array())
                for (const rt::Json& i : items) {
                    const QString state = jTextForm(i, "state");
                    if (state == u"unchecked") continue;
                    QString line = (state == u"ok" ? QStringLiteral("✓ ") : QStringLiteral("✕ ")) + jTextForm(i, "label");
                    if (const rt::Json& note = jField(i, "note"); !note.is_null()) line += QStringLiteral(" — ") + jTextForm(note);
                    checked << line;
                }
            if (checked.isEmpty()) continue;
            // The empty string becomes a blank line that sets the section apart from what precedes
            // it.
            lines << QString() << jTextForm(s, "title") << checked;
        }
    if (const rt::Json& codes = jField(report, "codes"); codes.is_array()) {
        QStringList shown;
        for (const rt::Json& c : codes) {
            const QString code = jTextForm(c, "code");
            const QString text = jTextForm(c, "text");
            // A code P0300 with the text Pending reads "P0300 (Pending)", and several codes are
            // joined by commas on one line.
            shown << (code == u"—" ? text : code + QStringLiteral(" (") + text + u')');
        }
        lines << QString() << jTextForm(report, "codesTitle") + QStringLiteral(": ") + shown.join(QStringLiteral(", "));
    }
    if (const rt::Json& notes = jField(report, "notes"); !notes.is_null()) lines << QString() << jTextForm(notes);
    lines << QString() << jTextForm(report, "disclaimer");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace mer
