/*
 * Holds the user's themes as a JSON map, with two queues of local ids not yet sent and a flag for
 * an unsent car choice. A change edits this state in memory, then save() rebuilds the parsed list
 * and writes the whole record. load() has to come before the first change, which would otherwise
 * store a record built from the empty state over the old one. sync() lets runSync() work through
 * the queues and fetch the service's list, then saves whatever state that left.
 */
#include "lib/core/looks/own_themes.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace mer {
namespace own_themes_impl {

// The map keys and the car choice use this form, while the two queues and the service paths use
// the bare local id: "a1" is stored under "my_a1".
std::string ownKey(const QString& localId) { return "my_" + localId.toStdString(); }

void addOnce(QStringList& list, const QString& id) {
    if (!list.contains(id)) list.append(id);
}

QStringList textsOf(const rt::Json& value) {
    QStringList out;
    for (const QString& item : jStrList(value)) addOnce(out, item);
    return out;
}

rt::Json arrayOf(const QStringList& list) {
    rt::Json out = rt::Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// The path of a theme on the service; none for an id that cannot be one
// ("", "." or "..").
std::optional<QString> themePath(const QString& id) {
    try {
        return QStringLiteral("/me/themes/") + pathSegment(id);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace own_themes_impl

OwnThemes::OwnThemes(ApiClient& api, KvStore& store) : api_(api), store_(store) {}

void OwnThemes::load() {
    using namespace own_themes_impl;
    themes_ = rt::Json::object();
    puts_.clear();
    deletes_.clear();
    car_.reset();
    carDirty_ = false;
    const std::optional<rt::Json> record = store_.getJson(QString::fromLatin1(kStoreKey));
    if (record && record->is_object()) {
        // Entries that are objects are kept even if they do not parse as a theme, so themes_ can
        // hold more entries than list_, and full() counts them.
        const rt::Json& themes = jField(*record, "themes");
        if (themes.is_object())
            for (const auto& [key, value] : themes.items())
                if (value.is_object()) themes_[key] = value;
        puts_ = textsOf(jField(*record, "puts"));
        deletes_ = textsOf(jField(*record, "deletes"));
        if (auto car = jText(*record, "car")) car_ = std::move(*car);
        carDirty_ = jFlag(*record, "carDirty");
    }
    parse();
}

void OwnThemes::parse() {
    using namespace own_themes_impl;
    list_.clear();
    for (const auto& [key, value] : themes_.items())
        if (auto def = ThemeDef::tryParse(value)) list_.push_back(std::move(*def));
}

rt::Task<void> OwnThemes::save() {
    using namespace own_themes_impl;
    parse();
    rt::Json record = {{"themes", themes_},
                       {"puts", arrayOf(puts_)},
                       {"deletes", arrayOf(deletes_)},
                       {"car", car_ ? rt::Json(car_->toStdString()) : rt::Json(nullptr)},
                       {"carDirty", carDirty_}};
    auto write = store_.setJson(QString::fromLatin1(kStoreKey), record);
    co_await std::move(write);
}

rt::Task<void> OwnThemes::put(QString id, ThemeRecipe recipe) {
    using namespace own_themes_impl;
    rt::Json body = recipe.toBody();
    // toBody() gives neither of these two fields. They stay on the device, since runSync() sends
    // only the six keys it names.
    body["id"] = ownKey(id);
    body["names"] = {{"ar", recipe.name.toStdString()}, {"en", recipe.name.toStdString()}};
    themes_[ownKey(id)] = std::move(body);
    // An id queued here leaves the other queue, and remove() does the reverse, so the last change
    // to a theme decides what is sent.
    addOnce(puts_, id);
    deletes_.removeAll(id);
    auto write = save();
    co_await std::move(write);
}

rt::Task<void> OwnThemes::remove(QString id) {
    using namespace own_themes_impl;
    themes_.erase(ownKey(id));
    puts_.removeAll(id);
    addOnce(deletes_, id);
    if (car_ && car_->toStdString() == ownKey(id)) car_.reset();
    co_await save();
}

rt::Task<void> OwnThemes::chooseForCar(std::optional<QString> themeId) {
    using namespace own_themes_impl;
    car_ = std::move(themeId);
    carDirty_ = true;
    co_await save();
}

rt::Task<void> OwnThemes::clear() {
    using namespace own_themes_impl;
    themes_ = rt::Json::object();
    puts_.clear();
    deletes_.clear();
    // Emptied by hand because this path does not go through save(), which would rebuild it.
    list_.clear();
    car_.reset();
    carDirty_ = false;
    co_await store_.remove(QString::fromLatin1(kStoreKey));
}

rt::Task<void> OwnThemes::sync() {
    using namespace own_themes_impl;
    co_await rt::ownedBy(live_.token());
    // Kept until after the save, because a catch block cannot co_await and the progress made must
    // be stored before the caller sees the failure.
    std::exception_ptr failure;
    try {
        co_await runSync();
    } catch (const ApiException&) {
        // The service refused a step: what was done stays done, the rest
        // waits for the next run.
    } catch (...) {
        failure = std::current_exception();
    }
    co_await save();
    if (failure) std::rethrow_exception(failure);
}

rt::Task<void> OwnThemes::runSync() {
    using namespace own_themes_impl;
    co_await rt::ownedBy(live_.token());

    // Loops over a copy, since the body removes ids from deletes_ and other calls may change it
    // while a request is awaited.
    const QStringList deletes = deletes_;
    for (const QString& id : deletes) {
        const auto path = themePath(id);
        if (path) {
            auto call = api_.call("DELETE", *path);
            co_await std::move(call);
        }
        // Reached once the call has succeeded, or when the id has no path and could not be sent at
        // all. A call that throws leaves the id queued.
        deletes_.removeAll(id);
    }

    const QStringList puts = puts_;
    for (const QString& id : puts) {
        const auto it = themes_.find(ownKey(id));
        const auto path = themePath(id);
        // An id whose theme is no longer in the map is dropped from the queue without a request.
        if (it != themes_.end() && it->is_object() && path) {
            rt::Json body = rt::Json::object();
            for (const char* key : {"name", "light", "dark", "shape", "pattern", "motion"}) {
                const auto field = it->find(key);
                body[key] = field != it->end() ? *field : rt::Json(nullptr);
            }
            // 422 and 404 count as settled, so a theme the service will not take does not hold up
            // those behind it. Other errors end the run with this id still queued.
            try {
                auto call = api_.call("PUT", *path, std::move(body));
                co_await std::move(call);
            } catch (const ApiException& e) {
                if (e.status() != 422 && e.status() != 404) throw;
            }
        }
        puts_.removeAll(id);
    }

    if (carDirty_) {
        rt::Json body = {{"themeId", car_ ? rt::Json(car_->toStdString()) : rt::Json(nullptr)}};
        try {
            auto call = api_.call("PUT", QStringLiteral("/me/car-theme"), std::move(body));
            co_await std::move(call);
        } catch (const ApiException& e) {
            if (e.status() != 422) throw;
        }
        carDirty_ = false;
    }

    // Must follow the sends: the reply replaces both the map and the car choice, so fetching it
    // earlier would lose changes not yet sent.
    const rt::Json reply = co_await api_.call("GET", QStringLiteral("/me/themes"));
    rt::Json fresh = rt::Json::object();
    const rt::Json& list = jField(reply, "themes");
    if (list.is_array()) {
        for (const auto& item : list) {
            if (!item.is_object()) continue;
            const std::optional<std::string_view> id = jUtf8(jField(item, "id"));
            if (!id) continue;
            rt::Json theme = item;
            // Restores the flat "name" that a later PUT of this theme reads; empty when there is
            // no Arabic name.
            theme["name"] = jUtf8(jField(jField(item, "names"), "ar")).value_or(std::string_view());
            fresh[std::string(*id)] = std::move(theme);
        }
    }
    themes_ = std::move(fresh);
    car_ = jText(reply, "carThemeId");
}

}  // namespace mer
