#pragma once
// Cards of the owner's screens that read cached server views: the next
// reminder, the one-line
// hint comparing a typed price with what other owners paid, and the frame of
// screens whose content comes from the server but may be shown from a copy.
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace mer {

class AppLocalizations;
struct PriceFigure;

// What a price is against the usual range of a figure.
enum class PriceVerdict { none, usual, below, above, farAbove };
PriceVerdict priceVerdict(const PriceFigure& figure, std::optional<double> price);
// The hint's text for a verdict and the formatted range.
QString priceHintText(const AppLocalizations& l, PriceVerdict verdict, const QString& range);

// The home card of the current car's next maintenance reminder (from the
// cached reminders view), with the odometer question when the reading is old;
// a tap opens the reminders screen.
class NextReminderCard : public tk::StatelessWidget {
public:
    explicit NextReminderCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};
// The colour of a reminder's state chip.
tk::Color reminderStateColour(const QString& state);

// One line under a price field: the usual range for the current car's
// category and currency and, when a price is typed, how it compares. Shows
// nothing without a car or a matching figure.
struct PriceHintArgs {
    QString category;
    QString currency;
    std::optional<double> price;
    tk::Key key;
};
class PriceHint : public tk::StatelessWidget {
public:
    explicit PriceHint(PriceHintArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    PriceHintArgs args;
};

// Runs `load` when shown and on refresh. With content: the content under a
// progress line while loading and an error strip after a failed load (with
// the time of the copy shown). Without: a spinner while loading, else the
// failure (or that a connection is needed) and a retry button.
struct OnlineLoaderArgs {
    std::function<rt::Task<void>()> load;
    bool hasContent = false;
    std::optional<rt::Instant> cachedAt;
    tk::WidgetBuilder builder;
    tk::Key key;
};
class OnlineLoader : public tk::StatefulWidget {
public:
    explicit OnlineLoader(OnlineLoaderArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    OnlineLoaderArgs args;
};

}  // namespace mer
