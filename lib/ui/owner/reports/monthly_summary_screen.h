#pragma once
// One calendar month of the current car: what was spent per currency against
// the month before, fuel, service visits and what comes up next, with the
// month before or after a tap away, and the card shared as a picture.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QSizeF>
#include <functional>
#include <optional>

namespace mer {

struct MonthlySummaryArgs {
    // The month to show (year and month); the current local month without.
    int year = 0, month = 0;
};

class MonthlySummaryScreen : public tk::StatefulWidget {
public:
    explicit MonthlySummaryScreen(MonthlySummaryArgs a = {}) : args(a) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MonthlySummaryArgs args;
};

// A card to draw alone: in the theme and language of the screen it came
// from, `width` logical pixels wide and at its own height, `ratio` device
// pixels per logical pixel.
struct CardToDraw {
    tk::WidgetPtr card;
    tk::ThemeData theme;
    QString lang;
    double width = 420;
    double ratio = 3;
};
// Draws a card offscreen as PNG bytes; none when it cannot. The program's
// window layer installs it; without one a share says it could not be done.
using CardPicture = std::function<std::optional<QByteArray>(const CardToDraw& card)>;
void setCardPicture(CardPicture picture);
// The card alone in an app frame of its theme and language, at the top of
// the frame, `width` wide and at its own height, under the key
// kCardToDrawKey: what an offscreen renderer draws.
tk::WidgetPtr cardToDrawFrame(const CardToDraw& card);
inline constexpr const char* kCardToDrawKey = "card-to-draw";

// "mervane-2025-03.png".
QString summaryFileName(int year, int month);

}  // namespace mer
