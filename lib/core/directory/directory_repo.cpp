#include "lib/core/directory/directory_repo.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/time.h"

#include <QSet>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace directory_repo_impl {

QString dirKey(const char* k) { return QString::fromLatin1(k); }

// A stored JSON text read with `reader`; none for an absent or undecodable text.
template <typename Reader>
auto dirDecode(const std::optional<QString>& text, Reader reader) -> std::optional<decltype(reader(rt::Json()))> {
    if (!text) return std::nullopt;
    const std::optional<rt::Json> doc = rt::tryParseJson(*text);
    if (!doc) return std::nullopt;
    return reader(*doc);
}

QString dirBannerPath(qint64 id, const char* tail) {
    return u"/banners/"_s + pathSegment(id) + QLatin1String(tail);
}

}  // namespace directory_repo_impl

using namespace directory_repo_impl;

std::vector<BannerAd> readBanners(const rt::Json& value) {
    std::vector<BannerAd> out;
    const rt::Json& list = jField(value, "banners");
    if (!list.is_array()) return out;
    for (const rt::Json& b : list)
        if (auto banner = BannerAd::tryParse(b)) out.push_back(std::move(*banner));
    return out;
}

DirectoryRepo::DirectoryRepo(ApiClient& api, KvStore& kv, rt::Clock& clock) : api_(&api), kv_(&kv), clock_(&clock) {}

QString DirectoryRepo::today() const { return rt::localDay(clock_->now()); }

void DirectoryRepo::load() {
    directory_ = dirDecode(kv_->getString(dirKey(kJson)), &Directory::fromJson).value_or(Directory());
    banners_ = dirDecode(kv_->getString(dirKey(kBanners)), &readBanners).value_or(std::vector<BannerAd>());
}

rt::Task<bool> DirectoryRepo::refresh() {
    const rt::LiveToken alive = live_.token();
    bool changed = false;

    std::optional<ApiClient::PublicText> answer;
    bool failed = false;
    try {
        std::optional<QString> etag = kv_->getString(dirKey(kEtag));
        auto get = api_->publicGet(u"/service-centers"_s, std::move(etag));
        answer = co_await std::move(get);
    } catch (const ApiException&) {
        failed = true;
    } catch (const NetworkException&) {
        failed = true;
    } catch (const FormatError&) {
        failed = true;
    }
    if (!alive) co_return false;
    if (!failed && answer) {  // none: 304, nothing new
        if (const std::optional<rt::Json> doc = rt::tryParseJson(answer->body)) {
            directory_ = Directory::fromJson(*doc);
            auto body = kv_->setString(dirKey(kJson), answer->body);
            co_await std::move(body);
            if (!alive) co_return true;
            if (answer->etag) {
                auto tag = kv_->setString(dirKey(kEtag), *answer->etag);
                co_await std::move(tag);
                if (!alive) co_return true;
            }
            changed = true;
        }
    }

    std::optional<ApiClient::PublicText> banners;
    failed = false;
    try {
        auto get = api_->publicGet(u"/banners"_s);
        banners = co_await std::move(get);
    } catch (const ApiException&) {
        failed = true;
    } catch (const NetworkException&) {
        failed = true;
    } catch (const FormatError&) {
        failed = true;
    }
    if (!alive) co_return changed;
    if (!failed && banners && kv_->getString(dirKey(kBanners)) != banners->body) {
        if (const std::optional<rt::Json> doc = rt::tryParseJson(banners->body)) {
            banners_ = readBanners(*doc);
            auto write = kv_->setString(dirKey(kBanners), banners->body);
            co_await std::move(write);
            changed = true;
        }
    }
    co_return changed;
}

rt::Task<void> DirectoryRepo::refreshMyRatings() {
    const rt::LiveToken alive = live_.token();
    std::vector<CenterRating> list;
    try {
        auto get = VehicleApi(*api_).myCenterRatings();
        list = co_await std::move(get);
    } catch (const ApiException&) {
        co_return;
    } catch (const NetworkException&) {
        co_return;
    } catch (const FormatError&) {
        co_return;  // a malformed answer keeps the stored ratings
    }
    if (!alive) co_return;
    std::map<qint64, qint64> ratings;
    for (const CenterRating& r : list) ratings[r.centerId] = r.stars;  // a later item wins
    auto save = saveMyRatings(std::move(ratings));
    co_await std::move(save);
}

