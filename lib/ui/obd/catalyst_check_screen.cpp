/*
 * Draws the converter check and runs its sampling. start() hands obd::sampleCatalyst callbacks
 * that count the samples, and on completion judgeCatalyst turns the readings into a verdict, which
 * build() shows as a card. The verdict also changes how the page closes: once there is one, going
 * back is intercepted so that it can be passed to the opener. A new start() clears it, so leaving
 * during a repeated test returns nothing.
 */
#include "lib/ui/obd/catalyst_check_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/session/basic_reads.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/nearest_for_service.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <utility>
#include <vector>

namespace mer {
namespace catalyst_page {
namespace {

// Used for the icon of a suspect and a clear verdict; an unknown one has no colour of its own.
constexpr tk::Color kSuspectColour{0xFFC2410C};
constexpr tk::Color kClearColour{0xFF2E9E5B};

// Keeps one verdict at most, along with the progress of the test that is to replace it.
class CatalystState : public tk::State<CatalystCheckScreen> {
public:
    // Leaving ends a test under way without a verdict; its link is closed at once.
    void dispose() override { reading_.reset(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list{tk::Text(l.catIntro())};
        if (simulated_) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        // The card shows the number of samples so far, so the text moves with each onSamples call.
        if (running_)
            list.push_back(SectionCard(
                {.child = tk::Row({.spacing = 12,
                                   .children = {tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator({.strokeWidth = 3, .size = 20})}),
                                                tk::Expanded({.child = tk::Text(l.catReading(QString::number(count_)))})}}),
                 .key = "cat-reading"}));
        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "cat-error"}));
        if (verdict_) list.push_back(verdictCard(ctx, *verdict_));

        // An empty callback disables the button while a test runs. Its label depends on the
        // verdict, so after a failed first test it still reads as a first start.
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton({.onPressed = running_ ? tk::VoidCallback() : [this] { start(); },
                                                             .icon = tk::Icon(merIcon(glyph::play_arrow), {.size = 18}),
                                                             .child = tk::Text(verdict_ ? l.catAgain() : l.catStart()),
                                                             .key = "cat-start"})}));
        // The nearest centre is offered for a suspect converter, not for an unknown result.
        if (verdict_ && verdict_->say() == u"suspect")
            list.push_back(NearestForService({.services = {QStringLiteral("engine"), QStringLiteral("diagnostics")}, .key = "cat-centre"}));

        // The photos are filed under the id of the current car, so each car has its own strip.
        // Without a car they share the key "catalyst-none".
        const std::optional<Vehicle> car = AppScope::read<GarageFacade>(ctx).currentVehicle();
        list.push_back(tk::Text(l.catPhotos(), {.style = text.titleSmall}));
        list.push_back(PhotoStrip({.storeKey = QStringLiteral("catalyst-") + (car ? car->id : QStringLiteral("none")),
                                   .max = 4,
                                   .key = "cat-photos"}));
        list.push_back(tk::Text(l.catNote(), {.style = text.bodySmall}));

        // Back after a completed test hands the verdict to the opener.
        return tk::PopScope({.canPop = !verdict_,
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     // With a verdict canPop is false, so the back gesture arrives
                                     // here with didPop false and the page is closed by hand with
                                     // the verdict as its result. Testing didPop keeps a pop that
                                     // has already happened from causing a second one.
                                     if (!didPop && verdict_ && mounted()) tk::Navigator::pop<CatalystVerdict>(context(), *verdict_);
                                 },
                             .child = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.catTitle())}),
                                                    .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                                          .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                                                   .spacing = 12,
                                                                                                   .children = std::move(list)})}})})});
    }

