#pragma once
// A call whose answer is read straight into its record. A long list (a page
// of a hundred thousand rows) costs more as a document and then records than
// as records made while its text is read: from the network the body is read
// by the record's own text reader, on a worker thread when long, and nothing
// else is made of it. An answer of the desk's offline layer (which keeps and
// mends answers as documents) is read from its document as before.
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
template <typename T>
rt::Task<T> apiCallRead(ApiClient* api, DeskEntry& desk, RunContext run, QByteArray method, QString path,
                        std::optional<ApiQuery> query, std::function<T(std::string_view)> fromText,
                        std::function<T(const rt::Json&)> fromJson) {
    if (desk.on()) {
        DeskCall call{.method = std::move(method), .path = std::move(path)};
        rt::Json answer = co_await deskSend(*api, desk, std::move(run), std::move(call), std::move(query));
        co_return co_await readAside<T>(std::move(answer), std::move(fromJson));
    }
    const rt::HttpResponse response = co_await api->send(std::move(method), api->apiUrl(path, query));
    if (response.status < 200 || response.status > 299) ApiClient::fail(response);
    if (response.body.isEmpty()) co_return fromJson(rt::Json::object());
    auto read = [body = response.body, status = response.status, fromText = std::move(fromText)]() -> T {
        try {
            return fromText(std::string_view(body.constData(), std::size_t(body.size())));
        } catch (const rt::JsonError&) {
            throw ApiException(status, QStringLiteral("server_error"), QStringLiteral("invalid json"));
        }
    };
    // A long answer is read on a worker thread: the screen that asked for it
    // keeps drawing its frames meanwhile.
    if (response.body.size() >= ApiClient::kReadAsideBytes) {
        rt::OnWorker<T> aside{nullptr, std::move(read), {}, {}};
        co_return co_await aside;
    }
    co_return read();
}

}  // namespace mer
