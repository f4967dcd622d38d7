/*
 * Loads the till's past days and lists them as cards, one per day. load fills days_ and triggers a
 * rebuild, and build hands rows() to the shared page body together with whether days_ has been
 * filled. A tap on a card pops the page with that day's text, so whoever opens the page should
 * await a QString.
 */
#include "lib/ui/desk/money/past_days_screen.h"

#include "lib/core/desk/office_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {
namespace past_days_impl {

class PastDaysState : public Loads<PastDaysScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        const Office office = officeOf(context());
        // If this throws, load ends before setState and days_ keeps what it had.
        std::vector<PastDay> days = co_await office.pastDays(run);
        setState([&] { days_ = std::move(days); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // rows() dereferences days_ without a test of its own, so it relies on the has_value()
        // passed here beside it.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doPastDays())}),
                             .body = body([this] { return rows(); }, days_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> list;
        // Loaded but without days: a single line of text takes the place of the cards.
        if (days_->empty()) list.push_back(tk::Text(l.doNoPastDays(), {.key = "days-none"}));
        for (const PastDay& d : *days_) {
            std::vector<tk::WidgetPtr> col{tk::Text(fmtDayIn(lang, d.day), {.style = theme.textTheme.titleMedium})};
            // Each currency gets its own line with money in, money out and the number of entries;
            // amounts of different currencies are not added up.
            for (const PastCurrency& c : d.currencies)
                col.push_back(tk::Text(l.doInOut(fmtSum(c.moneyIn, c.currency), fmtSum(c.moneyOut, c.currency)) + QStringLiteral(" · ") +
                                           l.doEntries(fmtNumberIn(lang, c.count)),
                                       {.style = theme.textTheme.bodySmall}));
            // One line per closing sum: -5 is drawn in the error color, while 0 and 5 take the
            // accent color.
            for (const Sum& s : d.closings)
                col.push_back(tk::Text(l.doClosedDay(ltrIsolate(s.currency)) + l.labelColon() + fmtSum(s.amount, s.currency),
                                       {.style = theme.textTheme.bodySmall.merge(
                                            {.color = s.amount < 0 ? theme.colorScheme.error : look.accent()})}));
            // The tap handler needs its own copy: d refers into days_, which a later load
            // replaces.
            const QString day = d.day;
            list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                             .mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 4,
                                                             .children = std::move(col)}),
                                        .onTap = [this, day] { tk::Navigator::pop<QString>(context(), day); },
                                        .key = QStringLiteral("day-") + day}));
        }
        return list;
    }

    // Empty until the first load succeeds; an empty vector inside it means there are no past days.
    std::optional<std::vector<PastDay>> days_;
};

}  // namespace past_days_impl

std::unique_ptr<tk::StateBase> PastDaysScreen::createState() const { return std::make_unique<past_days_impl::PastDaysState>(); }

}  // namespace mer
