#include "lib/ui/obd/odometer_read_screen.h"

#include "lib/controller/facades/obd_facade.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/session/basic_reads.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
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

#include <memory>
#include <utility>

namespace mer {
namespace odometer_read_page {

struct Progress {
    QString module;
    int position = 0;  // counted from 1
    int count = 0;
};

class OdometerReadState : public tk::State<OdometerReadScreen> {
public:
    void initState() override {
        addPostFrameCallback([this] { start(); });
    }

    // Leaving closes the link of a run under way; no result is handed back.
    void dispose() override { reading_.reset(); }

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
    // A run on a new link; its result closes the screen once the link is closed.
    void start() {
        if (busy_ || !mounted()) return;
        setState([&] {
            busy_ = true;
            error_.reset();
            progress_.reset();
        });
        result_.reset();
        const OdometerReadScreen::Args& args = widget().args;
        reading_ = obd::readOdometers(
            AppScope::read<ObdFacade>(context()).sessions(), args.links, args.make,
            {.onModule =
                 [this](const QString& module, int index, int count) {
                     setState([&] { progress_ = Progress{module, index + 1, count}; });
                 },
             .onDone = [this](const obd::ObdScan& scan) { result_ = scan; }},
            {.onFailed = [this](const obd::ObdException& e) { setState([&] { error_ = e; }); },
             .onEnded =
                 [this] {
                     setState([&] { busy_ = false; });
                     if (result_) tk::Navigator::pop(context(), *result_);
                 }});
    }

    obd::ReadingWatch reading_;
    std::optional<obd::ObdScan> result_;
    bool busy_ = false;
    std::optional<obd::ObdException> error_;
    std::optional<Progress> progress_;
};

}  // namespace odometer_read_page

std::unique_ptr<tk::StateBase> OdometerReadScreen::createState() const {
    return std::make_unique<odometer_read_page::OdometerReadState>();
}

}  // namespace mer
