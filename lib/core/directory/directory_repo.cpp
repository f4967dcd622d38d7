/*
 * Answers from memory for the directory and the banners, which load() fills from the key-value
 * store and refresh() replaces when the service sends a body that parses. Own ratings, views and
 * dismissals have no copy in memory: they are read from the store on each use, and each write
 * replaces the whole object under its key. Both ledgers map a banner id to a local day, so an
 * entry lapses by no longer matching today(). The revision number follows the directory alone, not
 * the banners.
 */
#include "lib/core/directory/directory_repo.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QSet>
#include <algorithm>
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
    // A text that parses but has the wrong shape still reaches the reader, which gives its own
    // empty result; the caller's default is for absent or unparsable text.
    return reader(*doc);
}

QString dirBannerPath(qint64 id, const char* tail) {
    return u"/banners/"_s + pathSegment(id) + QLatin1String(tail);
}

// The ratings with each given one set: an id already there keeps its place,
// a new one goes to the end, a later one for the same centre wins.
std::vector<std::pair<qint64, qint64>> dirSetRatings(std::vector<std::pair<qint64, qint64>> ratings,
                                                      const std::vector<CenterRating>& set) {
    // With {5: 3, 9: 4} held and 9: 2, 7: 5, 7: 1 given, the result is {5: 3, 9: 2, 7: 1}.
    for (const CenterRating& r : set) {
        auto it = std::find_if(ratings.begin(), ratings.end(), [&](const auto& e) { return e.first == r.centerId; });
        if (it != ratings.end())
            it->second = r.stars;
        else
            ratings.emplace_back(r.centerId, r.stars);
    }
    return ratings;
}

}  // namespace directory_repo_impl

using namespace directory_repo_impl;

// Used for the stored text as well as for a fresh answer, so both are read by the same rules.
std::vector<BannerAd> readBanners(JsonView value) { return value["banners"].list(&BannerAd::tryParse); }

DirectoryRepo::DirectoryRepo(ApiClient& api, KvStore& kv, rt::Clock& clock) : api_(&api), kv_(&kv), clock_(&clock) {}

QString DirectoryRepo::today() const { return rt::localDay(clock_->now()); }

void DirectoryRepo::load() {
    directory_ = dirDecode(kv_->getString(dirKey(kJson)), &Directory::fromJson).value_or(Directory());
    // Goes up even when nothing was stored, because the directory object is replaced all the same.
    ++revision_;
    banners_ = dirDecode(kv_->getString(dirKey(kBanners)), &readBanners).value_or(std::vector<BannerAd>());
}

// The two documents are fetched one after the other and fail apart: when the directory request
// fails, the banners are still asked for. Only the service, network and format exceptions count as
// such a failure; another kind leaves the coroutine.
rt::Task<bool> DirectoryRepo::refresh() {
    co_await rt::ownedBy(live_.token());
    bool changed = false;

    std::optional<ApiClient::PublicText> answer;
    bool failed = false;
    try {
        // The tag stored with the last body lets the service answer 304 in place of sending the
        // same directory again.
        std::optional<QString> etag = kv_->getString(dirKey(kEtag));
        answer = co_await api_->publicGet(u"/service-centers"_s, std::move(etag));
    } catch (const ApiException&) {
        failed = true;
    } catch (const NetworkException&) {
        failed = true;
    } catch (const FormatError&) {
        failed = true;
    }
    if (!failed && answer) {  // none: 304, nothing new
        if (const std::optional<rt::Json> doc = rt::tryParseJson(answer->body)) {
            directory_ = Directory::fromJson(*doc);
            ++revision_;
            // The body is written before its tag. If the process ends between the two, the old tag
            // merely fetches the directory once more; a new tag beside an old body would earn a
            // 304 and keep the old body in place.
            auto body = kv_->setString(dirKey(kJson), answer->body);
            co_await std::move(body);
            if (answer->etag) {
                co_await kv_->setString(dirKey(kEtag), *answer->etag);
            }
            changed = true;
        }
    }

    std::optional<ApiClient::PublicText> banners;
    // Cleared for the second request, else a failed directory request would also throw away a good
    // banners answer.
    failed = false;
    try {
        banners = co_await api_->publicGet(u"/banners"_s);
    } catch (const ApiException&) {
        failed = true;
    } catch (const NetworkException&) {
        failed = true;
    } catch (const FormatError&) {
        failed = true;
    }
    // Banners come without a tag, so comparing the text with the stored one is what detects a
    // change; an equal body is neither parsed nor written. With nothing stored, the comparison
    // differs for every body, even an empty one.
    if (!failed && banners && kv_->getString(dirKey(kBanners)) != banners->body) {
        if (const std::optional<rt::Json> doc = rt::tryParseJson(banners->body)) {
            banners_ = readBanners(*doc);
            co_await kv_->setString(dirKey(kBanners), banners->body);
            changed = true;
        }
    }
    co_return changed;
}

