/*
 * Shows the technician report of the current car and sends it out as a message or as a PDF. Each
 * build makes the report document from the app's state and the complaint typed so far, turns it
 * into text and shows that text as a preview under the field. The two buttons make the document
 * again when pressed: one passes its text to the share service, the other has a PDF made from it
 * in a coroutine. A busy flag holds both buttons back while the PDF is under way.
 */
#include "lib/ui/diagnosis/tech_report_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/tech_report.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>
#include <memory>
#include <utility>

namespace mer {
namespace tech_page {
namespace {

// Used twice: as the field's own limit and as the number after the slash in the counter.
constexpr int kComplaintLimit = 400;

class TechReportState : public tk::State<TechReportScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto appBar = tk::AppBar({.title = tk::Text(l.techTitle())});

        std::vector<tk::WidgetPtr> list{tk::Text(l.techIntro())};
        // Without a car the page ends here, with no field, preview or buttons, so neither share
        // action can start from it.
        if (!app.currentVehicle()) {
            list.push_back(EmptyNote(merIcon(glyph::directions_car), l.setupNoCarTitle(), "tech-no-car"));
            return page(appBar, std::move(list));
        }

        // The empty setState in onChanged changes no field; it only brings on a rebuild, which
        // renews the counter and the preview from the controller.
        list.push_back(tk::TextField({.controller = complaint_,
                                      .decoration = {.labelText = l.techComplaint(), .hintText = l.techComplaintHint()},
                                      .keyboardType = tk::TextInputType::multiline,
                                      .textInputAction = tk::TextInputAction::newline,
                                      .maxLines = 5, .minLines = 2,
                                      .maxLength = kComplaintLimit,
                                      .onChanged = [this](const QString&) { setState([] {}); },
                                      .key = "tech-complaint"}));
        // Counts UTF-16 code units, so an emoji outside the basic plane adds 2. A text of 12 units
        // reads "12/400", left to right whatever the language.
        list.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                  .child = tk::Text(QStringLiteral("%1/%2").arg(complaint_->text().size()).arg(kComplaintLimit),
                                                    {.style = text.bodySmall, .textDirection = tk::TextDirection::ltr, .key = "tech-counter"})}));

        const rt::Json doc = techReport(app, wiringAreas(ctx), l, L10nX::lang(ctx), complaint_->text());
        // The preview: the message text line by line, a blank line as a small gap.
        std::vector<tk::WidgetPtr> lines;
        // The split keeps empty parts: two lines with a blank one between them give three parts,
        // and the empty middle one becomes the gap.
        for (const QString& line : techText(doc).split(QLatin1Char('\n'))) {
            if (line.isEmpty()) lines.push_back(tk::SizedBox({.height = 8}));
            else lines.push_back(tk::Text(line, {.style = text.bodyMedium}));
        }
        list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 2,
                                                         .children = std::move(lines)}),
                                    .key = "tech-preview"}));

        // While busy_ is set both buttons get an empty callback. sharePdf tests the flag again,
        // for a press that comes in before the rebuild.
        list.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded({.child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { shareText(); },
                                                                                      .icon = tk::Icon(merIcon(glyph::message), {.size = 18}),
                                                                                      .child = tk::Text(l.techSend()),
                                                                                      .key = "tech-text"})}),
                                             tk::Expanded({.child = tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { sharePdf(); },
                                                                                        .icon = tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18}),
                                                                                        .child = tk::Text(l.techPdf()),
                                                                                        .key = "tech-pdf"})})}}));
        return page(appBar, std::move(list));
    }

private:
    static tk::WidgetPtr page(tk::WidgetPtr appBar, std::vector<tk::WidgetPtr> list) {
        return tk::Scaffold({.appBar = std::move(appBar),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

    // Makes the document at the moment of the press with the same inputs as build, so what is sent
    // matches the preview unless the app's state has changed since.
    rt::Json report() {
        tk::BuildContext& ctx = context();
        return techReport(AppScope::read<DiagnosisFacade>(ctx), wiringAreas(ctx), L10nX::l(ctx), L10nX::lang(ctx), complaint_->text());
    }

    // Hands the message text to the share sheet.
    void shareText() {
        if (!mounted()) return;
        const auto share = tk::PlatformScope::of(context()).share;
        // With no share service the press does nothing.
        if (!share) return;
        // The lambda captures nothing and takes the service and the text as parameters: a
        // coroutine keeps its parameters in its own frame, while captures would go with the lambda
        // object at the end of this statement.
        run([](std::shared_ptr<tk::ShareService> s, QString message) -> rt::Task<void> {
            co_await s->shareText(std::move(message));
        }(share, techText(report())));
    }

    // Asks the service for the PDF of the same document and shares it.
    void sharePdf() {
        if (busy_ || !mounted()) return;
        // Set before the task starts, so a second press finds it; makePdf clears it at its end.
        setState([this] { busy_ = true; });
        run(makePdf(this, token(), &AppScope::read<DiagnosisFacade>(context()), report(), tk::PlatformScope::of(context()).share));
    }

    // Static, with all it uses passed in: the document and the service live in the coroutine's
    // frame across each wait, while self and app are plain pointers that it does not keep alive.
    static rt::Task<void> makePdf(TechReportState* self, rt::LiveToken alive, DiagnosisFacade* app, rt::Json doc,
                                  std::shared_ptr<tk::ShareService> share) {
        co_await rt::ownedBy(alive);
        bool failed = false;
        std::exception_ptr other;
        try {
            // The callback owns the document, moved into it. A false result sets failed; an
            // exception leaves failed unset.
            auto sharing = sharePdfFrom(std::move(share), QStringLiteral("Mervane-technician.pdf"),
                                        [app, doc = std::move(doc)] { return app->inspectionPdf(doc); });
            failed = !co_await std::move(sharing);
        } catch (...) {
            // Held until busy_ is cleared below. Let out from here, the exception would leave both
            // buttons off.
            other = std::current_exception();
        }
        // The message is for a false result only; an exception goes on to whoever runs the task.
        if (failed) showSnack(self->context(), L10nX::l(self->context()).inspPdfFailed());
        self->setState([self] { self->busy_ = false; });
        if (other) std::rethrow_exception(other);
    }

    // Belongs to the state and not to build, so the typed text outlasts the rebuild that each
    // change causes.
    std::shared_ptr<tk::TextEditingController> complaint_ = std::make_shared<tk::TextEditingController>();
    bool busy_ = false;
};

}  // namespace
}  // namespace tech_page

std::unique_ptr<tk::StateBase> TechReportScreen::createState() const { return std::make_unique<tech_page::TechReportState>(); }

}  // namespace mer
