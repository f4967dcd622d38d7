#pragma once
// Keeps the service-centre directory and the sponsor banners on the device and
// refreshes them from the service (the directory with an entity tag, the
// banners whole); keeps the owner's own ratings and sends new ones; counts
// banner views once per local day and every tap; hides a dismissed banner
// for the rest of the day; remembers the city chosen for distances.
#include "lib/core/directory/directory_records.h"
#include "runtime/task.h"

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace rt {
class Clock;
}

namespace mer {

class ApiClient;
class KvStore;

class DirectoryRepo {
public:
    static constexpr const char* kJson = "directory.json";
    static constexpr const char* kEtag = "directory.etag";
    static constexpr const char* kBanners = "directory.banners";
    static constexpr const char* kMyRatings = "directory.myRatings";
    static constexpr const char* kDismissed = "directory.dismissed";
    static constexpr const char* kViewed = "directory.viewed";
    static constexpr const char* kCity = "directory.city";

    // `api`, `kv` and `clock` must outlive the repository.
    DirectoryRepo(ApiClient& api, KvStore& kv, rt::Clock& clock);
    DirectoryRepo(const DirectoryRepo&) = delete;
    DirectoryRepo& operator=(const DirectoryRepo&) = delete;

    const Directory& directory() const { return directory_; }
    // Goes up whenever the directory is replaced: what is worked out from it
    // once (the services offered) is kept until then.
    quint64 revision() const { return revision_; }
    const std::vector<BannerAd>& banners() const { return banners_; }

    // Reads the stored directory and banners.
    void load();
    // Refreshes both documents; answers whether either changed. Service and
    // network failures and unreadable bodies change nothing.
    rt::Task<bool> refresh();
    // Replaces the stored own ratings by the service's list (signed; run
    // inside the controller's authenticated wrapper). Failures keep them.
    rt::Task<void> refreshMyRatings();
    // Centre id -> the owner's stars, read from storage on every use.
    std::map<qint64, qint64> myRatings() const;
    // Sends the owner's rating (signed) and shows the returned figures on the
    // centre in memory; every failure reaches the caller.
    rt::Task<void> rate(ServiceCenter center, qint64 stars, QString comment);
    // The banners to show in a slot: placed there, not dismissed today, and
    // for a centre banner only when the centre is in the directory.
    std::vector<BannerAd> bannersFor(const QString& slot) const;
    // Counts the views of shown banners, each at most once per local day.
    rt::Task<void> viewed(std::vector<BannerAd> shown);
    // Counts a tap; failures reach nobody.
    rt::Task<void> tapped(BannerAd banner);
    // Hides the banner for the rest of the day.
    rt::Task<void> dismiss(BannerAd banner);
    std::optional<QString> cityKey() const;
    // Stores the key, or forgets it for none.
    rt::Task<void> setCity(std::optional<QString> key);

    // The local day of the clock's time, "YYYY-MM-DD".
    QString today() const;

private:
    // A stored map of banner id -> day, in stored order, keys and values as text.
    std::vector<std::pair<QString, QString>> dayLedger(const char* key) const;
    // The stored own ratings that read well, in stored order.
    std::vector<std::pair<qint64, qint64>> ratingList() const;
    rt::Task<void> saveMyRatings(std::vector<std::pair<qint64, qint64>> ratings);

    ApiClient* api_;
    KvStore* kv_;
    rt::Clock* clock_;
    Directory directory_;
    quint64 revision_ = 0;
    std::vector<BannerAd> banners_;
    rt::Liveness live_;
};

// The banners of a banners answer ({"banners": [...]}); anything else gives none.
std::vector<BannerAd> readBanners(JsonView value);

}  // namespace mer
