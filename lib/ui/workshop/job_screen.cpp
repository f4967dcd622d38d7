/*
 * Shows one workshop job as a page of cards and runs the changes made on it. lookUpJob() reads the
 * desk's job and falls back to the place's job lists; JobState keeps the result in shown_, desk_
 * and gone_, and cards() chooses from them what to draw. Changes take two paths: press() runs a
 * card's action and stores the whole job that results, while move() changes the status and then
 * reads the job again if a desk copy is held. openPlaceJob() pushes the page with a known row,
 * which is shown until a load replaces it.
 */
#include "lib/ui/workshop/job_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/faults.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/desk_sent_watch.h"
#include "lib/ui/desk/job/after_card.h"
#include "lib/ui/desk/job/details_card.h"
#include "lib/ui/desk/job/faults_card.h"
#include "lib/ui/desk/job/job_cards.h"
#include "lib/ui/desk/job/job_page.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/lines_card.h"
#include "lib/ui/desk/job/live_card.h"
#include "lib/ui/desk/job/money_card.h"
#include "lib/ui/desk/job/photos.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "lib/ui/jobscan/job_scans_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/code_row.h"
#include "lib/ui/workshop/job_notes.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/tell_customer.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <vector>

namespace mer {
namespace workshop_job_impl {

// The order here is the order of the chips in statusSection(). "delivered" is left out on purpose
// of that list: it has its own chip, which goes through deliver() instead of a plain move.
const QStringList& openStatuses() {
    static const QStringList statuses{QStringLiteral("waiting"), QStringLiteral("inspecting"), QStringLiteral("approval"),
                                      QStringLiteral("working"), QStringLiteral("ready")};
    return statuses;
}

// Tells a missing job from other failures. An exception_ptr can only be looked into by rethrowing
// it, and rethrowing a null one is undefined, hence the early return.
bool notFound(const std::exception_ptr& e) {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const ApiException& api) {
        return api.code() == u"not_found";
    } catch (...) {
        return false;
    }
}

// Returns a copy, not a pointer, so callers may pass a temporary list, as lookUpJob() does, and
// keep the result after the list is gone.
std::optional<PlaceJob> findIn(const std::vector<PlaceJob>& jobs, qint64 id) {
    for (const PlaceJob& j : jobs)
        if (j.id == id) return j;
    return std::nullopt;
}

// State of the job page. desk_ is only ever set together with shown_, so a card drawn from desk_
// can count on shown_ too; the reverse does not hold, as a job found only in the place's lists has
// no desk copy.
class JobState : public Loads<PlaceJobScreen> {
public:
    void initState() override {
        // Set before the base class starts up, so the page has the caller's row to draw from while
        // the first load is still waiting.
        shown_ = widget().args.row;
        Loads<PlaceJobScreen>::initState();
    }

    // Replaces all three results in one setState, so no build sees a new job beside an old gone_.
    // A job that was not found also clears the row the page was opened with.
    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        auto t = lookUpJob(&AppScope::read<ShopFacade>(context()), calls, std::move(run), widget().args.id);
        JobLook look = co_await std::move(t);
        setState([&] {
            desk_ = std::move(look.desk);
            shown_ = std::move(look.shown);
            gone_ = look.gone;
        });
    }

    void didChangeDependencies() override {
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        usageOpen(usage_, &app.usage(), QStringLiteral("desk.job"));
        // Once what waited is sent, the job is read again: what the page showed
        // from the desk's copy gives way to the service's own job.
        sentWatch_.follow(app, [this] {
            // The new read is put off until after the frame, while the setState below asks for a
            // rebuild at once.
            addPostFrameCallback([this] { run(quietly()); });
            setState();
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // Falls back to the row the page was opened with, so the title still names the car after
        // shown_ has been cleared for a missing job. With neither, the general jobs title is used.
        const std::optional<PlaceJob>& named = shown_ ? shown_ : widget().args.row;
        // The car's name comes first; a missing or empty one gives way to the job number.
        const QString title = named ? autoIsolate(named->car && !named->car->isEmpty() ? *named->car : named->no) : l.gwJobs();
        // The desk's strip of the queue stands over the job as over the jobs list.
        const tk::WidgetPtr page = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                               .children = {std::make_shared<DeskSyncBanner>(tk::Key("job-sync-banner")),
                                                            tk::Expanded(body([this, &ctx] { return djPageColumn(ctx, cards(ctx)); },
                                                                              shown_.has_value() || gone_))}});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = "job-title"})}),
                             .body = page});
    }

