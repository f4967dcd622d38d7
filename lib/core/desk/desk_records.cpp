#include "lib/core/desk/desk_records.h"

#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QStringList>

namespace mer {

namespace desk_records_impl {

rt::Json textJson(const std::optional<QString>& t) { return t ? rt::fromQString(*t) : rt::Json(nullptr); }

rt::Json fieldOr(const rt::Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? rt::Json(nullptr) : *it;
}

}  // namespace desk_records_impl

QStringList deskSegments(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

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

std::optional<qint64> DeskQueuedWrite::idAt() const {
    const QStringList seg = deskSegments(path);
    if (seg.size() < 3) return std::nullopt;
    return deskParseInt(seg[2]);
}

std::optional<DeskQueuedWrite> DeskQueuedWrite::of(const rt::Json& json) {
    using namespace desk_records_impl;
    if (!json.is_object()) return std::nullopt;
    const auto id = jText(json, "id");
    const auto path = jText(json, "path");
    const auto method = jText(json, "method");
    const auto at = jTime(json, "at");
    if (!id || !path || !method || !at) return std::nullopt;
    DeskQueuedWrite o;
    o.id = *id;
    o.path = *path;
    o.method = *method;
    o.at = *at;
    o.key = jTextOrJson(jField(json, "key"));
    o.kind = jTextOrJson(jField(json, "kind"));
    o.body = fieldOr(json, "body");
    if (const auto t = jExactInt(json, "temp")) o.temp = *t;
    o.state = jText(json, "state") == QStringLiteral("refused") ? QStringLiteral("refused") : QStringLiteral("wait");
    o.code = jText(json, "code");
    o.message = jText(json, "message");
    o.reason = jText(json, "reason");
    o.today = jFlag(json, "today");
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
    j["temp"] = temp ? rt::Json(*temp) : rt::Json(nullptr);
    j["state"] = rt::fromQString(state);
    j["code"] = textJson(code);
    j["message"] = textJson(message);
    j["reason"] = textJson(reason);
    j["today"] = today;
    j["offline"] = offline;
    return j;
}

std::optional<DeskSent> DeskSent::of(const rt::Json& json) {
    using namespace desk_records_impl;
    if (!json.is_object()) return std::nullopt;
    const auto at = jTime(json, "at");
    const auto sentAt = jTime(json, "sentAt");
    if (!at || !sentAt) return std::nullopt;
    DeskSent s;
    s.at = *at;
    s.sentAt = *sentAt;
    s.id = jTextOrJson(jField(json, "id"));
    s.kind = jTextOrJson(jField(json, "kind"));
    s.body = fieldOr(json, "body");
    s.no = jText(json, "no");
    if (const auto n = json.find("notes"); n != json.end() && n->is_array())
        for (const auto& e : *n)
            if (e.is_object()) s.notes.push_back(e);
    s.seen = jFlag(json, "seen");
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
