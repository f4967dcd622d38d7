/*
 * Carries the answer of a service request out of a runner that returns none itself. Each public
 * helper makes a shared slot, gives the runner a lambda that starts a fresh inner coroutine
 * writing into it, and reads the slot once the runner is done. If the runner starts the request
 * again, the later answer overwrites the earlier one.
 */
#include "lib/core/diagnosis/request_runner.h"

#include <memory>
#include <utility>

namespace mer {

namespace {

rt::Task<void> callInto(ApiClient* api, QByteArray method, QString path, std::optional<rt::Json> body,
                        std::shared_ptr<rt::Json> answer) {
    auto call = api->call(std::move(method), std::move(path), std::move(body));
    *answer = co_await std::move(call);
}

rt::Task<void> bytesInto(ApiClient* api, QString path, std::chrono::milliseconds timeout,
                         std::shared_ptr<QByteArray> answer) {
    auto call = api->bytes(std::move(path), std::nullopt, timeout);
    *answer = co_await std::move(call);
}

rt::Task<void> uploadInto(ApiClient* api, QString path, QByteArray data, QString fileName, ApiQuery fields,
                          std::chrono::milliseconds timeout, std::shared_ptr<rt::Json> answer) {
    auto call = api->upload(std::move(path), std::move(data), std::move(fileName), QStringLiteral("file"),
                            std::move(fields), timeout);
    *answer = co_await std::move(call);
}

}  // namespace

rt::Task<rt::Json> runCall(AuthedRun runner, ApiClient* api, QByteArray method, QString path,
                           std::optional<rt::Json> body) {
    auto answer = std::make_shared<rt::Json>();
    // The lambda passes copies of its captures and keeps its own, so a second run still finds the
    // method, path and body.
    auto run = runner([api, method, path, body, answer]() { return callInto(api, method, path, body, answer); });
    // A failure leaves the function here, before the slot is read.
    co_await std::move(run);
    co_return rt::Json(*answer);
}

rt::Task<QByteArray> runBytes(AuthedRun runner, ApiClient* api, QString path, std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<QByteArray>();
    auto run = runner([api, path, timeout, answer]() { return bytesInto(api, path, timeout, answer); });
    co_await std::move(run);
    co_return QByteArray(*answer);
}

rt::Task<rt::Json> runUpload(AuthedRun runner, ApiClient* api, QString path, QByteArray data, QString fileName,
                             ApiQuery fields, std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<rt::Json>();
    // Holding the data for another run is cheap, as copies of a QByteArray share one buffer.
    auto run = runner([api, path, data, fileName, fields, timeout, answer]() {
        return uploadInto(api, path, data, fileName, fields, timeout, answer);
    });
    co_await std::move(run);
    co_return rt::Json(*answer);
}

}  // namespace mer
