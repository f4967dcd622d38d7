#pragma once
// The read path of the desk: network first; without a connection the cached
// answer, then the offline search, then an answer made from the queued writes
// alone; every answer with the waiting writes applied. And the warm-up, which
// reads ahead the pages a staff member may use so that they are cached.
#include "lib/core/desk/offline/offline_place.h"
#include "lib/core/desk/offline/offline_replay.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/run_context.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace mer {

class DeskReads {
public:
    DeskReads(DeskCore& core, DeskReplay& replay) : core_(core), replay_(replay) {}

    rt::Task<rt::Json> read(std::shared_ptr<DeskPlace> p, RunContext run, QString path, std::optional<ApiQuery> query);
    // At most once per 15 minutes and workshop; never fails for the network.
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller);

private:
    rt::Task<std::optional<rt::Json>> warmRead(std::shared_ptr<DeskPlace> p, QString path,
                                               std::optional<ApiQuery> query);

    DeskCore& core_;
    DeskReplay& replay_;
    // The state the last warm-up was for, and when it started.
    std::weak_ptr<DeskPlace> warmedFor_;
    std::optional<rt::Instant> warmAt_;
};

}  // namespace mer