private:
    // Builds the cards from top to bottom. Those that take *desk_ must stay behind a test of
    // desk_, because a job from the place's lists lacks that copy; the summary, customer, codes
    // and status parts work from shown_ alone.
    std::vector<tk::WidgetPtr> cards(tk::BuildContext& ctx) {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const std::optional<MyPlace> place = app.place();
        // True only for a known place whose parts() holds; such a place gets no scans, faults or
        // live card. An unknown place counts as false and does get them.
        const bool parts = place && place->parts();
        const qint64 id = widget().args.id;
        // One press and one move are shared by the cards. The local names hide the member
        // functions, so the members are reached through this->.
        const JobPress press = [this](JobAction action, std::optional<QString> done) { this->press(std::move(action), std::move(done)); };
        const JobMove move = [this](QString status) { return this->move(std::move(status)); };
        std::vector<tk::WidgetPtr> out;
        // Reached once a load has found the job nowhere, or a move was answered with "not_found".
        if (!shown_) {
            out.push_back(SectionCard({.child = tk::Text(l.gwJobGone()), .key = "job-gone"}));
        } else {
            const PlaceJob& job = *shown_;
            out.push_back(summary(ctx, job));
            if (auto c = customer(ctx, job, place)) out.push_back(c);
            if (desk_) {
                out.push_back(JobWhoseCard({.job = *desk_, .press = press}));
                out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                           .child = tk::Align({.alignment = tk::Alignment::centerStart(),
                                                               .child = JobNextStep({.job = *desk_, .press = press, .move = move})})}));
                out.push_back(JobLinesCard({.job = *desk_, .press = press}));
                out.push_back(JobNotesCard({.job = *desk_, .press = press}));
            }
            const QStringList codes = jobCodes(app, job);
            if (!codes.isEmpty()) {
                std::vector<tk::WidgetPtr> rows{tk::Text(l.gwCodesTyped(), {.style = tk::Theme::of(ctx).textTheme.titleMedium})};
                for (const QString& code : codes) {
                    // Named as the repair guide beside it names the code, once it is in.
                    const auto guided = std::find_if(guideCodes_.begin(), guideCodes_.end(), [&](const FaultCode& c) { return c.code == code; });
                    // A guide entry without a title counts as no match, so its urgency is dropped
                    // as well and the row shows the bare code.
                    const bool named = guided != guideCodes_.end() && guided->title;
                    rows.push_back(ShopCodeRow({.code = code,
                                                .title = named ? guided->title : std::nullopt,
                                                .urgency = named ? guided->urgency : std::nullopt,
                                                .key = tk::Key(QStringLiteral("job-code-") + code)}));
                }
                rows.push_back(tk::Text(l.gwCodesNote(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
                out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 10,
                                                                .children = std::move(rows)}),
                                           .key = "job-codes"}));
            }
            if (!parts) out.push_back(std::make_shared<JobScansCard>(JobScansCard::Args{.job = id, .key = tk::Key(QStringLiteral("job-scans-of-") + QString::number(id))}));
            if (desk_ && !parts) {
                // This card reports back in two ways: reload asks for a fresh read of the job, and
                // onGuide hands over the codes that name the rows of the codes card above. Until a
                // guide arrives those rows carry no title.
                out.push_back(std::make_shared<JobFaultsCard>(JobFaultsCardArgs{
                    .job = id,
                    .reload = [this, token = this->token()] {
                        // The token is tested first because mounted() and run() already go through
                        // this.
                        if (token && mounted()) run(quietly());
                    },
                    .onGuide = [this, token = this->token()](const FaultGuide& guide) {
                        if (token && mounted()) setState([&] { guideCodes_ = guide.codes; });
                    },
                    .key = tk::Key(QStringLiteral("job-faults-of-") + QString::number(id))}));
                out.push_back(std::make_shared<JobLiveCard>(JobLiveCardArgs{.job = id, .key = tk::Key(QStringLiteral("job-live-of-") + QString::number(id))}));
            }
            if (desk_) {
                out.push_back(JobPhotosCard({.job = *desk_, .press = press}));
                out.push_back(JobPhotoAdd({.job = *desk_, .press = press}));
                out.push_back(JobMoneyCard({.job = *desk_, .press = press}));
            }
            // Null when the status may not be changed, so it must be tested before it is added;
            // customer() above follows the same rule.
            if (auto s = statusSection(ctx, job, place)) out.push_back(s);
            if (desk_) out.push_back(JobDetailsCard({.job = *desk_, .press = press}));
            if (desk_) out.push_back(JobAfterCard({.job = *desk_, .press = press}));
        }
        // Without a desk copy the page offers a way to the desk instead, also for a job that is
        // gone. For job 42 the path is desk/jobs/42.
        if (!desk_) {
            // Only the button's label depends on this: an open job at a place that may handle
            // "money" is worded as delivery, others as opening the job.
            const bool deliverHere = shown_ && shown_->open() && place && place->may.contains(QStringLiteral("money"));
            out.push_back(tk::OutlinedButton({.onPressed = [this, id] { run(openDesk(context().ref(), QStringLiteral("desk/jobs/") + QString::number(id))); },
                                              .child = tk::Text(deliverHere ? l.gwDeliverDesk() : l.gwOpenJob()),
                                              .key = "job-desk"}));
        }
        return out;
    }

    // Drawn from the PlaceJob alone, so it looks the same with or without a desk copy, apart from
    // the findings line. Missing values are left out rather than shown empty.
    tk::WidgetPtr summary(tk::BuildContext& ctx, const PlaceJob& job) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // Number, reading and technician, joined at the end so that a missing part leaves no stray
        // separator: a job with a technician but no reading gives two parts and one dot.
        QStringList second{ltrIsolate(job.no)};
        if (job.km) second << autoIsolate(l.unitKm(fmtNumber(ctx, double(*job.km))));
        if (job.technician && !job.technician->isEmpty()) second << autoIsolate(*job.technician);
        std::vector<tk::WidgetPtr> col{
            tk::Row({.spacing = 8,
                     .children = {tk::Expanded(tk::Text(autoIsolate(job.car && !job.car->isEmpty() ? *job.car : job.no), {.style = theme.textTheme.titleLarge})),
                                  Pill({.text = jobStatus(l, job.status), .strong = job.status == u"ready", .key = "job-status"})}}),
            tk::Text(second.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodyMedium})};
        if (job.promisedAt) {
            tk::TextStyle style = theme.textTheme.bodyMedium;
            // Lateness is taken from the job as given, not worked out here, and it shows only
            // through the colour of the promised time.
            if (job.late) style = style.merge({.color = theme.colorScheme.error});
            col.push_back(tk::Text(l.gwPromised() + l.labelColon() + fmtDateTime(ctx, job.promisedAt), {.style = style, .key = "job-promised"}));
        }
        if (job.total) col.push_back(tk::Text(fmtMoney(job.total->toDouble(), job.currency), {.style = theme.textTheme.bodyMedium}));
        if (job.complaint) col.push_back(tk::Text(l.gwComplaint() + l.labelColon() + *job.complaint, {.style = theme.textTheme.bodyMedium}));
        // With a desk copy the notes card shows the findings, so they are left out here to avoid
        // showing them twice.
        if (job.found && !desk_) col.push_back(tk::Text(l.gwFound() + l.labelColon() + *job.found, {.style = theme.textTheme.bodyMedium, .key = "job-found"}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(col)}),
                            .key = "job-summary"});
    }

    tk::WidgetPtr customer(tk::BuildContext& ctx, const PlaceJob& job, const std::optional<MyPlace>& place) {
        // A job with neither name nor phone gets no customer card; one of the two is enough.
        if (!job.name && !job.phone) return nullptr;
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> col;
        if (job.name) col.push_back(tk::Text(autoIsolate(*job.name), {.style = text.titleSmall}));
        if (job.phone) col.push_back(tk::Text(ltrIsolate(*job.phone), {.style = text.bodyMedium}));
        col.push_back(CallRow({.phone = job.phone}));
        // Telling is offered when the place can tell for this job and the job is either ready or
        // already has a text to send. The handler keeps a copy of the job as it was drawn.
        if (canTell(place, job) && (job.status == u"ready" || job.tellText))
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::FilledButton::tonal({.onPressed = [this, job] { run(tellCustomer(context().ref(), job)); },
                                                                       .child = tk::Text(l.gwTell()),
                                                                       .key = "job-tell"})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(col)}),
                            .key = "job-customer"});
    }

    // An open job always gets this card. A closed one gets it only when it is "delivered", a desk
    // copy is held and the place may "undo"; the chips then serve to bring it back to an open
    // status.
    tk::WidgetPtr statusSection(tk::BuildContext& ctx, const PlaceJob& job, const std::optional<MyPlace>& place) {
        const bool open = job.open();
        const bool undo = place && place->may.contains(QStringLiteral("undo"));
        if (!open && !(desk_ && job.status == u"delivered" && undo)) return nullptr;
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> chips;
        for (const QString& s : openStatuses()) {
            std::function<void(bool)> pick;
            // While a change runs pick stays empty, so no second move can start from a chip.
            // Tapping the current status does nothing. The call to move(s) finds the member
            // function, not std::move, since class scope is searched first.
            if (!busy) pick = [this, s, current = job.status](bool) {
                if (s != current) run(move(s));
            };
            chips.push_back(tk::ChoiceChip({.label = jobStatus(l, s), .selected = job.status == s, .onSelected = std::move(pick), .key = tk::Key(QStringLiteral("to-") + s)}));
        }
        // The chip for delivery needs the desk copy with its money part, because deliver() is
        // given that job.
        if (desk_ && desk_->money) {
            std::function<void(bool)> pick;
            const bool delivered = job.status == u"delivered";
            // Empty for a delivered job too, so delivery cannot be run twice from here. deliver()
            // gets move as a callable and so uses the same runner as the other chips.
            if (!busy && !delivered) pick = [this](bool) {
                const JobMove move = [this](QString status) { return this->move(std::move(status)); };
                run(deliver(context().ref(), *desk_, move));
            };
            chips.push_back(tk::ChoiceChip({.label = jobStatus(l, QStringLiteral("delivered")), .selected = delivered, .onSelected = std::move(pick), .key = "to-delivered"}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = {tk::Text(l.gwJobStatus(), {.style = tk::Theme::of(ctx).textTheme.titleMedium}),
                                                              tk::Wrap({.spacing = 8, .runSpacing = 6, .children = std::move(chips)})}}),
                            .key = "job-status-card"});
    }

    // ---- the runner

    rt::Task<void> move(QString to) {
        auto t = tried([this, to](RunContext) { return moving(to); }, true);
        const bool ok = co_await std::move(t);
        if (!ok) {
            // The job has vanished since it was read, so both copies are dropped and the page
            // turns to the "gone" card. After other failures the job stays as it was.
            if (notFound(error)) setState([&] {
                shown_.reset();
                desk_.reset();
                gone_ = true;
            });
            co_return;
        }
        // moving() renews shown_ only; without this read the cards drawn from desk_ would still
        // show the old status. With no desk copy there is nothing to bring into line.
        if (desk_) {
            co_await quietly();
        }
        const std::optional<MyPlace> place = AppScope::read<ShopFacade>(context()).place();
        // shown_ is tested again because the read above may have cleared it. Only a move to
        // "ready" leads on to telling the customer.
        if (to == u"ready" && shown_ && canTell(place, *shown_)) {
            co_await tellCustomer(context().ref(), *shown_, true);
        }
    }

    // The part of move() that can throw, kept apart so that tried() can turn a failure into the
    // false that move() tests. The page changes only after the service has answered.
    rt::Task<void> moving(QString to) {
        auto t = AppScope::read<ShopFacade>(context()).moveJob(widget().args.id, to);
        PlaceJob job = co_await std::move(t);
        setState([&] { shown_ = std::move(job); });
    }

    // Entry point for the cards' actions. The runner's lambda hands copies of action and done to
    // pressing(), so their lifetime does not hang on the card that was tapped.
    void press(JobAction action, std::optional<QString> done) {
        start([this, action = std::move(action), done = std::move(done)](RunContext run) { return pressing(std::move(run), action, done); }, true);
    }

    // Runs the action and puts the resulting job on the page. Nothing is stored if a call throws,
    // since the setState comes after the last of them.
    rt::Task<void> pressing(RunContext run, JobAction action, std::optional<QString> done) {
        std::optional<DeskJob> job = co_await action(run);
        // An action may finish without giving a job back; then the job is read here, so that the
        // cards never keep showing the state before the change.
        if (!job) {
            const DeskJobsCalls calls = deskCalls(context());
            job = co_await calls.deskJob(std::move(run), widget().args.id);
        }
        // Without a connection the desk keeps the write and sends it later:
        // the page says so, whether or not the action says it was done.
        const QString said = job->warn ? *job->warn : shopDoneText(L10nX::l(context()), run, done.value_or(QString()));
        // The place's view is made before job is moved into desk_; the other way round it would be
        // read from a moved-from value. The message above is taken from job first for the same
        // reason.
        setState([&] {
            shown_ = job->asPlaceJob();
            desk_ = std::move(job);
            gone_ = false;
        });
        if (!said.isEmpty()) showSnack(context(), said);
    }

    // The job as the place sees it, which most of the page's tests rest on. It can come from the
    // opening row, a load, a status move or a card's action.
    std::optional<PlaceJob> shown_;
    // The desk's fuller copy of the same job; empty until a load or an action brings one, and for
    // a job known only from the place's lists.
    std::optional<DeskJob> desk_;
    std::vector<FaultCode> guideCodes_;  // the codes of the repair guide the faults card shows
    // Marks a finished search without a result. It lets build() show the page body although shown_
    // is empty, which would otherwise look like a load still under way.
    bool gone_ = false;
    UsageSlot usage_;
    DeskSentWatch sentWatch_;
};

}  // namespace workshop_job_impl

