// The home tab of the workshop app: the customers' claims on cards, the job
// figures, the staff member's own jobs, today's takings, the booked and the
// open cases, and the ways to take a car in, sell and search past repairs.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/records/workshop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/job_screen.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/place_shell.h"
#include "lib/ui/workshop/place_tabs.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QSet>

namespace mer {
namespace place_home_impl {

// Draws the home page from one combined load. load() fetches the home figures, then the claims if
// there are some, then the staff member's jobs if the place shows them, and stores all three in a
// single setState. rows() turns them into cards from top to bottom and picks the sections by the
// place's permissions and by parts(). Opening a job or a case hands the opened page's task to
// reloadAfter(), while answering a claim only replaces the claims with those that are left.
class HomeTabState : public Loads<PlaceHomeTab> {
public:
    rt::Task<void> load(RunContext) override {
        // All answers are gathered in locals first, so a call that throws leaves the page as it
        // was instead of mixing old and new parts.
        PlaceHome home = co_await placeHomeOf(context());
        std::vector<PlaceAsk> asks;
        // The claims are requested only when the figures count at least one. Otherwise asks stays
        // empty, and storing it below removes claim cards from an earlier load.
        if (home.asks > 0) {
            asks = co_await placeAsksOf(context());
        }
        std::vector<PlaceJob> jobs;
        const std::optional<MyPlace> place = AppScope::read<ShopFacade>(context()).place();
        // This is the same test as "shop && !money" in rows(), and the two have to change
        // together: a section shown without its jobs being fetched would say that there are none.
        if (place && !place->parts() && !place->may.contains(QStringLiteral("money"))) {
            auto jobsCall = AppScope::read<ShopFacade>(context()).placeJobs();
            jobs = lateFirst(co_await std::move(jobsCall));
        }
        setState([&] {
            home_ = std::move(home);
            asks_ = std::move(asks);
            jobs_ = std::move(jobs);
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const std::optional<MyPlace> place = AppScope::of<ShopFacade>(ctx).place();
        // rows() dereferences both home_ and the place without testing them, so both are checked
        // here. The order counts as well: open() is reached only when there is a place.
        const bool ready = home_.has_value() && place && place->open();
        // The place is captured by value, so the callback does not depend on a local variable of
        // build().
        return body([this, place] { return rows(*place); }, ready);
    }

private:
    std::vector<tk::WidgetPtr> rows(const MyPlace& place) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const bool money = place.may.contains(QStringLiteral("money"));
        const bool shop = !place.parts();
        const PlaceHome& home = *home_;
        std::vector<tk::WidgetPtr> out;
        // Claims come first and are shown whatever the place's permissions are.
        for (const PlaceAsk& ask : asks_) out.push_back(askCard(ask));
        if (shop) {
            // Each figure passes the filter that its tap hands to the jobs list. The late figure
            // is emphasised only above zero, so 0 keeps the normal colour.
            out.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                   .spacing = 8,
                                   .children = {tk::Expanded(stat("all", l.gwInShop(), home.inShop, false)),
                                                tk::Expanded(stat("ready", l.gwReady(), home.ready, false)),
                                                tk::Expanded(stat("late", l.gwLate(), home.late, home.late > 0))}}));
        }
        if (shop && !money) {
            out.push_back(heading(l.gwMyJobs()));
            if (jobs_.empty()) out.push_back(SectionCard({.child = tk::Text(l.gwNoMyJobs(), {.style = text.bodyMedium}), .key = "place-no-work"}));
            for (const PlaceJob& job : jobs_) {
                tk::VoidCallback tap;
                // The tap stays empty while busy is set. The job is captured by value, because the
                // loop's reference points into jobs_, which a reload replaces.
                if (!busy) tap = [this, job] { run(reloadAfter(this, token(), openPlaceJob(context().ref(), job))); };
                out.push_back(JobCard({.row = job, .onTap = std::move(tap)}));
            }
        }
        if (money) out.push_back(todayCard(home));
        // Holds the ids already shown as booked, so a case in both lists gets one tile. With 4 and
        // 7 booked and cases 7 and 9, the second section shows only 9.
        QSet<qint64> booked;
        if (!home.booked.empty()) {
            out.push_back(heading(l.gwComing()));
            for (const ShopCase& c : home.booked) {
                booked.insert(c.id);
                out.push_back(caseTile(c));
            }
        }
        // The heading waits for the first case that is not skipped. If all the cases are already
        // shown as booked, no heading is left standing over nothing.
        bool headed = false;
        for (const ShopCase& c : home.cases) {
            if (booked.contains(c.id)) continue;
            if (!headed) out.push_back(heading(l.gwCasesTab()));
            headed = true;
            out.push_back(caseTile(c));
        }
        // This looks at the list itself, not at the tiles drawn: when its cases were all skipped
        // as booked, the card does not appear.
        if (shop && money && home.cases.empty())
            out.push_back(SectionCard({.child = tk::Text(l.gwNoCases(), {.style = text.bodyMedium}), .key = "place-no-cases"}));