std::map<qint64, qint64> DirectoryRepo::myRatings() const {
    std::map<qint64, qint64> out;
    const std::optional<rt::Json> stored = kv_->getJson(dirKey(kMyRatings));
    if (!stored || !stored->is_object()) return out;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        bool ok = false;
        const qint64 id = rt::toQString(it.key()).toLongLong(&ok);
        const auto stars = jExactInt(it.value());
        if (ok && stars) out[id] = *stars;
    }
    return out;
}

rt::Task<void> DirectoryRepo::saveMyRatings(std::map<qint64, qint64> ratings) {
    rt::Json o = rt::Json::object();
    for (const auto& [id, stars] : ratings) o[QString::number(id).toStdString()] = stars;
    auto write = kv_->setJson(dirKey(kMyRatings), o);
    co_await std::move(write);
}

rt::Task<void> DirectoryRepo::rate(ServiceCenter center, qint64 stars, QString comment) {
    const rt::LiveToken alive = live_.token();
    auto put = VehicleApi(*api_).rateCenter(center.id, stars, std::move(comment));
    const RatingSummary summary = co_await std::move(put);
    if (!alive) co_return;
    directory_ = directory_.withCenter(center.withRating(summary.average, summary.count));
    std::map<qint64, qint64> mine = myRatings();
    mine[center.id] = stars;
    auto save = saveMyRatings(std::move(mine));
    co_await std::move(save);
}

std::map<QString, QString> DirectoryRepo::dayLedger(const char* k) const {
    std::map<QString, QString> out;
    const std::optional<rt::Json> stored = kv_->getJson(dirKey(k));
    if (!stored || !stored->is_object()) return out;
    for (auto it = stored->begin(); it != stored->end(); ++it)
        if (auto day = jStr(it.value())) out[rt::toQString(it.key())] = *day;
    return out;
}

std::vector<BannerAd> DirectoryRepo::bannersFor(const QString& slot) const {
    const std::map<QString, QString> dismissed = dayLedger(kDismissed);
    const QString day = today();
    std::vector<BannerAd> out;
    for (const BannerAd& b : banners_) {
        if (!b.placements.contains(slot)) continue;
        const auto it = dismissed.find(QString::number(b.id));
        if (it != dismissed.end() && it->second == day) continue;
        if (b.action == u"center" && (!b.centerId || !directory_.center(*b.centerId))) continue;
        out.push_back(b);
    }
    return out;
}

rt::Task<void> DirectoryRepo::viewed(std::vector<BannerAd> shown) {
    const rt::LiveToken alive = live_.token();
    const QString day = today();
    std::map<QString, QString> ledger;
    for (auto& [id, d] : dayLedger(kViewed))
        if (d == day) ledger[id] = d;
    std::vector<qint64> fresh;
    for (const BannerAd& b : shown) {
        const QString id = QString::number(b.id);
        if (ledger.count(id)) continue;
        ledger[id] = day;  // also keeps a banner shown twice from counting twice
        fresh.push_back(b.id);
    }
    if (fresh.empty()) co_return;
    rt::Json o = rt::Json::object();
    for (const auto& [id, d] : ledger) o[id.toStdString()] = rt::fromQString(d);
    // The ledger is written before the first post, so a second call finds them counted.
    auto write = kv_->setJson(dirKey(kViewed), o);
    co_await std::move(write);
    if (!alive) co_return;
    ApiClient* api = api_;
    for (const qint64 id : fresh) {
        try {
            auto post = api->publicPost(dirBannerPath(id, "/view"));
            co_await std::move(post);
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
        }
        if (!alive) co_return;
    }
}

rt::Task<void> DirectoryRepo::tapped(BannerAd banner) {
    try {
        auto post = api_->publicPost(dirBannerPath(banner.id, "/tap"));
        co_await std::move(post);
    } catch (const ApiException&) {
    } catch (const NetworkException&) {
    }
}

rt::Task<void> DirectoryRepo::dismiss(BannerAd banner) {
    const QString day = today();
    rt::Json o = rt::Json::object();
    for (const auto& [id, d] : dayLedger(kDismissed))
        if (d == day) o[id.toStdString()] = rt::fromQString(d);
    o[QString::number(banner.id).toStdString()] = rt::fromQString(day);
    auto write = kv_->setJson(dirKey(kDismissed), o);
    co_await std::move(write);
}

std::optional<QString> DirectoryRepo::cityKey() const { return kv_->getString(dirKey(kCity)); }

rt::Task<void> DirectoryRepo::setCity(std::optional<QString> k) {
    if (k) {
        auto write = kv_->setString(dirKey(kCity), *k);
        co_await std::move(write);
    } else {
        auto remove = kv_->remove(dirKey(kCity));
        co_await std::move(remove);
    }
}

}  // namespace mer
