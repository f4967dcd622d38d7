#pragma once
// What tests read off a request their fake server or client received, and the
// failure a task ended with.
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace mtest {

// The header of that name (case-insensitive) as text, or none.
inline std::optional<QString> headerOf(const rt::HttpRequest& r, const QByteArray& name) {
    for (const auto& [n, v] : r.headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return QString::fromUtf8(v);
    return std::nullopt;
}

// The request body as JSON (null for no body).
inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::parseJson(r.body); }

// Runs a task to its end and gives the exception of type E it raised, or none.
template <typename E, typename T>
std::optional<E> failureOf(rt::Task<T>&& task) {
    try {
        rt::waitFor(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace mtest
