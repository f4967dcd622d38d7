#pragma once
// The themes the user made and the theme chosen for the in-car screen, kept
// on the device first and brought in step with the user's account by sync():
// every change is stored at once with the list of changes not yet sent; a
// sync sends them and then takes the service's list as the truth.
#include "lib/core/looks/theme_recipe.h"
#include "lib/core/catalog/themes.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

class OwnThemes {
public:
    static constexpr const char* kStoreKey = "themes.own";
    // The collection counts as full from this many themes on.
    static constexpr int kLimit = 12;

    // Both must outlive the collection.
    OwnThemes(ApiClient& api, KvStore& store);
    OwnThemes(const OwnThemes&) = delete;
    OwnThemes& operator=(const OwnThemes&) = delete;

    // Reads the stored record; a missing or malformed one gives an empty
    // collection.
    void load();
    // Keeps the recipe as the theme "my_" + id (replacing one of that id in
    // place) and marks it to be sent.
    rt::Task<void> put(QString id, ThemeRecipe recipe);
    // Drops the theme "my_" + id and marks it to be deleted on the service;
    // clears the car choice when it named that theme.
    rt::Task<void> remove(QString id);
    // The theme of the in-car screen (none clears it), to be sent.
    rt::Task<void> chooseForCar(std::optional<QString> themeId);
    // Forgets everything, the stored record included.
    rt::Task<void> clear();
    // Sends the pending deletes, puts and car choice, then takes the
    // service's list. A refusal of the service ends the run quietly; a
    // network failure ends it and is passed on. The state is stored in
    // every case.
    rt::Task<void> sync();

    bool full() const { return themes_.size() >= std::size_t(kLimit); }
    // Theme id -> theme map, in insertion order.
    const rt::Json& themes() const { return themes_; }
    const QStringList& puts() const { return puts_; }
    const QStringList& deletes() const { return deletes_; }
    const std::optional<QString>& car() const { return car_; }
    bool carDirty() const { return carDirty_; }
    // The themes that parse, in map order.
    const std::vector<ThemeDef>& list() const { return list_; }

private:
    void parse();
    rt::Task<void> save();
    rt::Task<void> runSync();

    ApiClient& api_;
    KvStore& store_;
    rt::Json themes_ = rt::Json::object();
    QStringList puts_;     // local ids, each once, in the order added
    QStringList deletes_;  // local ids, each once, in the order added
    std::optional<QString> car_;
    bool carDirty_ = false;
    std::vector<ThemeDef> list_;
    rt::Liveness live_;
};

}  // namespace mer
