/*
 * Keeps each wiring choice as one JSON value under its own key in the key-value store. The getters
 * read the store anew on every call and fall back to a default or to nothing, while the setters
 * are coroutines that await the store's write. No choice is held in the object itself, so copies
 * made over one store share what they read and write.
 */
#include "lib/core/wiring/wiring_choices.h"

#include "lib/core/base/json_read.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/book_text.h"
#include "runtime/json.h"

namespace mer::wiring {

namespace wiring_choices_impl {

std::optional<bool> flagOf(const KvStore& store, const QString& key) {
    const std::optional<rt::Json> kept = store.getJson(key);
    return kept ? jBool(*kept) : std::nullopt;
}

}  // namespace wiring_choices_impl

using wiring_choices_impl::flagOf;

bool WiringChoices::rightHand() const { return flagOf(*store_, rightHandKey()).value_or(false); }

rt::Task<void> WiringChoices::setRightHand(bool on) const { return setFlag(rightHandKey(), on); }

bool WiringChoices::lines() const { return flagOf(*store_, linesKey()).value_or(true); }

rt::Task<void> WiringChoices::setLines(bool on) const { return setFlag(linesKey(), on); }

rt::Task<void> WiringChoices::setFlag(QString key, bool on) const {
    co_await store_->setJson(key, rt::Json(on));
}

std::optional<bool> WiringChoices::diesel(const QString& carKey) const {
    const std::optional<rt::Json> kept = store_->getJson(dieselKey());
    return kept ? jBool(jField(*kept, carKey.toStdString())) : std::nullopt;
}

rt::Task<void> WiringChoices::setDiesel(QString carKey, bool diesel) const {
    // The choices of all cars share one object, so it is read, changed and written back whole:
    // {"a":true} with car "b" set to false becomes {"a":true,"b":false}. A stored value that is
    // not an object is replaced by a new one.
    rt::Json all = rt::Json::object();
    if (const std::optional<rt::Json> kept = store_->getJson(dieselKey()); kept && kept->is_object()) all = *kept;
    all[carKey.toStdString()] = diesel;
    co_await store_->setJson(dieselKey(), all);
}

QStringList WiringChoices::recentCars() const {
    QStringList out;
    const std::optional<rt::Json> kept = store_->getJson(recentKey());
    if (!kept || !kept->is_array()) return out;
    for (const rt::Json& e : *kept) out << jTextOrJson(e);
    return out;
}

rt::Task<void> WiringChoices::keepRecentCars(QStringList variantIds) const {
    rt::Json list = rt::Json::array();
    for (const QString& id : variantIds) list.push_back(id.toStdString());
    co_await store_->setJson(recentKey(), list);
}

std::optional<ProcedureCarChoice> WiringChoices::procedureCar() const {
    const std::optional<rt::Json> kept = store_->getJson(procedureCarKey());
    // at() needs the key to exist, so this check must stay ahead of it.
    if (!kept || !kept->is_object() || !kept->contains("model")) return std::nullopt;
    ProcedureCarChoice out{.model = jTextOrJson(kept->at("model")), .year = std::nullopt};
    out.year = jExactInt(*kept, "year");
    return out;
}

rt::Task<void> WiringChoices::keepProcedureCar(QString model, std::optional<qint64> year) const {
    // The year is written as null when there is none, so the record replaces the former one
    // without leaving an old year behind.
    rt::Json kept = {{"model", model.toStdString()}, {"year", nullptr}};
    if (year) kept["year"] = *year;
    co_await store_->setJson(procedureCarKey(), kept);
}

}  // namespace mer::wiring
