#pragma once
// A call whose answer is read straight into its record. A long list (a page
// of a hundred thousand rows) costs more as a document and then records than
// as records made while its text is read: from the network the body is read
// by the record's own text reader, on a worker thread when long, and nothing
// else is made of it. The desk's offline layer hands over a long answer of
// the network as its text too (DeskEntry::readAnswer); an answer it makes
// or mends (from its cache, with waiting writes on it) as its document.
#include "lib/core/base/json_aside.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/worker.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace mer {

// As deskSend(api, desk, run, {method, path}, query) without a body, the
// answer read by `fromText(body)` when it comes from the network and by
// `fromJson(document)` when the desk layer gives it (while it is on), under ApiClient::readJson's rules: a failure
// status raises as fail(), an empty body reads as {}, and a body `fromText`
// refuses as JSON (rt::JsonError) raises ApiException(status, "server_error",
// "invalid json"). `fromText` must read a document that is not an object as
// `fromJson` reads {}; what else either raises reaches the caller as it is.
// `fromText(body)` of an answer that came with `status`, on a worker thread
// when long (the screen that asked for it keeps drawing its frames
// meanwhile); a body it refuses as JSON raises ApiException(status,
// "server_error", "invalid json").
template <typename T>
rt::Task<T> apiReadText(QByteArray body, int status, std::function<T(std::string_view)> fromText) {
    const bool aside = body.size() >= ApiClient::kReadAsideBytes;
    auto read = [body = std::move(body), status, fromText = std::move(fromText)]() -> T {
        try {
            return fromText(std::string_view(body.constData(), std::size_t(body.size())));
        } catch (const rt::JsonError&) {
            throw ApiException(status, QStringLiteral("server_error"), QStringLiteral("invalid json"));
        }
    };
    if (aside) {
        rt::OnWorker<T> worker{nullptr, std::move(read), {}, {}};
        co_return co_await worker;
    }
    co_return read();
}

template <typename T>
rt::Task<T> apiCallRead(ApiClient* api, DeskEntry& desk, RunContext run, QByteArray method, QString path,
                        std::optional<ApiQuery> query, std::function<T(std::string_view)> fromText,
                        std::function<T(const rt::Json&)> fromJson) {
    if (desk.on() && method == "GET") {
        // A long answer of the network comes as its text, read here as one
        // that comes past the desk is.
        DeskAnswer answer = co_await desk.readAnswer(std::move(run), std::move(path), std::move(query));
        if (!answer.text.isEmpty()) co_return co_await apiReadText<T>(std::move(answer.text), answer.status, std::move(fromText));
        co_return co_await readAside<T>(std::move(answer.json), std::move(fromJson));
    }
    if (desk.on()) {
        DeskCall call{.method = std::move(method), .path = std::move(path)};
        rt::Json answer = co_await deskSend(*api, desk, std::move(run), std::move(call), std::move(query));
        co_return co_await readAside<T>(std::move(answer), std::move(fromJson));
    }
    const rt::HttpResponse response = co_await api->send(std::move(method), api->apiUrl(path, query));
    if (response.status < 200 || response.status > 299) ApiClient::fail(response);
    if (response.body.isEmpty()) co_return fromJson(rt::Json::object());
    co_return co_await apiReadText<T>(response.body, response.status, std::move(fromText));
}

}  // namespace mer
