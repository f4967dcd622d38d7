#pragma once
// The workshop app: the root page a staff member of an open workshop or parts
// shop sees while workshop mode is on. Its tabs follow the workshop's rights
// and type; it keeps the desk's queue of writes moving (a flush and a
// warm-up at start, a flush check every 30 seconds and on every return to
// the foreground) and reloads the home or jobs tab quietly every minute.
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class PlaceShell : public tk::StatefulWidget {
public:
    static constexpr rt::Micros kRefreshEvery = rt::Micros(60'000'000);
    static constexpr rt::Micros kSyncEvery = rt::Micros(30'000'000);

    explicit PlaceShell(tk::Key key = "place-shell") : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;

    // Shows the live shell's jobs tab with `filter`; nothing without a live
    // shell or without a jobs tab.
    static void showJobs(const QString& filter);
};

}  // namespace mer