rt::Task<void> DirectoryRepo::refreshMyRatings() {
    co_await rt::ownedBy(live_.token());
    const VehicleApi calls(*api_);
    std::vector<CenterRating> list;
    try {
        list = co_await calls.myCenterRatings();
    } catch (const ApiException&) {
        co_return;
    } catch (const NetworkException&) {
        co_return;
    } catch (const FormatError&) {
        co_return;  // a malformed answer keeps the stored ratings
    }
    // Built from an empty list, so a rating the service no longer lists disappears here; a centre
    // listed twice ends with its later stars.
    auto save = saveMyRatings(dirSetRatings({}, list));
    co_await std::move(save);
}

// A pair that does not read as two integers is skipped alone: {"12": 5, "x": 3} gives just (12,
// 5).
std::vector<std::pair<qint64, qint64>> DirectoryRepo::ratingList() const {
    std::vector<std::pair<qint64, qint64>> out;
    const std::optional<rt::Json> stored = kv_->getJson(dirKey(kMyRatings));
    if (!stored || !stored->is_object()) return out;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        const std::optional<qint64> id = rt::parseInt(std::string_view(it.key()));
        const auto stars = jExactInt(it.value());
        if (id && stars) out.emplace_back(*id, *stars);
    }
    return out;
}

std::map<qint64, qint64> DirectoryRepo::myRatings() const {
    std::map<qint64, qint64> out;
    for (const auto& [id, stars] : ratingList()) out[id] = stars;
    return out;
}

// Replaces the whole stored object, so callers pass the full list and not only what changed. Ids
// become decimal text because JSON keys are text; ratingList() parses them back.
rt::Task<void> DirectoryRepo::saveMyRatings(std::vector<std::pair<qint64, qint64>> ratings) {
    rt::Json o = rt::Json::object();
    for (const auto& [id, stars] : ratings) o[QString::number(id).toStdString()] = stars;
    auto write = kv_->setJson(dirKey(kMyRatings), o);
    co_await std::move(write);
}

rt::Task<void> DirectoryRepo::rate(ServiceCenter center, qint64 stars, QString comment) {
    co_await rt::ownedBy(live_.token());
    const VehicleApi calls(*api_);
    // Nothing is caught around the request: when it fails, neither the directory nor the stored
    // stars have been touched yet.
    const RatingSummary summary = co_await calls.rateCenter(center.id, stars, std::move(comment));
    // The centre as the directory holds it now: a refresh that came while
    // the rating was on its way is kept, with the new figures on it.
    const ServiceCenter* held = directory_.center(center.id);
    // The held pointer goes into directory_, so it is looked up after the request, when no refresh
    // can come between, and withRating() makes its copy before the assignment replaces what it
    // points to.
    directory_ = directory_.withCenter((held ? *held : center).withRating(summary.average, summary.count));
    ++revision_;
    CenterRating mine{center.id, stars};
    try {
        auto save = saveMyRatings(dirSetRatings(ratingList(), {mine}));
        co_await std::move(save);
    } catch (const std::exception&) {
        // The service counted the rating: it was sent, even if this device
        // could not write down the owner's stars.
    }
}

