#pragma once
// The phone's page that reads engine values through the OBD adapter and
// sends them to the service as a live-data session of one job: the values
// the car offers, up to eight of them picked, the session's moment, then
// the recording (rows written once a second, sent in batches) until it is
// stopped, reaches its time limit, the adapter fails, the service closes it
// or the page is left. It only reads from the car. The recording is owned
// by a LiveRecording that outlives the page: leaving hands it the held rows.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

struct JobLiveScreenArgs {
    qint64 job = 0;
    LinkFactory links;
    rt::Micros pollPause = rt::milliseconds(120);
    tk::Key key;
};
class JobLiveScreen : public tk::StatefulWidget {
public:
    static constexpr int kMostValues = 8;
    explicit JobLiveScreen(JobLiveScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    JobLiveScreenArgs args;
};

class AppLocalizations;
// "Before the repair", "After the repair", else "Watching only".
QString lvMoment(const AppLocalizations& l, const QString& word);
// The reason a session ended: the time limit, the size limit, a newer session, else stopped.
QString lvWhy(const AppLocalizations& l, const std::optional<QString>& word);

// Whole minutes padded to two digits, ":", the seconds padded to two (425 s: "07:05").
QString lvClock(qint64 seconds);

}  // namespace mer
