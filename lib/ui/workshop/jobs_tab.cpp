// The jobs tab of the workshop app: the open jobs, late ones first, with the
// all, mine, ready and late chips, a search and the way to take a car in.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/records/workshop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/job_screen.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/place_tabs.h"
#include "toolkit/controls/choice.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace place_jobs_impl {

// State of the jobs tab. It owns the loaded jobs, the chips' lists made from them and the search
// text, while the chosen chip lives in the JobsFilter handed in by the widget, so a choice made
// through that object elsewhere shows here too.
class JobsTabState : public Loads<PlaceJobsTab> {
public:
    void initState() override {
        Loads<PlaceJobsTab>::initState();
        filter_ = widget().filter;
        // The callback holds a bare this, so dispose() has to remove it with the id kept in
        // listener_. The mounted check keeps a late change of the filter from calling setState on
        // a state that is out of the tree.
        listener_ = filter_->addListener([this] {
            if (mounted()) setState([] {});
        });
    }

    void dispose() override { filter_->removeListener(listener_); }

    // A failed call leaves by its exception at the co_await, before setState, so the jobs of the
    // last good load stay in jobs_.
    rt::Task<void> load(RunContext) override {
        auto call = AppScope::read<ShopFacade>(context()).placeJobs();
        std::vector<PlaceJob> jobs = co_await std::move(call);
        setState([&] {
            jobs_ = lateFirst(std::move(jobs));
            // The cache key in filters() knows only language and role, not the jobs. Without this
            // reset the chips would go on showing, and counting, the jobs of the load before.
            filters_.reset();
        });
    }

    // rows() dereferences jobs_ without a test, so it may run only after a first load has filled
    // it.
    tk::WidgetPtr build(tk::BuildContext&) override { return jobs_ ? lazyBody(rows(), true) : body({}, false); }

private:
    // The chips' lists, made again when the jobs, the language or the place change.
    std::shared_ptr<const std::vector<JobFilter>> filters(const AppLocalizations& l, const MyPlace& place) {
        const QString made = L10nX::lang(context()) + u'/' + place.role;
        if (!filters_ || filtersFor_ != made) {
            // A new vector is made instead of changing the old one, because rows of an earlier
            // build may still point into that one and keep it alive through their shared pointer.
            filters_ = std::make_shared<const std::vector<JobFilter>>(jobFilters(l, place, *jobs_));
            filtersFor_ = made;
        }
        return filters_;
    }

    PageRows rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const std::optional<MyPlace> place = AppScope::of<ShopFacade>(ctx).place();
        PageRows out;
        // Added before the check for an empty list, so a place with no open jobs can still take
        // its first car in. Without the "jobs" right the button is left out.
        if (place && place->may.contains(QStringLiteral("jobs")))
            out.add(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::FilledButton({.onPressed = [this] { run(openNewJob(context().ref())); },
                                                                .icon = tk::Icon(merIcon(glyph::add)),
                                                                .child = tk::Text(l.gwNewJob()),
                                                                .key = "jobs-new"})}));
        // Without jobs there is nothing to search or sort, so the page ends here, with no search
        // field and no chips.
        if (jobs_->empty()) {
            out.add(SectionCard({.child = tk::Text(l.gwNoJobs(), {.style = text.bodyMedium}), .key = "jobs-empty"}));
            return out;
        }
        const std::shared_ptr<const std::vector<JobFilter>> lists = filters(l, place.value_or(MyPlace{}));
        const std::vector<JobFilter>& filters = *lists;
        // A filter value that has no chip in these lists shows as "all". The value itself is left
        // alone, so it counts again as soon as its chip is back.
        QString chosen = QStringLiteral("all");
        for (const JobFilter& f : filters)
            if (f.key == filter_->value()) chosen = f.key;

        // The empty setState is enough: the text already sits in query_, and the rebuild reads it
        // again below.
        out.add(tk::TextField({.controller = query_,
                                     .decoration = {.labelText = l.gwFindJob(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                     .textInputAction = tk::TextInputAction::search,
                                     .onChanged = [this](const QString&) { setState([] {}); },
                                     .key = "jobs-q"}));
        std::vector<tk::WidgetPtr> chips;
        for (const JobFilter& f : filters) {
            const QString key = f.key;
            // The number is the chip's whole list, before the search: a chip with 7 jobs says 7
            // even when the query leaves 2 rows.
            chips.push_back(tk::ChoiceChip({.label = f.label + u' ' + fmtNumber(context(), qint64(f.jobs.size())),
                                            .selected = key == chosen,
                                            .onSelected = [this, key](bool) { filter_->setValue(key); },
                                            .key = tk::Key(QStringLiteral("jobs-") + key)}));
        }
        out.add(tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(chips)}));

        const QString query = query_->text();
        auto shown = std::make_shared<std::vector<const PlaceJob*>>();
        for (const JobFilter& f : filters) {
            if (f.key != chosen) continue;
            for (const PlaceJob& job : f.jobs)
                if (jobMatches(job, query)) shown->push_back(&job);
        }
        // The rows point into the chips' lists, which they keep.
        out.each(int(shown->size()), [this, shown, lists](tk::BuildContext&, int i) -> tk::WidgetPtr {
            const PlaceJob& job = *(*shown)[std::size_t(i)];
            tk::VoidCallback tap;
            // While busy the card gets an empty callback and opens nothing. The job is captured by
            // value, as the closure can outlive the list that job refers to.
            if (!busy) tap = [this, job] { run(reloadAfter(this, token(), openPlaceJob(context().ref(), job))); };
            return JobCard({.row = job, .onTap = std::move(tap)});
        });
        // Here jobs exist but the chip or the query leaves none; a place with no jobs at all got
        // its own card above.
        if (shown->empty()) out.add(SectionCard({.child = tk::Text(l.gwNoJobsFound(), {.style = text.bodyMedium}), .key = "jobs-none"}));
        return out;
    }

    // No value means not loaded yet, an empty vector means loaded with no open jobs; build() and
    // rows() tell the two apart.
    std::optional<std::vector<PlaceJob>> jobs_;
    std::shared_ptr<const std::vector<JobFilter>> filters_;
    QString filtersFor_;
    std::shared_ptr<JobsFilter> filter_;
    tk::ListenerId listener_ = 0;
    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace place_jobs_impl

std::unique_ptr<tk::StateBase> PlaceJobsTab::createState() const { return std::make_unique<place_jobs_impl::JobsTabState>(); }

}  // namespace mer
