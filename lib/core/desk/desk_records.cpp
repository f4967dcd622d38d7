/*
 * Reads and writes the JSON form of queued writes and sent writes, and holds the two path helpers.
 * Each toJson uses the key names its matching of looks for, so a stored record can be read back. A
 * record that lacks a required field gives none as a whole, while the other fields fall back or
 * stay none.
 */
#include "lib/core/desk/desk_records.h"

#include "lib/core/base/json_view.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QStringList>

namespace mer {

namespace desk_records_impl {

rt::Json textJson(const std::optional<QString>& t) { return t ? rt::fromQString(*t) : rt::Json(nullptr); }

}  // namespace desk_records_impl

QStringList deskSegments(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// The characters are checked by hand first, so only an optional "-" followed by ASCII digits gets
// to rt::parseInt. "12" and "-3" pass, while "+5", " 5", "1.5" and a lone "-" give none.
std::optional<qint64> deskParseInt(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    if (text[0] == u'-') i = 1;
    if (i >= text.size()) return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
    return rt::parseInt(QStringView(text));
}

rt::Json DeskQueuedWrite::b() const { return body.is_object() ? body : rt::Json::object(); }

// "/shop/jobs/-3/lines" splits into shop, jobs, -3 and lines and gives -3. "/shop/jobs" has only
// two pieces and "/shop/jobs/new" has no number in third place, so both give none.
std::optional<qint64> DeskQueuedWrite::idAt() const {
    const QStringList seg = deskSegments(path);
    if (seg.size() < 3) return std::nullopt;
    return deskParseInt(seg[2]);
}

std::optional<DeskQueuedWrite> DeskQueuedWrite::of(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const auto id = json["id"].text();
    const auto path = json["path"].text();
    const auto method = json["method"].text();
    const auto at = json["at"].time();
    if (!id || !path || !method || !at) return std::nullopt;
    DeskQueuedWrite o;
    o.id = *id;
    o.path = *path;
    o.method = *method;
    o.at = *at;
    o.key = json["key"].textOrJson();
    o.kind = json["kind"].textOrJson();
    o.body = json["body"].carried();
    if (const auto t = json["temp"].exactInt()) o.temp = *t;
    // Whatever is not exactly "refused", a missing state included, reads as "wait", so waits() is
    // true for it.
    o.state = json["state"].text() == QStringLiteral("refused") ? QStringLiteral("refused") : QStringLiteral("wait");
    o.code = json["code"].text();
    o.message = json["message"].text();
    o.reason = json["reason"].text();
    o.today = json["today"].flag();
    o.offline = true;  // read back from the store: nobody waits for it
    return o;
}

rt::Json DeskQueuedWrite::toJson() const {
    using namespace desk_records_impl;
    rt::Json j = rt::Json::object();
    j["id"] = rt::fromQString(id);
    j["key"] = rt::fromQString(key);
    j["method"] = rt::fromQString(method);
    j["path"] = rt::fromQString(path);
    j["body"] = body;
    j["kind"] = rt::fromQString(kind);
    j["at"] = rt::fromQString(rt::isoUtcFull(at));
    // An absent value is stored as null under its key rather than left out.
    j["temp"] = temp ? rt::Json(*temp) : rt::Json(nullptr);
    j["state"] = rt::fromQString(state);
    j["code"] = textJson(code);
    j["message"] = textJson(message);
    j["reason"] = textJson(reason);
    j["today"] = today;
    j["offline"] = offline;
    return j;
}

std::optional<DeskSent> DeskSent::of(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const auto at = json["at"].time();
    const auto sentAt = json["sentAt"].time();
    // Unlike a queued write, only the two times are required here; id and kind do not decide
    // whether the record is kept.
    if (!at || !sentAt) return std::nullopt;
    DeskSent s;
    s.at = *at;
    s.sentAt = *sentAt;
    s.id = json["id"].textOrJson();
    s.kind = json["kind"].textOrJson();
    s.body = json["body"].carried();
    s.no = json["no"].text();
    // notes starts as an empty array and is only appended to, so hasNotes is false when nothing
    // was read.
    for (rt::Json& note : json["notes"].list([](JsonView e) { return e.map(); })) s.notes.push_back(std::move(note));
    s.seen = json["seen"].flag();
    return s;
}

rt::Json DeskSent::toJson() const {
    using namespace desk_records_impl;
    rt::Json j = rt::Json::object();
    j["id"] = rt::fromQString(id);
    j["kind"] = rt::fromQString(kind);
    j["body"] = body;
    j["at"] = rt::fromQString(rt::isoUtcFull(at));
    j["sentAt"] = rt::fromQString(rt::isoUtcFull(sentAt));
    j["no"] = textJson(no);
    j["notes"] = notes;
    j["seen"] = seen;
    return j;
}

}  // namespace mer
