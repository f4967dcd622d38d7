#include "lib/ui/desk/job/job_page.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/details_card.h"
#include "lib/ui/desk/job/faults_card.h"
#include "lib/ui/desk/job/job_cards.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/lines_card.h"
#include "lib/ui/desk/job/live_card.h"
#include "lib/ui/desk/job/money_card.h"
#include "lib/ui/desk/job/photos.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace job_page_impl {

class PlaceJobState : public Loads<PlaceJobScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        auto token = this->token();
        const DeskJobsCalls calls = deskCalls(context());
        auto t = calls.deskJob(std::move(run), widget().args.id);
        DeskJob job = co_await std::move(t);
        if (!token || !mounted()) co_return;
        setState([&] { job_ = std::move(job); });
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const QString no = job_ && !job_->no.isEmpty() ? job_->no : QString::number(widget().args.id);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doKindJob() + u' ' + ltrIsolate(no))}),
                             .body = gone_ ? tk::WidgetPtr(EmptyNote(merIcon(0xE14B), l.gwJobGone(), "dj-job-gone"))
                                           : body([this, &context] { return djPageColumn(context, cards(context)); }, job_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> cards(tk::BuildContext& context) {
        const DeskJob& job = *job_;
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        const JobPress press = [this](JobAction action, std::optional<QString> done) { this->press(std::move(action), std::move(done)); };
        const JobMove move = [this](QString status) { return this->move(std::move(status)); };

        std::vector<tk::WidgetPtr> head{tk::Row({.spacing = 8,
                                                 .children = {tk::Expanded(tk::Text(job.car ? autoIsolate(job.car->label) : QString(),
                                                                                    {.style = text.titleLarge, .key = "dj-job-car"})),
                                                              Pill({.text = jobStatus(l, job.status), .key = "dj-job-status"})}})};
        if (job.car && job.car->plate) head.push_back(tk::Text(ltrIsolate(*job.car->plate), {.style = text.bodyMedium}));
        if (job.customer) {
            QString who = autoIsolate(job.customer->name);
            if (job.customer->phone) who += QStringLiteral(" · ") + ltrIsolate(*job.customer->phone);
            head.push_back(tk::Text(who, {.style = text.bodyMedium, .key = "dj-job-who"}));
        }
        if (job.complaint) head.push_back(LabeledValue({.label = l.gwComplaint(), .value = tk::Text(*job.complaint)}));
        if (job.promisedAt) head.push_back(LabeledValue({.label = l.gwPromised(), .value = tk::Text(fmtDateTime(context, job.promisedAt))}));

        std::vector<tk::WidgetPtr> out;
        out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 6,
                                                        .children = std::move(head)}),
                                   .key = "dj-job-head"}));
        out.push_back(JobWhoseCard({.job = job, .press = press}));
        out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                   .child = tk::Align({.alignment = tk::Alignment::centerStart(),
                                                       .child = JobNextStep({.job = job, .press = press, .move = move})})}));
        out.push_back(JobLinesCard({.job = job, .press = press}));
        out.push_back(JobPhotosCard({.job = job, .press = press}));
        out.push_back(JobMoneyCard({.job = job, .press = press}));
        out.push_back(JobDetailsCard({.job = job, .press = press}));
        const std::optional<MyPlace> place = AppScope::of<ShopFacade>(context).place();
        if (!place || place->type != u"parts") {
            out.push_back(std::make_shared<JobFaultsCard>(JobFaultsCardArgs{
                .job = job.id,
                .reload = [this, token = this->token()] {
                    if (token && mounted()) run(quietly());
                },
                .key = tk::Key(QStringLiteral("job-faults-of-") + QString::number(job.id))}));
            out.push_back(std::make_shared<JobLiveCard>(JobLiveCardArgs{.job = job.id, .key = tk::Key(QStringLiteral("job-live-of-") + QString::number(job.id))}));
        }
        return out;
    }

    void press(JobAction action, std::optional<QString> done) {
        start([this, action = std::move(action), done = std::move(done)](RunContext run) { return pressing(std::move(run), action, done); }, true);
    }

    rt::Task<void> pressing(RunContext run, JobAction action, std::optional<QString> done) {
        auto token = this->token();
        auto act = action();
        std::optional<DeskJob> job = co_await std::move(act);
        if (!token || !mounted()) co_return;
        if (!job) {
            const DeskJobsCalls calls = deskCalls(context());
            auto again = calls.deskJob(std::move(run), widget().args.id);
            job = co_await std::move(again);
            if (!token || !mounted()) co_return;
        }
        const std::optional<QString> said = job->warn ? job->warn : done;
        setState([&] { job_ = std::move(job); });
        if (said) showSnack(context(), *said);
    }

    rt::Task<void> move(QString status) {
        auto work = [this, status](RunContext run) { return moving(std::move(run), status); };
        auto t = tried(std::move(work), true);
        co_await std::move(t);
    }

    rt::Task<void> moving(RunContext run, QString status) {
        auto token = this->token();
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        const qint64 id = widget().args.id;
        try {
            auto t = app.moveJob(id, status);
            co_await std::move(t);
        } catch (const ApiException& e) {
            if (token && mounted() && e.code() == u"not_found") setState([&] { gone_ = true; });
            throw;
        }
        if (!token || !mounted()) co_return;
        auto reload = load(std::move(run));
        co_await std::move(reload);
    }

    std::optional<DeskJob> job_;
    bool gone_ = false;
};

}  // namespace job_page_impl

rt::Task<std::optional<DeskJob>> answeredJob(rt::Task<DeskJob> call) {
    DeskJob job = co_await std::move(call);
    co_return job;
}

std::unique_ptr<tk::StateBase> PlaceJobScreen::createState() const { return std::make_unique<job_page_impl::PlaceJobState>(); }

}  // namespace mer
