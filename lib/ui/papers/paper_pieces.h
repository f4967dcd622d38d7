#pragma once
// The pieces of a car paper that other screens show too: its glyph, the text
// of its state at a day, the colours of that state, the state chip and the
// home-tab banner of the most urgent paper.
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/documents.h"
#include "runtime/time.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tk {
struct DatePickerArgs;
}

namespace mer {

class AppLocalizations;
class LogFacade;

// The glyph of a paper kind ("registration", ...; the generic paper glyph
// for any other key).
char32_t documentKindIcon(const QString& kind);
tk::IconData documentKindGlyph(const QString& kind);

// "No expiry date", "Runs out today", "n days left", "Ran out n days ago".
QString documentStatusText(const AppLocalizations& l, const CarDocument& paper, rt::LocalDate day);

// (background, foreground) of a paper state in a light or dark look.
std::pair<tk::Color, tk::Color> documentStateColors(DocState state, bool dark, const tk::ColorScheme& scheme);

// The state of a paper at the current local time, as a round-ended chip.
class DocStatusChip : public tk::StatelessWidget {
public:
    explicit DocStatusChip(CarDocument paper, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), paper(std::move(paper)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CarDocument paper;
};

// The home-tab bar naming the paper that runs out first (expired or within
// 30 days); it takes no room when there is none. Tapping it opens the papers.
class DocumentBanner : public tk::StatelessWidget {
public:
    explicit DocumentBanner(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// A paperwork page: the title bar (with its actions) over a scrolling column
// of full-width items.
tk::WidgetPtr paperPage(const QString& title, std::vector<tk::WidgetPtr> items, double spacing = 12, std::vector<tk::WidgetPtr> actions = {});

// A picker for a day already past: from 1 January fifteen years back up to
// `today`, starting at `start`.
tk::DatePickerArgs pastDayPicker(rt::LocalDate start, rt::LocalDate today);

// The chips of the money a sum is in: IQD, USD and the current one when it is
// neither; tapping one hands it to `pick`. Keys are `keyPrefix` + the code.
tk::WidgetPtr currencyChips(const QString& current, std::function<void(const QString&)> pick, const QString& keyPrefix);

// The word of a part's quality: "genuine", "aftermarket" or "used"; none for
// anything else.
std::optional<QString> partQualityLabel(const AppLocalizations& l, const std::optional<QString>& quality);
// The chips of a part's quality; choosing the chosen one again takes it back
// (none to `pick`). Keys are `keyPrefix` + the quality.
tk::WidgetPtr qualityChips(const AppLocalizations& l, const std::optional<QString>& current,
                           std::function<void(std::optional<QString>)> pick, const QString& keyPrefix);

// The owner features of the controller in scope; null before they are wired.
LogFacade* paperLog(tk::BuildContext& context);

}  // namespace mer
