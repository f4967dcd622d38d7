#include "lib/ui/obd/odometer_read_screen.h"

#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/tables/obd_assets.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/carcheck/mer_words.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>
#include <memory>
#include <utility>

namespace mer {
namespace odometer_read_page {

struct Progress {
    QString module;
    int position = 0;  // counted from 1
    int count = 0;
};

// What a run shares with the page: the run outlives a page that was left,
// only to close its link.
struct ReadRun {
    std::shared_ptr<obd::StreamObdLink> link;
    bool left = false;
};

class OdometerReadState : public tk::State<OdometerReadScreen> {
public:
    void initState() override {
        addPostFrameCallback([this] { start(); });
    }

    void dispose() override {
        if (!run_) return;
        run_->left = true;
        if (run_->link) run(closeObdLink(run_->link));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> list{tk::Text(l.merReadAllHint())};
        if (busy_) {
            const QString asking = progress_ ? l.merAsking(merModuleName(l, progress_->module), QString::number(progress_->position),
                                                           QString::number(progress_->count))
                                             : l.obdStepVehicle();
            std::vector<tk::WidgetPtr> lines{tk::Row(
                {.spacing = 12,
                 .children = {tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator({.strokeWidth = 3, .size = 20})}),
                              tk::Expanded({.child = tk::Text(asking, {.key = "mer-asking"})})}})};
            if (progress_ && progress_->count > 0)
                lines.push_back(tk::LinearProgressIndicator(
                    {.value = double(progress_->position) / double(progress_->count), .key = "mer-progress"}));
            list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                             .mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 12,
                                                             .children = std::move(lines)})}));
        }
        if (error_) {
            list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "mer-error"}));
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { start(); }),
                                                                 .icon = tk::Icon(merIcon(glyph::wifi_lock), {.size = 18}),
                                                                 .child = tk::Text(l.merReadAll()),
                                                                 .key = "mer-retry"})}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.merTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    void start() {
        if (busy_ || !mounted()) return;
        setState([&] {
            busy_ = true;
            error_.reset();
            progress_.reset();
        });
        run_ = std::make_shared<ReadRun>();
        run(read(run_, token(), this));
    }

    // One run: the steps, then the link closed in every case. An adapter
    // failure ends the run on the page; any other failure passes on.
    static rt::Task<void> read(std::shared_ptr<ReadRun> run, rt::LiveToken alive, OdometerReadState* self) {
        std::optional<obd::ObdException> failure;
        std::exception_ptr other;
        std::optional<obd::ObdScan> result;
        try {
            auto steps = readSteps(run, alive, self);
            result = co_await std::move(steps);
        } catch (const obd::ObdException& e) {
            failure = e;
        } catch (...) {
            other = std::current_exception();
        }
        const auto shown = [&] { return alive && !run->left && self->mounted(); };
        if (failure && shown()) self->setState([&] { self->error_ = failure; });
        if (run->link) {
            auto closing = run->link->close();
            co_await std::move(closing);
        }
        if (shown()) self->setState([&] { self->busy_ = false; });
        if (other) std::rethrow_exception(other);
        if (result && shown()) tk::Navigator::pop(self->context(), *result);
    }

    static rt::Task<std::optional<obd::ObdScan>> readSteps(std::shared_ptr<ReadRun> run, rt::LiveToken alive,
                                                           OdometerReadState* self) {
        const auto shown = [&alive, &run] { return alive && !run->left; };
        const OdometerReadScreen::Args args = self->widget().args;
        run->link = std::shared_ptr<obd::StreamObdLink>(args.links());
        obd::FolderAssetReader assets;
        auto loading = obd::MerMap::load(assets);
        obd::MerMap map = co_await std::move(loading);
        auto opening = run->link->open();
        co_await std::move(opening);
        obd::Elm327 elm(*run->link);
        auto waking = elm.start(true);
        const obd::ObdSession session = co_await std::move(waking);
        auto reading = elm.distances(session.can);
        const obd::CarDistances distances = co_await std::move(reading);
        const obd::OdometerStep step = [alive, run, self](const QString& module, int index, int count) {
            if (!alive || run->left || !self->mounted()) return;
            self->setState([&] { self->progress_ = Progress{module, index + 1, count}; });
        };
        auto asking = elm.odometers(session, std::move(map), args.make, step);
        obd::MerModules modules = co_await std::move(asking);
        if (!shown()) co_return std::nullopt;
        obd::ObdScan scan;
        scan.banner = session.banner;
        scan.protocol = session.protocol;
        scan.answered = false;
        scan.simulated = session.simulated;
        scan.distances = distances;
        scan.modules = std::move(modules);
        co_return scan;
    }

    bool busy_ = false;
    std::optional<obd::ObdException> error_;
    std::optional<Progress> progress_;
    std::shared_ptr<ReadRun> run_;
};

}  // namespace odometer_read_page

std::unique_ptr<tk::StateBase> OdometerReadScreen::createState() const {
    return std::make_unique<odometer_read_page::OdometerReadState>();
}

}  // namespace mer
