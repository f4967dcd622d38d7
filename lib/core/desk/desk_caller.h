#pragma once
// The one way the desk's typed calls reach the service: handed to the desk
// layer (which queues, caches and replays), through the sign-in runner given
// (the controller's wrapper, or directRun()).
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace mer {


// One JSON call through the sign-in runner (runAuthed; an empty one fails):
// to the desk layer while a workshop is chosen, else straight to the service.
rt::Task<rt::Json> deskCall(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, DeskCall call,
                            std::optional<ApiQuery> query = std::nullopt);
// A read, or a write that must reach the server now.
rt::Task<rt::Json> deskCall(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, QByteArray method,
                            QString path, std::optional<rt::Json> body = std::nullopt,
                            std::optional<ApiQuery> query = std::nullopt);
// A write of one of the desk's kinds (desk_kind::...), with that kind's method.
rt::Task<rt::Json> deskWrite(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, QStringView kind,
                             QString path, std::optional<rt::Json> body = std::nullopt);

}  // namespace mer
