/*
 * Shows the past repairs of one contact, a card for each, and lends the same card to other
 * screens. HistoryState loads the list into repairs_ and rebuilds; its rows are then made from
 * that list as the page asks for them. repairCard does the drawing for both uses and needs only a
 * context, a repair and a key.
 */
#include "lib/ui/desk/office/history_screen.h"

#include "lib/core/desk/job_calls.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace office_history {

const QString kDot = QStringLiteral(" · ");

// A work entry: its name, and " × " with the quantity unless it is one.
QString workText(const QString& lang, const RepairWork& w) {
    // Compared as a number, so "1.0" counts as one too. A quantity of 2 gives the name, " × " and
    // 2; name and number are isolated separately so that mixed writing directions don't reorder
    // them.
    const double q = w.qty.toDouble();
    return q == 1 ? autoIsolate(w.name) : autoIsolate(w.name) + QStringLiteral(" × ") + ltrIsolate(fmtNumberIn(lang, q));
}

// One past repair; a tap opens its job when it has one.
tk::WidgetPtr repairCard(tk::BuildContext& ctx, const PastRepair& r, tk::Key key) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // A missing car still fills its place with the no-value text, while a missing plate is left
    // out together with its dot.
    QStringList title{autoIsolate(r.car.value_or(noValueText()))};
    if (r.plate) title << autoIsolate(*r.plate);
    QStringList line{autoIsolate(fmtDay(ctx, r.on))};
    if (r.km) line << autoIsolate(l.unitKm(fmtNumber(ctx, *r.km)));
    // The first match wins: the owner's own work, then this shop, then the other shop's name, then
    // a general word for another shop. A repair with both byOwner and own set is shown as the
    // owner's.
    line << autoIsolate(r.byOwner ? l.gwByOwner() : r.own ? l.gwHere() : r.shop.value_or(l.gwOtherShop()));
    std::vector<tk::WidgetPtr> rows{tk::Text(title.join(kDot), {.style = text.titleSmall}),
                                    tk::Text(line.join(kDot), {.style = text.bodySmall})};
    if (r.complaint) rows.push_back(tk::Text(l.gwComplaint() + l.labelColon() + autoIsolate(*r.complaint)));
    if (r.found) rows.push_back(tk::Text(l.gwFound() + l.labelColon() + autoIsolate(*r.found)));
    if (!r.work.empty()) {
        std::vector<tk::WidgetPtr> pills;
        for (const RepairWork& w : r.work) pills.push_back(Pill({.text = workText(L10nX::lang(ctx), w)}));
        rows.push_back(tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(pills)}));
    }
    if (r.warrantyUntil)
        rows.push_back(tk::Text(l.gwWarranty() + l.labelColon() + fmtDay(ctx, r.warrantyUntil), {.style = text.bodySmall}));
    // Stays empty for a repair without docId, so its card gets no tap action. Otherwise the
    // handler copies the job id, since r may be gone by the time of the tap, and tests ref before
    // opening the page.
    tk::VoidCallback tap;
    if (r.docId)
        tap = [ref = ctx.ref(), job = *r.docId] {
            if (ref) openRoute(*ref, PlaceJobPage{.id = job});
        };
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(rows)}),
                        .onTap = std::move(tap),
                        .key = std::move(key)});
}

class HistoryState : public Loads<DeskHistoryScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        // A failure leaves load here, before setState, so repairs_ is not touched.
        std::vector<PastRepair> list = co_await calls.personHistory(std::move(run), widget().args.contact);
        setState([&] { repairs_ = std::move(list); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // rows() dereferences repairs_, so it is called only once the list is there; until then
        // the shared body is given no rows and told that nothing is loaded.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(autoIsolate(widget().args.name))}),
                             .body = repairs_ ? lazyBody(rows(ctx), true, kDeskPageWidth) : body({}, false)});
    }

private:
    PageRows rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        PageRows out;
        out.add(tk::Text(l.gwHistoryHint(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
        if (repairs_->empty()) out.add(SectionCard({.child = tk::Text(l.gwNoHistory()), .key = QStringLiteral("dj-history-none")}));
        // The cards are built on demand, so the callback looks up repairs_ by index when it runs
        // instead of holding references. The key is made from the position, so it names a place in
        // the list and not a certain repair.
        out.each(int(repairs_->size()), [this](tk::BuildContext& c, int i) {
            return repairCard(c, (*repairs_)[std::size_t(i)], QStringLiteral("dj-history-") + QString::number(i));
        });
        return out;
    }

    // Empty means not loaded yet; an empty vector means loaded with no repairs, which rows() says
    // in a card.
    std::optional<std::vector<PastRepair>> repairs_;
};

}  // namespace office_history

// The way in for other screens; the caller picks the key, which should be unique among the cards
// it shows side by side.
tk::WidgetPtr pastRepairCard(tk::BuildContext& context, const PastRepair& repair, tk::Key key) {
    return office_history::repairCard(context, repair, std::move(key));
}

std::unique_ptr<tk::StateBase> DeskHistoryScreen::createState() const { return std::make_unique<office_history::HistoryState>(); }

}  // namespace mer