// Entries of every day are returned; the callers compare the day with today(). An entry whose
// value is not text is skipped.
std::vector<std::pair<QString, QString>> DirectoryRepo::dayLedger(const char* k) const {
    std::vector<std::pair<QString, QString>> out;
    const std::optional<rt::Json> stored = kv_->getJson(dirKey(k));
    if (!stored || !stored->is_object()) return out;
    for (auto it = stored->begin(); it != stored->end(); ++it)
        if (auto day = jStr(it.value())) out.emplace_back(rt::toQString(it.key()), *day);
    return out;
}

std::vector<BannerAd> DirectoryRepo::bannersFor(const QString& slot) const {
    const QString day = today();
    QSet<QString> dismissedToday;
    for (const auto& [id, d] : dayLedger(kDismissed))
        if (d == day) dismissedToday.insert(id);
    std::vector<BannerAd> out;
    for (const BannerAd& b : banners_) {
        if (!b.placements.contains(slot)) continue;
        if (dismissedToday.contains(QString::number(b.id))) continue;
        // Looked up on each call, so a centre that a refresh drops takes its banner with it, and
        // one that returns brings it back.
        if (b.action == u"center" && (!b.centerId || !directory_.center(*b.centerId))) continue;
        out.push_back(b);
    }
    return out;
}

rt::Task<void> DirectoryRepo::viewed(std::vector<BannerAd> shown) {
    co_await rt::ownedBy(live_.token());
    const QString day = today();
    // With 3 stored for yesterday and 4 for today, showing 3, 4, 3 starts from {4}, adds 3 once
    // and posts one view, for 3. Writing this object is also what clears out earlier days.
    rt::Json o = rt::Json::object();  // today's entries, in stored order
    for (const auto& [id, d] : dayLedger(kViewed))
        if (d == day) o[id.toStdString()] = rt::fromQString(d);
    std::vector<qint64> fresh;
    for (const BannerAd& b : shown) {
        const std::string id = QString::number(b.id).toStdString();
        if (o.contains(id)) continue;
        o[id] = rt::fromQString(day);  // also keeps a banner shown twice from counting twice
        fresh.push_back(b.id);
    }
    if (fresh.empty()) co_return;
    // The ledger is written before the first post, so a second call finds them counted.
    co_await kv_->setJson(dirKey(kViewed), o);
    // Held in a local so that the loop reads no member between its posts; the client outlives the
    // repository.
    ApiClient* api = api_;
    for (const qint64 id : fresh) {
        // Caught for each banner, so one failed post does not stop the others. The ledger already
        // holds the failed one, so it is not sent again that day.
        try {
            co_await api->publicPost(dirBannerPath(id, "/view"));
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
        }
    }
}

// Keeps no ledger, unlike viewed(): the same banner tapped twice is posted twice.
rt::Task<void> DirectoryRepo::tapped(BannerAd banner) {
    try {
        co_await api_->publicPost(dirBannerPath(banner.id, "/tap"));
    } catch (const ApiException&) {
    } catch (const NetworkException&) {
    }
}

// Works on the device alone and sends nothing. Only today's entries are carried over, so each
// dismissal also drops those of earlier days from the ledger.
rt::Task<void> DirectoryRepo::dismiss(BannerAd banner) {
    const QString day = today();
    rt::Json o = rt::Json::object();
    for (const auto& [id, d] : dayLedger(kDismissed))
        if (d == day) o[id.toStdString()] = rt::fromQString(d);
    o[QString::number(banner.id).toStdString()] = rt::fromQString(day);
    co_await kv_->setJson(dirKey(kDismissed), o);
}

std::optional<QString> DirectoryRepo::cityKey() const { return kv_->getString(dirKey(kCity)); }

rt::Task<void> DirectoryRepo::setCity(std::optional<QString> k) {
    if (k) {
        co_await kv_->setString(dirKey(kCity), *k);
    } else {
        co_await kv_->remove(dirKey(kCity));
    }
}

}  // namespace mer
