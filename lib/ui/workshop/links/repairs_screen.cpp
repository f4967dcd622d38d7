/*
 * Fetches the owner's billed repairs and lays them out as cards under group headings. load settles
 * the account question first, then stores the list in repairs_; build hands rows over together
 * with whether that list has arrived. A tap on a card leads to the job page of its bill.
 */
#include "lib/ui/workshop/links/repairs_screen.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/bills/open_job_page.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace repairs_impl {

class RepairsState : public Loads<RepairsScreen> {
public:
    rt::Task<void> load(RunContext) override {
        // needAccount's yes is not taken alone: signedInOwner is asked again afterwards. If either
        // fails, the page is popped and nothing is fetched, so repairs_ stays as it was.
        if (!signedInOwner(context())) {
            const bool yes = co_await needAccount(context().ref());
            if (!yes || !signedInOwner(context())) {
                tk::Navigator::maybePop(context());
                co_return;
            }
        }
        std::vector<ShopRepair> repairs = co_await shopRepairsOf(context());
        setState([&] { repairs_ = std::move(repairs); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // rows reads repairs_ without a check, so it is passed as a callback next to has_value()
        // instead of being called here.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwRepairs())}),
                             .body = body([this, &ctx] { return djPageColumn(ctx, rows(ctx)); }, repairs_.has_value()),
                             .key = "repairs"});
    }

private:
    std::vector<tk::WidgetPtr> rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> out;
        // A fetched list with nothing in it differs from an unset repairs_: it gets this one card
        // and no headings.
        if (repairs_->empty()) {
            out.push_back(SectionCard({.child = tk::Text(l.gwNoRepairs(), {.style = text.bodyMedium}), .key = "gw-no-repairs"}));
            return out;
        }
        // Numbers the headings by position, so the first two get the keys repair-group-0 and
        // repair-group-1 whichever cars they show.
        int group = 0;
        for (const RepairGroup& g : repairGroups(*repairs_)) {
            out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 14, .bottom = 4},
                                       .child = tk::Text(g.title, {.style = text.titleMedium, .key = QStringLiteral("repair-group-%1").arg(group++)})}));
            for (const ShopRepair& r : g.repairs) out.push_back(card(ctx, r));
        }
        return out;
    }

    tk::WidgetPtr card(tk::BuildContext& ctx, const ShopRepair& r) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> first{tk::Expanded(tk::Text(r.what, {.style = text.titleSmall}))};
        if (const QString total = repairTotal(r); !total.isEmpty()) first.push_back(tk::Text(total, {.style = text.titleSmall, .key = "repair-total"}));
        QStringList second{autoIsolate(r.shop), autoIsolate(fmtDayIn(lang, r.on))};
        // A reading of 0 is still shown; the part is dropped only when there is no reading at all.
        if (r.km) second << autoIsolate(l.unitKm(fmtNumberIn(lang, *r.km)));
        std::vector<tk::WidgetPtr> column{tk::Row({.spacing = 10, .children = std::move(first)}),
                                          tk::Text(second.join(QStringLiteral(" · ")), {.style = text.bodySmall})};
        const bool delivered = r.status == u"delivered";
        // The pill is left out for a delivered repair without a vehicleId, even when asked is set.
        // Otherwise asked wins over delivered: delivered with a vehicle gives gwInLog, or
        // gwAgreeNow if asked.
        if (!(delivered && !r.vehicleId)) {
            const QString label = r.asked ? l.gwAgreeNow() : delivered ? l.gwInLog() : jobStatus(l, r.status);
            column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = Pill({.text = label, .strong = r.asked, .key = "repair-status"})}));
        }
        // The tap handler captures copies of the bill, flag and url, because r refers into
        // repairs_, which a later load replaces.
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(column)}),
                            .onTap = [ref = ctx.ref(), bill = r.bill, delivered, url = r.url] {
                                if (ref) openJobPage(*ref, bill, delivered, url);
                            },
                            .key = QStringLiteral("repair-") + r.no});
    }

    // Unset until the first load has stored its result.
    std::optional<std::vector<ShopRepair>> repairs_;
};

}  // namespace repairs_impl

std::unique_ptr<tk::StateBase> RepairsScreen::createState() const { return std::make_unique<repairs_impl::RepairsState>(); }

}  // namespace mer
