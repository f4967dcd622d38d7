#pragma once
// Stored live-data rows of the chosen workshop's jobs: one entry per job and
// session ("desk.{place}.live.{job}.{session}"), sent to the service in
// batches of 60 and removed once it has taken them.
#include "lib/core/desk/offline/offline_place.h"
#include "runtime/task.h"

#include <QSet>
#include <QString>
#include <memory>

namespace mer {

class DeskLive {
public:
    explicit DeskLive(DeskCore& core) : core_(core) {}

    // The entry key of a job's live-data session in the chosen workshop.
    QString liveKey(qint64 job, qint64 session) const;
    // The live screen holds the key while it still records into it: a held
    // entry is left alone (sending it would end the recording).
    void hold(const QString& key) { held_.insert(key); }
    void release(const QString& key) { held_.remove(key); }
    // Sends every entry of the state's scope; never fails for network or
    // server failures.
    rt::Task<void> flush(std::shared_ptr<DeskPlace> p);

private:
    DeskCore& core_;
    QSet<QString> held_;
};

}  // namespace mer
