#include "lib/core/dashcam/dashcam_store.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/base/uuid.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <initializer_list>

namespace mer {

namespace {

rt::Json text(const QString& s) { return rt::fromQString(s); }

rt::Json optText(const std::optional<QString>& s) { return s ? text(*s) : rt::Json(nullptr); }

// A stored integer setting: kept only when it is an integer among the allowed values.
qint64 allowed(const rt::Json& v, std::initializer_list<qint64> values, qint64 fallback) {
    const auto n = jExactInt(v);
    if (!n) return fallback;
    for (qint64 a : values)
        if (a == *n) return a;
    return fallback;
}

bool knownDriverId(const QString& id) {
    static const QStringList ids = {QStringLiteral("novatek"), QStringLiteral("hisnet"), QStringLiteral("ddpai"),
                                    QStringLiteral("ait"),     QStringLiteral("blackvue"), QStringLiteral("ambarella"),
                                    QStringLiteral("folder")};
    return ids.contains(id);
}

}  // namespace

DashCfg DashCfg::of(const std::optional<rt::Json>& json) {
    DashCfg c;
    if (!json || !json->is_object()) return c;
    const rt::Json& j = *json;
    c.on = jFlag(jField(j, "on"));
    if (const auto id = jText(j, "driver"); id && knownDriverId(*id)) c.driver = *id;
    const rt::Json& a = jField(j, "address");
    if (auto read = jText(a)) c.address = *read;
    c.newestFirst = jFlagDefaultTrue(jField(j, "newest"));
    c.capMb = allowed(jField(j, "cap"), {512, 1024, 2048, 4096, 8192}, 2048);
    c.days = allowed(jField(j, "days"), {3, 7, 14, 30, 0}, 7);
    c.autoUpload = jFlag(jField(j, "auto"));
    c.roundMb = allowed(jField(j, "round"), {200, 500, 1000, 2000, 0}, 500);
    c.mayPause = jFlag(jField(j, "pause"));
    c.lockedOnly = jFlag(jField(j, "locked"));
    c.forGood = jFlag(jField(j, "forever"));
    return c;
}

rt::Json DashCfg::toJson() const {
    rt::Json j = rt::Json::object();
    j["on"] = on;
    j["driver"] = optText(driver);
    j["address"] = text(address);
    j["newest"] = newestFirst;
    j["cap"] = capMb;
    j["days"] = days;
    j["auto"] = autoUpload;
    j["round"] = roundMb;
    j["pause"] = mayPause;
    j["locked"] = lockedOnly;
    j["forever"] = forGood;
    return j;
}

namespace dashcam_store_fields {
constexpr auto kItem = jsonFields(jsonField("key", &DcItem::key, &JsonView::str),
                                  jsonField("car", &DcItem::car, &JsonView::str),
                                  jsonField("have", &DcItem::have, &JsonView::exactInt<qint64>),
                                  jsonField("fails", &DcItem::fails, &JsonView::exactInt<qint64>),
                                  jsonField("total", &DcItem::total, &JsonView::exactInt<qint64>),
                                  jsonField("session", &DcItem::session, &JsonView::text),
                                  jsonField("ready", &DcItem::ready, &JsonView::flag),
                                  jsonField("locked", &DcItem::locked, &JsonView::flag),
                                  jsonField("keep", &DcItem::keep, &JsonView::flag));
}  // namespace dashcam_store_fields

std::optional<DcItem> DcItem::of(JsonView j) {
    if (!j.isObject()) return std::nullopt;
    std::optional<QString> id = j["id"].text();
    std::optional<QString> name = j["name"].text();
    if (!id || !name) return std::nullopt;
    DcItem it;
    it.id = std::move(*id);
    it.name = std::move(*name);
    dashcam_store_fields::kItem.read(j, it);
    if (const auto ms = j["taken"].exactInt()) it.taken = rt::Instant::fromMillis(*ms);
    return it;
}

namespace {
// Whole milliseconds, rounded towards minus infinity.
qint64 floorMillis(rt::Instant t) {
    qint64 ms = t.us / 1000;
    if (t.us % 1000 < 0) --ms;
    return ms;
}
}  // namespace

rt::Json DcItem::toJson() const {
    rt::Json j = rt::Json::object();
    j["id"] = text(id);
    j["key"] = text(key);
    j["name"] = text(name);
    j["have"] = have;
    j["total"] = total ? rt::Json(*total) : rt::Json(nullptr);
    j["ready"] = ready;
    j["taken"] = taken ? rt::Json(floorMillis(*taken)) : rt::Json(nullptr);
    j["locked"] = locked;
    j["keep"] = keep;
    j["car"] = text(car);
    j["session"] = optText(session);
    j["fails"] = fails;
    return j;
}

std::optional<DcRun> DcRun::of(const std::optional<rt::Json>& json) {
    if (!json || !json->is_object()) return std::nullopt;
    const rt::Json& j = *json;
    const auto atText = jStr(jField(j, "at"));
    if (!atText) return std::nullopt;
    const auto at = rt::parseIso(QStringView(*atText));
    if (!at) return std::nullopt;
    DcRun r;
    r.at = *at;
    r.cam = jStr(jField(j, "cam")).value_or(QStringLiteral("null"));
    r.drive = jStr(jField(j, "drive")).value_or(QStringLiteral("null"));
    r.pulled = jExactInt(jField(j, "pulled")).value_or(0);
    r.failed = jExactInt(jField(j, "failed")).value_or(0);
    r.uploaded = jExactInt(jField(j, "uploaded")).value_or(0);
    r.removed = jExactInt(jField(j, "removed")).value_or(0);
    r.rec = jFlag(jField(j, "rec"));
    return r;
}

rt::Json DcRun::toJson() const {
    rt::Json j = rt::Json::object();
    j["at"] = text(rt::isoUtcFull(at));
    j["cam"] = text(cam);
    j["drive"] = text(drive);
    j["pulled"] = pulled;
    j["failed"] = failed;
    j["uploaded"] = uploaded;
    j["removed"] = removed;
    j["rec"] = rec;
    return j;
}

QString toString(DcPhase phase) {
    static const char* names[] = {"idle", "asking", "listing", "copying", "uploading", "tidying", "fetching"};
    return QStringLiteral("DcPhase.") + QLatin1String(names[static_cast<int>(phase)]);
}

QString clipExtension(const QString& name) {
    static const QRegularExpression ext(QStringLiteral("\\.[A-Za-z0-9]{2,4}$"));
    const auto m = ext.match(name);
    return m.hasMatch() ? m.captured(0) : QStringLiteral(".mp4");
}

QString newClipId(const QString& name) {
    return newUuid() + clipExtension(name);
}

DcLedger DcLedger::of(const std::optional<rt::Json>& json) {
    DcLedger l;
    if (json && json->is_object()) l.map_ = *json;
    return l;
}

bool DcLedger::has(const QString& key) const { return map_.contains(rt::toUtf8(key)); }

std::optional<QString> DcLedger::mark(const QString& key) const {
    const auto it = map_.find(rt::toUtf8(key));
    if (it == map_.end()) return std::nullopt;
    return jStr(*it);
}

void DcLedger::set(const QString& key, const QString& mark) { map_[rt::toUtf8(key)] = text(mark); }

void DcLedger::remove(const QString& key) { map_.erase(rt::toUtf8(key)); }

void DcLedger::removeMarked(const QString& mark) {
    rt::Json kept = rt::Json::object();
    for (auto it = map_.begin(); it != map_.end(); ++it)
        if (jStr(it.value()) != mark) kept[it.key()] = it.value();
    map_ = std::move(kept);
}

void DcLedger::trim() {
    const auto n = map_.size();
    if (n <= static_cast<std::size_t>(kMax)) return;
    rt::Json kept = rt::Json::object();
    std::size_t skip = n - kMax, i = 0;
    for (auto it = map_.begin(); it != map_.end(); ++it, ++i)
        if (i >= skip) kept[it.key()] = it.value();
    map_ = std::move(kept);
}

QString clipKey(const QString& driverId, const QString& path, std::optional<rt::Instant> at) {
    return driverId + QLatin1Char('|') + path + QLatin1Char('|') +
           (at ? QString::number(floorMillis(*at)) : QString());
}

}  // namespace mer
