#pragma once
// The tile of one workshop job in the workshop's job lists: title and status
// pill, card number with customer and technician, the complaint, the
// promised time (red when late) and at most four of the job's codes.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/widgets.h"

#include <QString>
#include <QStringList>

namespace mer {

class GarageFacade;

// The text of a job status; any status outside the six known ones reads as
// closed.
QString jobStatus(const AppLocalizations& l, const QString& status);
// The trouble codes named in the row's complaint and findings that are
// generic or that the controller's catalog knows, in the order found.
QStringList jobCodes(GarageFacade& app, const PlaceJob& row);

struct JobCardArgs {
    PlaceJob row;
    // None while the list is busy: the tile then ignores taps.
    tk::VoidCallback onTap;
    tk::Key key;
};

// Keyed "job-" followed by the job id unless a key is given.
class JobCard : public tk::StatelessWidget {
public:
    static constexpr int kShownCodes = 4;
    explicit JobCard(JobCardArgs a);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobCardArgs args;
};

}  // namespace mer