private:
    // Combines two readings of the verdict: say() picks the icon, colour and headline, while kind
    // picks the sentence that explains it.
    tk::WidgetPtr verdictCard(tk::BuildContext& ctx, const CatalystVerdict& v) const {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString say = v.say();
        // The defaults stand for the unknown case, so any answer other than "suspect" or "clear"
        // falls back to them.
        char32_t icon = glyph::help_outline;  // unknown
        std::optional<tk::Color> colour;
        QString headline = l.catUnknown();
        if (say == u"suspect") {
            icon = glyph::warning;
            colour = kSuspectColour;
            headline = l.catSuspect();
        } else if (say == u"clear") {
            icon = glyph::check_circle;
            colour = kClearColour;
            headline = l.catClear();
        }
        // A kind not listed below keeps this general explanation, so a new kind still shows a
        // sensible card until it gets a text.
        QString why = l.catUnclear();
        if (v.kind == u"swinging") why = l.catSwinging();
        else if (v.kind == u"calm") why = l.catCalm();
        else if (v.kind == u"no_rear") why = l.catNoRear();
        else if (v.kind == u"cold") why = l.catCold();

        std::vector<tk::WidgetPtr> lines{
            tk::Row({.spacing = 10,
                     .children = {tk::Icon(merIcon(icon), {.size = 28, .color = colour, .key = "cat-icon"}),
                                  tk::Expanded({.child = tk::Text(headline, {.style = text.titleLarge})})}}),
            tk::Text(why, {.key = QStringLiteral("cat-result-") + v.kind})};
        // The codes are isolated as left-to-right text so that their order holds inside a
        // right-to-left sentence.
        if (!v.codes.isEmpty()) lines.push_back(tk::Text(l.catCodes(ltrIsolate(v.codes.join(u' '))), {.key = "cat-codes"}));
        if (v.tested == false) lines.push_back(tk::Text(l.catNotTested(), {.key = "cat-not-tested"}));
        // The rear value decides whether the line appears at all; a missing front value only
        // becomes a dash. With no front and a rear of 0.1 the two parts are "—" and "0.1".
        if (v.rear)
            lines.push_back(tk::Text(l.catSpan(v.front ? rt::formatFixed(*v.front, 1) : QStringLiteral("—"), rt::formatFixed(*v.rear, 1)),
                                     {.style = text.bodySmall, .key = "cat-span"}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(lines)}),
                            .key = QStringLiteral("cat-") + say});
    }

    void start() {
        // Backs up the disabled button: a second start would replace the watch of the test under
        // way.
        if (running_) return;
        // Dropping the old verdict here also lets the page close normally again, since canPop
        // follows verdict_.
        setState([this] {
            running_ = true;
            count_ = 0;
            verdict_.reset();
            error_.reset();
        });
        reading_ = obd::sampleCatalyst(
            AppScope::read<ObdFacade>(context()).sessions(), widget().args.links, widget().args.longest,
            {.onSimulated = [this](bool simulated) { setState([&] { simulated_ = simulated; }); },
             .onSamples =
                 [this](int samples) {
                     // The count is replaced, not added to, as the callback receives the total.
                     count_ = samples;
                     setState();
                 },
             .onDone =
                 [this](const obd::CatalystReadings& r) {
                     // The judgement is made once, from the complete readings. running_ stays true
                     // at this point, so the button remains disabled until onEnded.
                     setState([&] { verdict_ = judgeCatalyst(r.samples, r.codes, r.tested, r.elapsed); });
                 }},
            {.onFailed = [this](const obd::ObdException& e) { setState([&] { error_ = e; }); },
             .onEnded = [this] { setState([this] { running_ = false; }); }});
    }

    // Owns the sampling; the callbacks write into this state, so the watch is dropped in
    // dispose().
    obd::ReadingWatch reading_;
    // Set by start() and cleared nowhere but in onEnded. onFailed just stores the error and relies
    // on onEnded to free the button.
    bool running_ = false;
    bool simulated_ = false;
    int count_ = 0;
    // Empty until a test completes; besides the card it governs the button label, the offer of a
    // centre and the way back.
    std::optional<CatalystVerdict> verdict_;
    std::optional<obd::ObdException> error_;
};

}  // namespace
}  // namespace catalyst_page

std::unique_ptr<tk::StateBase> CatalystCheckScreen::createState() const { return std::make_unique<catalyst_page::CatalystState>(); }

}  // namespace mer
