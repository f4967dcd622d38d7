#pragma once
// The write path of the desk: a write of one of the desk's kinds is queued
// with its idempotency key and, where it makes something, a temporary id,
// tried at once and, when it cannot be sent, answered locally; any other
// write must reach the server now. Also the local answers: the page a queued
// write changes, and the edits of queued lines and till entries done on the
// queued write itself.
#include "lib/core/desk/offline/offline_place.h"
#include "lib/core/desk/offline/offline_replay.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace mer {

class DeskWrites {
public:
    DeskWrites(DeskCore& core, DeskReplay& replay) : core_(core), replay_(replay) {}

    rt::Task<rt::Json> write(std::shared_ptr<DeskPlace> p, RunContext run, DeskCall write);

private:
    rt::Task<rt::Json> direct(std::shared_ptr<DeskPlace> p, RunContext run, QByteArray method, QString path,
                              std::optional<rt::Json> body);
    // Editing or dropping a queued line, or voiding a queued till entry, on
    // the queued write; none for any other write.
    rt::Task<std::optional<rt::Json>> local(std::shared_ptr<DeskPlace> p, QString kind, QString path, rt::Json body);
    // The page a queued write changes with every waiting write applied, or
    // an answer made from the write itself.
    rt::Task<std::optional<rt::Json>> answerOf(std::shared_ptr<DeskPlace> p, DeskQueuedWrite write);
    // A cached page (empty query) with the waiting writes applied.
    rt::Task<std::optional<rt::Json>> page(std::shared_ptr<DeskPlace> p, QString path, DeskQuery query);

    DeskCore& core_;
    DeskReplay& replay_;
};

}  // namespace mer
