#pragma once
// One full scan of the car through the adapter, shown with the full scan
// view; for a workshop job also kept, sent and cleared under a permit.
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

// The title and the subtitle of a kind of pro scan ("Full check", ...).
QString proKindTitle(const AppLocalizations& l, ProKind kind);
QString proKindSubtitle(const AppLocalizations& l, ProKind kind);

class ProScanScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        ProKind kind = ProKind::full;
        std::optional<PlaceJob> job;
        std::optional<QString> make;
        // Handed over by the OBD screen; the runner and the link keep their
        // own limits, so a run is not bounded by it.
        rt::Micros timeLimit = rt::seconds(45);
        tk::Key key;
    };
    explicit ProScanScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
