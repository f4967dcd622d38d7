#pragma once
// The training feature's state for the whole program: the films the service
// lists for each language (kept in the key-value store so they are there
// offline), the films the user has watched, whether the one-time training
// offer was made, and the training book of the current language once read.
//
// Stored keys: "training.films.<lang>" (the last answer of GET /training for
// that language, as it came), "training.watched" (JSON array of film keys in
// the order first watched), "training.offered" ("1" once offered). Nothing is
// copied into memory: every read goes to the store.
#include "lib/core/training/training_book.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

struct TrainingFilm {
    QString key;     // a film whose key equals a chapter key belongs to it
    QString title;   // empty when missing
    QString watch;   // absolute http or https address
    QString poster;  // empty when missing
    std::optional<qint64> seconds;

    // None unless the value is an object with a text "key" and a text
    // "watch" that is an http or https address.
    static std::optional<TrainingFilm> of(JsonView value);
    // "m:ss" (minutes not folded into hours); empty without seconds.
    QString clock() const;
};

class TrainingDesk {
public:
    static constexpr const char* kFilmsPrefix = "training.films.";
    static constexpr const char* kWatchedKey = "training.watched";
    static constexpr const char* kOfferedKey = "training.offered";

    // The store and the client must outlive the desk; `language` gives the
    // app language code and is asked at every use.
    TrainingDesk(KvStore& store, ApiClient& api, std::function<QString()> language)
        : store_(store), api_(api), language_(std::move(language)) {}
    TrainingDesk(const TrainingDesk&) = delete;
    TrainingDesk& operator=(const TrainingDesk&) = delete;

    // Fetches the film list of the current language and keeps it when it is
    // a JSON object; listeners are told after any JSON answer. A network or
    // service failure, or an answer that is not JSON, changes nothing.
    rt::Task<void> refresh();
    // The book of the current language: the held one when it was read for
    // this language, else read now and held. A failed read holds nothing new.
    rt::Task<TrainingBook::Ptr> book();

    std::vector<TrainingFilm> parts() const;
    std::optional<TrainingFilm> full() const;
    // The first short film with this key (never the full film).
    std::optional<TrainingFilm> film(const QString& id) const;

    // Keys of watched films in the order first watched, each once.
    QStringList watched() const;
    rt::Task<void> markWatched(QString key);

    bool offered() const;
    rt::Task<void> markOffered();
    // Allows the home shell's one-time offer; start-up switches it on.
    bool mayOffer = false;

    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    std::optional<rt::Json> document() const;
    void notifyListeners();

    KvStore& store_;
    ApiClient& api_;
    std::function<QString()> language_;
    TrainingBook::Ptr kept_;
    std::optional<QString> keptLanguage_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
