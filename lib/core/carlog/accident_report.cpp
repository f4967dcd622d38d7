/*
 * Reads an accident draft from stored JSON, writes it back, and builds from it a report document
 * and a message text. Reading is lenient and field by field, so one bad value costs only itself.
 * accidentReport works from the draft's trimmed fields and the caller's words, time and car line;
 * it does not look at the draft's own time or ticked steps. accidentMessage takes the finished
 * document, has inspectionText render it and then adjusts the bullets and spacing of that text.
 */
#include "lib/core/carlog/accident_report.h"

#include "lib/core/base/json_view.h"
#include "lib/core/carcheck/inspection_draft.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <stdexcept>
#include <string>

namespace mer {
namespace accident_report_impl {

std::string u8(const QString& text) { return text.toStdString(); }

// The first `n` UTF-16 units of `text`, never ending inside a surrogate pair.
QString cut(const QString& text, qsizetype n) {
    if (text.size() <= n) return text;
    // When the last unit kept would be the first half of a pair, one unit less is taken. With n =
    // 200 and an emoji at units 199 and 200, the result has 199 units and the emoji is left whole
    // for the rest.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

}  // namespace accident_report_impl

AccidentDraft AccidentDraft::fromJson(JsonView value) {
    AccidentDraft d;
    if (!value.isObject()) return d;
    for (const char* id : kAccidentFields)
        if (auto read = value[id].text()) d.fields[QString::fromLatin1(id)] = *read;
    // A repeated step id is kept once, at its first place. The ids are not compared with
    // kAccidentSteps, so an unknown one is kept too.
    for (const QString& id : value["done"].strList())
        if (!d.done.contains(id)) d.done << id;
    d.at = value["at"].time();
    return d;
}

rt::Json AccidentDraft::toJson(rt::Instant when) const {
    using accident_report_impl::u8;
    rt::Json out = rt::Json::object();
    for (const char* id : kAccidentFields) {
        const auto it = fields.find(QString::fromLatin1(id));
        // A field absent from the map is written as an empty text, so the stored object has a key
        // for each of kAccidentFields.
        out[id] = it == fields.end() ? std::string() : u8(it->second);
    }
    rt::Json steps = rt::Json::array();
    for (const QString& id : done) steps.push_back(u8(id));
    out["done"] = std::move(steps);
    // The time written is the argument, not the draft's own `at`.
    out["at"] = u8(isoLocal(when));
    return out;
}

rt::Json accidentReport(const AccidentDraft& draft, const AccidentWords& w, const QString& locale, const QString& when,
                        const std::optional<QString>& carLine) {
    // Checked before anything is built: calling an empty std::function would throw
    // std::bad_function_call, and only for drafts with a detail filled in.
    if (!w.label) throw std::invalid_argument("the accident report's words need the fields' labels");
    using accident_report_impl::cut;
    using accident_report_impl::u8;
    // Trimming here makes a field of nothing but spaces count as unfilled.
    const auto filled = [&](const char* id) {
        const auto it = draft.fields.find(QString::fromLatin1(id));
        return it == draft.fields.end() ? QString() : it->second.trimmed();
    };
    rt::Json doc = rt::Json::object();
    doc["locale"] = u8(locale);
    doc["title"] = u8(w.title);

    rt::Json facts = rt::Json::array({rt::Json{{"label", u8(w.when)}, {"value", u8(when)}}});
    if (const QString place = filled("place"); !place.isEmpty()) facts.push_back({{"label", u8(w.place)}, {"value", u8(cut(place, kAccidentCut))}});
    if (carLine) facts.push_back({{"label", u8(w.car)}, {"value", u8(cut(*carLine, kAccidentCut))}});
    doc["facts"] = std::move(facts);

    rt::Json items = rt::Json::array();
    for (const char* id : {"name", "phone", "plate", "car", "insurer"}) {
        const QString value = filled(id);
        if (value.isEmpty()) continue;
        // The value keeps its own left-to-right order inside any page.
        const QString joined = w.label(QString::fromLatin1(id)) + QStringLiteral(": ") + QChar(0x2066) + value + QChar(0x2069);
        const QString label = cut(joined, kAccidentCut);
        rt::Json item = {{"label", u8(label)}, {"state", "ok"}, {"stateLabel", "—"}};
        // The rest starts at label.size(), not at kAccidentCut, because cut may stop one unit
        // early. A joined text of 308 units gives a label of 200 and a note of 108; whatever lies
        // beyond the note's own 200 is dropped.
        if (joined.size() > label.size()) item["note"] = u8(cut(joined.mid(label.size()), kAccidentCut));
        items.push_back(std::move(item));
    }
    if (items.empty()) items.push_back({{"label", "—"}, {"state", "unchecked"}, {"stateLabel", "—"}});
    doc["sections"] = rt::Json::array({rt::Json{{"title", u8(w.other)}, {"items", std::move(items)}}});

    if (const QString what = filled("what"); !what.isEmpty()) {
        doc["notesTitle"] = u8(w.what);
        doc["notes"] = u8(what);
    }
    doc["disclaimer"] = u8(w.disclaimer);
    return doc;
}

QString accidentMessage(rt::Json report) {
    report["summary"] = "";
    QString text = inspectionText(report);
    // With the multiline option ^ matches at the start of each line; without it only the very
    // first line could get its bullet.
    static const QRegularExpression ticks(QStringLiteral("^✓ "), QRegularExpression::MultilineOption);
    static const QRegularExpression breaks(QStringLiteral("\n{3,}"));
    text.replace(ticks, QStringLiteral("• "));
    text.replace(breaks, QStringLiteral("\n\n"));
    return text;
}

QString isoLocal(rt::Instant t) {
    const rt::DateTimeParts p = rt::localParts(t);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%06d", p.year, p.month, p.day, p.hour, p.minute, p.second, p.micro);
}

}  // namespace mer
