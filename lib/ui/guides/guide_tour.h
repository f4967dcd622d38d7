#pragma once
// The app tour: a spotlight over the home shell that dims the screen except a
// rounded hole around one control, with a card beside it saying what the
// control is for. Steps whose control cannot be found are skipped.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

class AppLocalizations;

struct GuideStep {
    std::optional<QString> spot;  // none: no target, the card over a fully dimmed screen
    int tab = 0;                  // the shell tab the target lives on
    QString title;
    QString text;
};

// The steps for an owner with a car (16) or without (8), in the table's language.
std::vector<GuideStep> guideSteps(const AppLocalizations& l, bool car);

// The nine spots of the home tab, in the order the tour looks for them.
const QStringList& homeTabSpots();

// The hole around a target rectangle: grown by 8, cut to the screen from x 6
// to W − 6 and from the top inset to H − 6. None without a target.
std::optional<QRectF> tourHole(const std::optional<QRectF>& target, double width, double height, double topInset);

// Where the card stands: its top edge (from the screen top) or its bottom
// edge (as a distance from the screen bottom).
struct TourCardPlace {
    std::optional<double> top;
    std::optional<double> bottom;
    bool operator==(const TourCardPlace&) const = default;
};
// On a screen so short that the bounds cross (H − 270 below the inset + 10)
// the card stands at the top inset + 10, so its title and buttons stay on the
// screen whichever side of the hole it would take.
TourCardPlace tourCardPlace(const std::optional<QRectF>& hole, double height, double topInset, double bottomInset);

struct GuideTourArgs {
    // Switches the shell to a tab (0 home, 1 log, 2 centres, 3 code, 4 settings).
    std::function<void(int)> switchTab;
    tk::Key key = tk::Key("guide-tour");
};

class GuideTour : public tk::StatefulWidget {
public:
    explicit GuideTour(GuideTourArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    GuideTourArgs args;
};

// Pushes the tour over the current page (the shell stays visible under the
// dim); completes when the tour page closes, with the shell on tab 0.
rt::Task<void> showGuideTour(tk::ContextRef context, std::function<void(int)> switchTab);

}  // namespace mer
