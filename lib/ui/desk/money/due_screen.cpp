/*
 * Lists jobs whose customers are due a visit, in a dated and an old group, and lets the user write
 * to a customer and mark the row as reminded. The first read fills both groups together; after
 * that each grows by its own pages. Writing opens the chat link and then records the reminder, and
 * the answer is put back into the rows held without reading the list again. Both groups are drawn
 * by the same code, which a flag steers to the right texts, keys and rows.
 */
#include "lib/ui/desk/money/due_screen.h"

#include "lib/core/desk/office_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>
#include <vector>

namespace mer {
namespace due_impl {

// Both groups live here, and every helper that takes the flag old means old_ when it is true and
// dated_ when it is false.
class DueState : public Loads<DueScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        const Office office = officeOf(context());
        DueList list = co_await office.due(run);
        // Both groups are set in one step, so the screen never shows a new dated group beside an
        // old group from an earlier read.
        setState([&] {
            dated_ = std::move(list.dated);
            old_ = std::move(list.old);
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // dated_ stands for the whole answer here: rows() dereferences it, so the list is built
        // only once it is set.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doDue())}), .body = dated_ ? lazyBody(rows(), true) : body({}, false)});
    }

private:
    PageRows rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        PageRows list;
        list.add(tk::Text(l.doDueSub(), {.style = theme.textTheme.bodyMedium}));
        group(list, false, l.doDueDated(), l.doDueHint(), l.doDueNone(), *dated_);
        if (old_) group(list, true, l.doDueOld(), l.doDueOldHint(), l.doDueOldNone(), *old_);
        return list;
    }

