#pragma once
// The one way the desk's typed calls reach the service: through the sign-in
// runner given (the controller's wrapper, or directRun()).
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace mer {

// One JSON call through the sign-in runner (runAuthed; an empty one fails).
rt::Task<rt::Json> deskCall(ApiClient* api, AuthedRun authed, RunContext run, QByteArray method, QString path,
                            std::optional<rt::Json> body = std::nullopt, std::optional<ApiQuery> query = std::nullopt);

}  // namespace mer
