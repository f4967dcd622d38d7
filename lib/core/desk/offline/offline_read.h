#pragma once
// The read path of the desk: network first; without a connection the cached
// answer, then the offline search, then an answer made from the queued writes
// alone; every answer with the waiting writes applied. And the warm-up, which
// reads ahead the pages a staff member may use so that they are cached.
#include "lib/core/desk/offline/offline_place.h"
#include "lib/core/desk/offline/offline_replay.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/run_context.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace mer {

class DeskReads {
public:
    DeskReads(DeskCore& core, DeskReplay& replay) : core_(core), replay_(replay) {}

    rt::Task<rt::Json> read(std::shared_ptr<DeskPlace> p, RunContext run, QString path, std::optional<ApiQuery> query);
    // The same, a long answer of the network given as the text that came
    // when no waiting write reaches it (it is kept as that text too).
    rt::Task<DeskAnswer> readAnswer(std::shared_ptr<DeskPlace> p, RunContext run, QString path,
                                    std::optional<ApiQuery> query);
    // At most once per 15 minutes and workshop; never fails for the network.
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller);

private:
    // A long answer's text as it came: checked, kept and indexed as it is,
    // and handed on (as a document when waiting writes go on it). None when
    // it must be read as a document instead (the fast reader refused it, or
    // its root is no object): then `answer` holds that document.
    rt::Task<std::optional<DeskAnswer>> keepText(std::shared_ptr<DeskPlace> p, QString mapped, DeskQuery q,
                                                 rt::HttpResponse response, std::optional<rt::Json>& answer);
    // A read of the warm-up: its answer's members `names` (a long answer's
    // read from its text on a worker, the rest of it never made), or none
    // when the service refused it.
    rt::Task<std::optional<rt::Json>> warmRead(std::shared_ptr<DeskPlace> p, QString path,
                                               std::optional<ApiQuery> query, std::vector<std::string_view> names);

    DeskCore& core_;
    DeskReplay& replay_;
    // The state the last warm-up was for, and when it started.
    std::weak_ptr<DeskPlace> warmedFor_;
    std::optional<rt::Instant> warmAt_;
};

}  // namespace mer