        // Selling depends on its permission alone, while a new job and the history also need a
        // place without parts(). A place with parts() therefore has the sell button at most, and
        // with no button at all the padded row is left out.
        std::vector<tk::WidgetPtr> buttons;
        if (place.may.contains(QStringLiteral("jobs")) && shop)
            buttons.push_back(tk::FilledButton({.onPressed = [this] { run(openNewJob(context().ref())); },
                                                .icon = tk::Icon(merIcon(glyph::add)),
                                                .child = tk::Text(l.gwNewJob()),
                                                .key = "place-new-job"}));
        if (place.may.contains(QStringLiteral("sell")))
            buttons.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), QuickSalePage{}); },
                                                  .child = tk::Text(l.gwSell()),
                                                  .key = "place-sell"}));
        if (shop)
            buttons.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), PastRepairsPage{}); },
                                                  .child = tk::Text(l.gwHistory()),
                                                  .key = "place-history"}));
        if (!buttons.empty())
            out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 8},
                                       .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)})}));
        return out;
    }

    tk::WidgetPtr heading(const QString& title) {
        return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12, .bottom = 4},
                            .child = tk::Text(title, {.style = tk::Theme::of(context()).textTheme.titleMedium})});
    }

    // One word serves three uses: "late" gives the card key "stat-late", the number's key
    // "stat-value-late" and the filter "late" for the jobs list.
    tk::WidgetPtr stat(const char* key, const QString& label, qint64 value, bool strong) {
        const auto& theme = tk::Theme::of(context());
        tk::TextStyle big = theme.textTheme.headlineSmall;
        // Merging changes only the colour, so size and weight stay those of the theme.
        if (strong) big = big.merge({.color = theme.colorScheme.error});
        const QString filter = QString::fromLatin1(key);
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 4,
                                                 .children = {tk::Text(fmtNumber(context(), double(value)),
                                                                       {.style = big, .textAlign = tk::TextAlign::center, .key = tk::Key(QStringLiteral("stat-value-") + filter)}),
                                                              tk::Text(label, {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center})}}),
                            .onTap = [filter] { PlaceShell::showJobs(filter); },
                            .padding = tk::EdgeInsets::symmetric(10, 14),
                            .key = tk::Key(QStringLiteral("stat-") + filter)});
    }

    // Each entry of today gets a line with its own currency, and amounts are not added up here.
    // Two entries give two lines under each other; a day without entries shows a plain "0".
    tk::WidgetPtr todayCard(const PlaceHome& home) {
        const auto& l = L10nX::l(context());
        const auto& text = tk::Theme::of(context()).textTheme;
        QStringList lines;
        for (const DayTakings& d : home.today) lines << fmtMoney(d.total.toDouble(), d.currency);
        return SectionCard({.child = tk::Row({.spacing = 12,
                                              .children = {LeadingTile({.icon = merIcon(glyph::attach_money), .size = 40}),
                                                           tk::Expanded(tk::Text(l.gwToday(), {.style = text.titleSmall})),
                                                           tk::Text(lines.isEmpty() ? QStringLiteral("0") : lines.join(u'\n'),
                                                                    {.style = text.titleMedium, .textAlign = tk::TextAlign::end, .key = "place-today-sum"})}}),
                            .key = "place-today"});
    }

    tk::WidgetPtr askCard(const PlaceAsk& ask) {
        const auto& l = L10nX::l(context());
        const auto& text = tk::Theme::of(context()).textTheme;
        const QString id = QString::number(ask.id);
        // The card comes first and the phone is added only when there is one, so a claim without a
        // phone shows no separator.
        QStringList line{ask.card};
        if (ask.phone) line << ltrIsolate(*ask.phone);
        const qint64 askId = ask.id;
        // Both callbacks stay empty while busy is set, so one claim cannot be answered while other
        // work is running. They hold the copied id, as asks_ may be replaced after the card is
        // built.
        tk::VoidCallback yes, no;
        if (!busy) {
            yes = [this, askId] { answer(askId, true); };
            no = [this, askId] { answer(askId, false); };
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = {tk::Text(l.gwAskLink(ask.name ? autoIsolate(*ask.name) : QStringLiteral("—")), {.style = text.titleSmall}),
                                                              tk::Text(line.join(QStringLiteral(" · ")), {.style = text.bodyMedium}),
                                                              tk::Text(l.gwAskLinkHint(), {.style = text.bodySmall}),
                                                              CallRow({.phone = ask.phone}),
                                                              tk::Wrap({.spacing = 8,
                                                                        .runSpacing = 4,
                                                                        .children = {tk::FilledButton({.onPressed = yes, .child = tk::Text(l.gwYesMine()), .key = tk::Key("ask-yes-" + id)}),
                                                                                     tk::TextButton({.onPressed = no, .child = tk::Text(l.gwNotMine()), .key = tk::Key("ask-no-" + id)})}})}}),
                            .key = tk::Key("ask-" + id)});
    }

    // The id and the choice are copied into the work, which may run after the tap has returned.
    void answer(qint64 askId, bool yes) {
        start([this, askId, yes](RunContext) { return answering(askId, yes); }, true);
    }

    // The service answers with the claims that are still open, so the answered card goes without a
    // new load of the figures. If the call throws, asks_ is not touched and the card stays.
    rt::Task<void> answering(qint64 askId, bool yes) {
        std::vector<PlaceAsk> left = co_await answerAskOf(context(), askId, yes);
        setState([&] { asks_ = std::move(left); });
    }

    // Serves the booked and the open section alike. The tap keeps only the id, since c refers into
    // home_, which the reload after closing the case may replace.
    tk::WidgetPtr caseTile(const ShopCase& c) {
        const qint64 id = c.id;
        return CaseTile({.shopCase = c, .onTap = [this, id] {
                             run(reloadAfter(this, token(), pushRoute(context().ref(), CasePage{.caseId = id, .asPlace = true})));
                         }});
    }

    // Has no value until a first load succeeds; later loads replace it in one step together with
    // the two lists below.
    std::optional<PlaceHome> home_;
    std::vector<PlaceAsk> asks_;
    std::vector<PlaceJob> jobs_;
};

}  // namespace place_home_impl

std::unique_ptr<tk::StateBase> PlaceHomeTab::createState() const { return std::make_unique<place_home_impl::HomeTabState>(); }

}  // namespace mer
