#pragma once

// The send rules that several car-log collections share, for the loops of
// sync_queue.h: what a delete and an upload send, and how their answers count.

#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace mer {

// Deletes of one vehicle's collection. A delete the service answers 404 for
// was never there or is gone already: it counts as done.
struct GoneOn404Deletes {
    static constexpr bool kKeepWhenChanged = false;
    ApiClient* client;
    QString vehicleId;
    QString collection;
    rt::Task<void> send(const QString& id) const {
        return ignoreAnswer(client->call("DELETE", carlogPath(vehicleId, collection, id)));
    }
    static bool done(const ApiException& e) { return e.status() == 404; }
    static void settled(const QString&) {}
};

// Uploads of one vehicle's collection whose entries the service answers with
// its own copy: an upload answered 422 is refused, and an answer for the same
// id replaces the local entry. `State` holds the entries as `entries`.
template <class Entry, class State>
struct ReplacingPuts {
    using Answer = rt::Json;
    struct Refusal {};
    ApiClient* client;
    QString vehicleId;
    QString collection;
    State* s;
    const Entry* find(const QString& id) const { return s->entries.find(id); }
    static bool parked(const QString&) { return false; }
    rt::Task<rt::Json> send(const QString& id, const Entry& local) const {
        return client->call("PUT", carlogPath(vehicleId, collection, id), local.toBody());
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        if (e.status() != 422) return std::nullopt;
        return Refusal{};
    }
    static void changedMeanwhile(const QString&, const std::optional<rt::Json>&) {}
    static bool refused(const QString&, const Refusal&) { return true; }
    void accepted(const QString& id, rt::Json reply) const {
        Entry answer = Entry::fromJson(reply);
        if (answer.id == id) s->entries.put(id, std::move(answer));
    }
};

}  // namespace mer
