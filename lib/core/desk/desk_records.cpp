#include "lib/core/desk/desk_records.h"

#include "lib/core/base/json_read.h"
#include "runtime/time.h"

#include <QStringList>

namespace mer {

namespace desk_records_impl {

std::optional<QString> textOr(const rt::Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return rt::toQString(it->get_ref<const std::string&>());
}

QString textOrNull(const rt::Json& obj, const char* key) {
    // A missing or non-text value becomes the text "null".
    const auto it = obj.find(key);
    if (it == obj.end()) return QStringLiteral("null");
    if (it->is_string()) return rt::toQString(it->get_ref<const std::string&>());
    return rt::toQString(it->dump());
}

std::optional<rt::Instant> timeOf(const rt::Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return rt::parseIso(std::string_view(it->get_ref<const std::string&>()));
}

bool isTrue(const rt::Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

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
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

rt::Json DeskOut::b() const { return body.is_object() ? body : rt::Json::object(); }

std::optional<qint64> DeskOut::idAt() const {
    const QStringList seg = deskSegments(path);
    if (seg.size() < 3) return std::nullopt;
    return deskParseInt(seg[2]);
}

std::optional<DeskOut> DeskOut::of(const rt::Json& json) {
    using namespace desk_records_impl;
    if (!json.is_object()) return std::nullopt;
    const auto id = textOr(json, "id");
    const auto path = textOr(json, "path");
    const auto method = textOr(json, "method");
    const auto at = timeOf(json, "at");
    if (!id || !path || !method || !at) return std::nullopt;
    DeskOut o;
    o.id = *id;
    o.path = *path;
    o.method = *method;
    o.at = *at;
    o.key = textOrNull(json, "key");
    o.kind = textOrNull(json, "kind");
    o.body = fieldOr(json, "body");
    if (const auto t = jExactInt(json, "temp")) o.temp = *t;
    o.state = textOr(json, "state") == QStringLiteral("refused") ? QStringLiteral("refused") : QStringLiteral("wait");
    o.code = textOr(json, "code");
    o.message = textOr(json, "message");
    o.reason = textOr(json, "reason");
    o.today = isTrue(json, "today");
    o.offline = true;  // read back from the store: nobody waits for it
    return o;
}

rt::Json DeskOut::toJson() const {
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
    const auto at = timeOf(json, "at");
    const auto sentAt = timeOf(json, "sentAt");
    if (!at || !sentAt) return std::nullopt;
    DeskSent s;
    s.at = *at;
    s.sentAt = *sentAt;
    s.id = textOrNull(json, "id");
    s.kind = textOrNull(json, "kind");
    s.body = fieldOr(json, "body");
    s.no = textOr(json, "no");
    if (const auto n = json.find("notes"); n != json.end() && n->is_array())
        for (const auto& e : *n)
            if (e.is_object()) s.notes.push_back(e);
    s.seen = isTrue(json, "seen");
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