// Asks the desk first and the place's lists only after a "not_found"; other errors go on to the
// caller, so a failed connection is not taken for a missing job. The app pointer is not owned and
// must outlive the task.
rt::Task<JobLook> lookUpJob(ShopFacade* app, DeskJobsCalls calls, RunContext run, qint64 id) {
    JobLook look;
    bool missing = false;
    try {
        DeskJob job = co_await calls.deskJob(std::move(run), id);
        // Taken before the move on the next line, which empties job.
        look.shown = job.asPlaceJob();
        look.desk = std::move(job);
        co_return look;
    } catch (const ApiException& e) {
        if (e.code() != u"not_found") throw;
        // Only a flag is set here, because C++ does not allow co_await inside a catch handler; the
        // fallback runs after it.
        missing = true;
    }
    if (missing) {
        look.shown = workshop_job_impl::findIn(co_await app->placeJobs(), id);
        if (!look.shown) {
            // The second list is fetched only when the first lacks the id, so the usual fallback
            // costs one request.
            look.shown = workshop_job_impl::findIn(co_await app->placeJobs(true), id);
        }
        // A job found in either list is shown without a desk copy; gone is true only when both
        // lists lack it.
        look.gone = !look.shown;
    }
    co_return look;
}

std::unique_ptr<tk::StateBase> PlaceJobScreen::createState() const { return std::make_unique<workshop_job_impl::JobState>(); }

rt::Task<void> openPlaceJob(tk::ContextRef context, PlaceJob job) {
    if (!context) co_return;
    // Read while job is still whole, since the same job is moved into the page's arguments just
    // below.
    const qint64 id = job.id;
    auto page = std::make_shared<PlaceJobScreen>(PlaceJobScreenArgs{.id = id, .row = std::move(job)});
    co_await tk::Navigator::push(*context, tk::pageRoute(std::move(page), QStringLiteral("PlaceJobScreen")));
}

}  // namespace mer
