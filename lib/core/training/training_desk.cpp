/*
 * Fetches the training films, keeps them per language in the key-value store and answers questions
 * about them from there. refresh writes the service's answer; document reads it back for the
 * current language, and parts, full and film build on document, so a language switch shows in the
 * next call. The book is the exception: it is held in memory with the language it was read for.
 * refresh and markWatched tell the listeners after their writes.
 */
#include "lib/core/training/training_desk.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <QUrl>

namespace mer {

std::optional<TrainingFilm> TrainingFilm::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> key = value["key"].text();
    if (!key) return std::nullopt;
    const std::optional<QString> watch = value["watch"].text();
    if (!watch) return std::nullopt;
    const QString address = *watch;
    // Strict parsing refuses a malformed address instead of repairing it. A relative one such as
    // "films/1" can be a valid URL but has an empty scheme, so the scheme test below turns it
    // away.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http") return std::nullopt;
    TrainingFilm film;
    film.key = std::move(*key);
    film.watch = address;
    film.title = value["title"].textForm();
    film.poster = value["poster"].textForm();
    film.seconds = value["seconds"].exactInt();
    return film;
}

// 125 seconds give "2:05" and 3725 give "62:05"; a length of 0 is still a length and gives "0:00".
QString TrainingFilm::clock() const {
    if (!seconds) return {};
    const qint64 s = *seconds;
    return QString::number(s / 60) + u':' + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

rt::Task<void> TrainingDesk::refresh() {
    // Tied to live_ before the network wait, because the code after it uses the store, the
    // language and the listeners.
    co_await rt::ownedBy(live_.token());
    std::optional<ApiClient::PublicText> answer;
    try {
        answer = co_await api_.publicGet(QStringLiteral("/training"));
    } catch (const ApiException&) {
        co_return;
    } catch (const NetworkException&) {
        co_return;
    } catch (const FormatError&) {
        co_return;
    }
    if (!answer) co_return;
    const std::optional<rt::Json> body = rt::tryParseJson(answer->body);
    if (!body) co_return;
    if (body->is_object()) {
        co_await store_.setString(QString::fromLatin1(kFilmsPrefix) + language_(), answer->body);
    }
    notifyListeners();
}

rt::Task<TrainingBook::Ptr> TrainingDesk::book() {
    const QString code = language_();
    if (kept_ && keptLanguage_ == code) co_return kept_;
    co_await rt::ownedBy(live_.token());
    TrainingBook::Ptr read = co_await TrainingBook::load(code);
    // Set only after the read has succeeded, so a failure leaves the earlier book and its language
    // paired. The code was taken before the wait, so the label fits the book even if the language
    // changes meanwhile. One book is held: going to another language and back reads again.
    kept_ = read;
    keptLanguage_ = code;
    co_return read;
}

std::optional<rt::Json> TrainingDesk::document() const {
    std::optional<rt::Json> doc = store_.getJson(QString::fromLatin1(kFilmsPrefix) + language_());
    if (!doc || !doc->is_object()) return std::nullopt;
    return doc;
}

std::vector<TrainingFilm> TrainingDesk::parts() const {
    std::vector<TrainingFilm> out;
    const std::optional<rt::Json> doc = document();
    if (!doc) return out;
    const auto list = doc->find("parts");
    if (list == doc->end() || !list->is_array()) return out;
    // A bad entry is dropped by itself; the films around it stay.
    for (const rt::Json& v : *list)
        if (auto film = TrainingFilm::of(v)) out.push_back(std::move(*film));
    return out;
}

std::optional<TrainingFilm> TrainingDesk::full() const {
    const std::optional<rt::Json> doc = document();
    if (!doc) return std::nullopt;
    const auto f = doc->find("full");
    if (f == doc->end()) return std::nullopt;
    return TrainingFilm::of(*f);
}

std::optional<TrainingFilm> TrainingDesk::film(const QString& id) const {
    for (TrainingFilm& f : parts())
        if (f.key == id) return std::move(f);
    return std::nullopt;
}

QStringList TrainingDesk::watched() const {
    QStringList out;
    const std::optional<rt::Json> stored = store_.getJson(QString::fromLatin1(kWatchedKey));
    if (!stored || !stored->is_array()) return out;
    for (const rt::Json& v : *stored) {
        const QString key = jTextOrJson(v);
        if (!out.contains(key)) out.push_back(key);
    }
    return out;
}

rt::Task<void> TrainingDesk::markWatched(QString key) {
    co_await rt::ownedBy(live_.token());
    QStringList keys = watched();
    // With a, b stored, marking a leaves a, b and marking c gives a, b, c. The list is written and
    // the listeners are told in both cases.
    if (!keys.contains(key)) keys.push_back(key);
    rt::Json list = rt::Json::array();
    for (const QString& k : keys) list.push_back(rt::fromQString(k));
    co_await store_.setJson(QString::fromLatin1(kWatchedKey), list);
    notifyListeners();
}

bool TrainingDesk::offered() const { return store_.getString(QString::fromLatin1(kOfferedKey)) == QStringLiteral("1"); }

// Tells no listener; whoever needs the change has to ask offered() again.
rt::Task<void> TrainingDesk::markOffered() {
    co_await store_.setString(QString::fromLatin1(kOfferedKey), QStringLiteral("1"));
}

int TrainingDesk::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void TrainingDesk::removeListener(int id) { listeners_.erase(id); }

void TrainingDesk::notifyListeners() {
    // The functions are copied first, so a listener may add or remove listeners while it runs
    // without upsetting the loop over the map. Such changes count from the next round.
    std::vector<std::function<void()>> now;
    for (const auto& [id, f] : listeners_) now.push_back(f);
    for (const auto& f : now) f();
}

}  // namespace mer
