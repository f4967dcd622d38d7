#pragma once
// How a caller wraps one service request: the application controller passes
// its signed-in wrapper (register when needed, repeat once after
// "unauthenticated"); tests and plain callers pass directRunner(). The runner
// gets a function that starts the request afresh on every call, runs it as
// often as its rules say and completes or fails as the last run did. The
// request keeps its answer itself (in state the function captured).
#include "lib/core/service/api_client.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace mer {

using RequestFn = std::function<rt::Task<void>()>;
using RequestRunner = std::function<rt::Task<void>(RequestFn)>;

// Runs the request once, as it is.
RequestRunner directRunner();

// ApiClient::call through `runner`; the answer of the last run.
rt::Task<rt::Json> runCall(RequestRunner runner, ApiClient* api, QByteArray method, QString path,
                           std::optional<rt::Json> body = std::nullopt);
// ApiClient::bytes through `runner`.
rt::Task<QByteArray> runBytes(RequestRunner runner, ApiClient* api, QString path, std::chrono::milliseconds timeout);
// ApiClient::upload through `runner`.
rt::Task<rt::Json> runUpload(RequestRunner runner, ApiClient* api, QString path, QByteArray data, QString fileName,
                             ApiQuery fields, std::chrono::milliseconds timeout);

}  // namespace mer
