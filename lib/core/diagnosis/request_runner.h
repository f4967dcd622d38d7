#pragma once
// The diagnosis calls' requests run through an AuthedRun (see
// lib/core/service/authed_run.h): these helpers give the answer of the last run.
#include "lib/core/service/api_client.h"
#include "lib/core/service/authed_run.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace mer {

// ApiClient::call through `runner`; the answer of the last run.
rt::Task<rt::Json> runCall(AuthedRun runner, ApiClient* api, QByteArray method, QString path,
                           std::optional<rt::Json> body = std::nullopt);
// ApiClient::bytes through `runner`.
rt::Task<QByteArray> runBytes(AuthedRun runner, ApiClient* api, QString path, std::chrono::milliseconds timeout);
// ApiClient::upload through `runner`.
rt::Task<rt::Json> runUpload(AuthedRun runner, ApiClient* api, QString path, QByteArray data, QString fileName,
                             ApiQuery fields, std::chrono::milliseconds timeout);

}  // namespace mer