    // Adds one group to the list: heading, hint, a card when it is empty, its rows, and a button
    // when more can be read.
    void group(PageRows& list, bool old, const QString& title, const QString& hint, const QString& none, const DueGroup& g) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // Becomes part of each key, as in due-old-total and due-dated-total, which keeps the two
        // groups apart within one list.
        const QString key = old ? QStringLiteral("old") : QStringLiteral("dated");
        list.add(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12},
                              .child = CardTitle({.icon = merIcon(old ? glyph::history : glyph::event),
                                                        .title = title,
                                                        .trailing = Pill({.text = fmtNumber(ctx, g.total), .key = "due-" + key + "-total"}),
                                                        .key = "due-" + key})}));
        list.add(tk::Text(hint, {.style = theme.textTheme.bodySmall}));
        if (g.data.empty()) list.add(SectionCard({.child = tk::Text(none, {.style = theme.textTheme.bodyMedium}), .key = "due-" + key + "-none"}));
        // The builder keeps the flag and not g, so each call reads the row from the group as it
        // stands at that moment.
        list.each(int(g.data.size()), [this, old](tk::BuildContext&, int i) { return row((old ? *old_ : *dated_).data[std::size_t(i)], old); });
        if (g.more)
            list.add(tk::Center(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this, old] { start([this, old](RunContext r) { return more(r, old); }, true); },
                                                      .child = tk::Text(l.doMore()),
                                                      .key = "due-" + key + "-more"})));
    }

    // Draws one job. A reminder date changes three things together: it adds the pill, adds the
    // button that takes the mark back, and fades the card to 0.7.
    tk::WidgetPtr row(const DueRow& r, bool old) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const QString id = QString::number(r.jobId);
        // A missing or empty name shows a dash, so the card keeps its title line.
        std::vector<tk::WidgetPtr> col{tk::Text(r.name && !r.name->isEmpty() ? autoIsolate(*r.name) : QStringLiteral("—"), {.style = theme.textTheme.titleSmall})};
        if (r.car && !r.car->isEmpty()) col.push_back(tk::Text(autoIsolate(*r.car), {.style = small}));
        const QString day = fmtDay(ctx, r.when);
        // The same date has two meanings: in the old group it is the last visit, in the dated
        // group the next one.
        col.push_back(tk::Text(old ? l.doLastSeen(day) : l.doNextVisit(day), {.style = small.merge({.color = theme.colorScheme.onSurfaceVariant})}));
        if (r.remindedOn)
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = Pill({.text = l.doRemindedOn(fmtDay(ctx, r.remindedOn)), .key = "due-pill-" + id})}));
        std::vector<tk::WidgetPtr> actions;
        // write() dereferences the link without a check, so its button may exist only inside this
        // branch. The row is copied into the callback because the groups can be replaced before
        // the tap.
        if (r.whatsapp)
            actions.push_back(tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback{} : [this, r] { run(write(r)); },
                                                  .icon = tk::Icon(merIcon(glyph::chat)),
                                                  .child = tk::Text(l.kitWhatsapp()),
                                                  .key = "due-wa-" + id}));
        else
            actions.push_back(tk::Text(l.doNoNumber(), {.style = small}));
        if (r.remindedOn)
            actions.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this, r] { start([this, r](RunContext c) { return mark(c, r, true); }, true); },
                                              .child = tk::Text(l.doNotReminded()),
                                              .key = "due-off-" + id}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(actions)}));
        // A tap opens the person only when the row has a contact and the user may enter the money
        // place. The 0 used for a missing contact never reaches a route, because opens is false
        // then.
        const bool opens = r.contactId && placeMay(ctx, QStringLiteral("money"), true);
        const qint64 contact = r.contactId.value_or(0);
        return tk::Opacity({.opacity = r.remindedOn ? 0.7 : 1.0,
                            .child = SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                       .spacing = 4,
                                                                       .children = std::move(col)}),
                                                  .onTap = opens ? tk::VoidCallback([this, contact] {
                                                      openRoute(context(), PlacePersonPage{.id = contact});
                                                  })
                                                                 : tk::VoidCallback{},
                                                  .key = "due-row-" + id}),
                            .key = "due-fade-" + id});
    }

    // Opens the chat, then marks the row whether or not the chat opened.
    rt::Task<void> write(DueRow r) {
        // The chat is awaited first and its result is not looked at. r is a parameter by value, so
        // the row stays available across both waits.
        co_await openLink(context(), QUrl(*r.whatsapp));
        auto done = tried([this, r](RunContext c) { return mark(c, r, false); }, true);
        co_await std::move(done);
    }

    // Records or takes back the reminder, then updates the row on screen. If the call throws,
    // put() is not reached and the row keeps its earlier mark.
    rt::Task<void> mark(RunContext run, DueRow r, bool off) {
        const Office office = officeOf(context());
        std::optional<QString> on = co_await office.reminded(run, r.jobId, off);
        // Taking back clears the date whatever the answer holds; otherwise the date from the
        // answer is used.
        put(r.reminded(off ? std::nullopt : on));
        if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
    }

    // Replaces the row by job id in both groups, so a job listed twice changes in both places. An
    // id that is not held changes nothing.
    void put(const DueRow& changed) {
        setState([&] {
            for (std::optional<DueGroup>* g : {&dated_, &old_})
                if (*g)
                    for (DueRow& r : (*g)->data)
                        if (r.jobId == changed.jobId) r = changed;
        });
    }

    // Reads the next page of one group and joins it to the rows held. With dated_ at page 2 it
    // asks for dated page 3 and old page 1, and uses only the dated half of the answer.
    rt::Task<void> more(RunContext run, bool old) {
        std::optional<DueGroup>& g = old ? old_ : dated_;
        if (!g) co_return;
        std::vector<DueRow> held = g->data;
        const qint64 next = g->page + 1;
        const Office office = officeOf(context());
        DueList answer = co_await office.due(run, old ? next : 1, old ? 1 : next);
        DueGroup fresh = old ? std::move(answer.old) : std::move(answer.dated);
        held.insert(held.end(), fresh.data.begin(), fresh.data.end());
        // The joined rows go into the fresh group, not the other way round, so that page, total
        // and the more flag come from the latest answer. Keeping the old page number would fetch
        // the same page again.
        fresh.data = std::move(held);
        setState([&] { (old ? old_ : dated_) = std::move(fresh); });
    }

    // Empty until the first answer, then set together by load() and replaced one at a time by
    // more().
    std::optional<DueGroup> dated_, old_;
};

}  // namespace due_impl

std::unique_ptr<tk::StateBase> DueScreen::createState() const { return std::make_unique<due_impl::DueState>(); }

}  // namespace mer
