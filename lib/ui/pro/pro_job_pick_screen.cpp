#include "lib/ui/pro/pro_job_pick_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/scopes.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {

namespace job_pick_impl {

class ProJobPickState : public Loads<ProJobPickScreen> {
public:
    rt::Task<void> load(RunContext) override {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        std::vector<PlaceJob> all = co_await app->placeJobs();
        std::vector<PlaceJob> open;
        for (PlaceJob& job : all)
            if (job.open()) open.push_back(std::move(job));
        setState([&] { jobs_ = std::move(open); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.oxFull())}),
                             .body = body([this] { return rows(); }, jobs_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> list{tk::Padding(
            {.padding = tk::EdgeInsets::symmetric(4, 8), .child = tk::Text(l.oxJobPick(), {.style = theme.textTheme.titleLarge})})};
        if (jobs_->empty()) list.push_back(SectionCard({.child = tk::Text(l.oxJobNone()), .key = "pro-job-none"}));
        const char32_t chevron = tk::Directionality::of(ctx) == tk::TextDirection::rtl ? glyph::chevron_left : glyph::chevron_right;
        for (const PlaceJob& job : *jobs_) {
            const QString name = job.car ? *job.car : job.no;
            list.push_back(SectionCard(
                {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                   .spacing = 8,
                                   .children = {tk::Expanded({.child = tk::Column(
                                                                  {.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                   .spacing = 2,
                                                                   .children = {tk::Text(autoIsolate(name), {.style = theme.textTheme.titleMedium}),
                                                                                tk::Text(ltrIsolate(job.no) + QStringLiteral(" · ") +
                                                                                             jobStatus(l, job.status),
                                                                                         {.style = theme.textTheme.bodySmall})}})}),
                                                tk::Icon(merIcon(chevron), {.size = 20})}}),
                 .onTap = [this, job] { pick(job); },
                 .key = QStringLiteral("pro-pick-") + QString::number(job.id)}));
        }
        list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                    .child = tk::OutlinedButton({.onPressed = [this] { pick(std::nullopt); },
                                                                 .child = tk::Text(l.oxNoJob()),
                                                                 .key = "pro-pick-none"})}));
        return list;
    }

    void pick(std::optional<PlaceJob> job) {
        if (!mounted() || !widget().args.onPick) return;
        run(widget().args.onPick(context().ref(), std::move(job)));
    }

    std::optional<std::vector<PlaceJob>> jobs_;
};

}  // namespace job_pick_impl

std::unique_ptr<tk::StateBase> ProJobPickScreen::createState() const { return std::make_unique<job_pick_impl::ProJobPickState>(); }

}  // namespace mer
