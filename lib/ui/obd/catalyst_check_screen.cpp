#include "lib/ui/obd/catalyst_check_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/nearest_for_service.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "runtime/numbers.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace mer {
namespace catalyst_page {
namespace {

constexpr tk::Color kSuspectColour{0xFFC2410C};
constexpr tk::Color kClearColour{0xFF2E9E5B};
constexpr rt::Micros kSamplePause = rt::milliseconds(40);
// Samples after which a car that gave no rear voltage is taken not to give it.
constexpr int kRearProbe = 5;

// One test: its link, closed once by whoever comes first (the page going
// away or the test's clean-up). `gone` is shared by every test of the page.
struct CatalystTest {
    std::shared_ptr<bool> gone;
    std::shared_ptr<obd::StreamObdLink> link;
    bool closed = false;
};

rt::Task<void> closeTestLink(std::shared_ptr<CatalystTest> t) {
    if (!t->link || t->closed) co_return;
    t->closed = true;
    auto closing = t->link->close();
    co_await std::move(closing);
}

class CatalystState : public tk::State<CatalystCheckScreen> {
public:
    void dispose() override {
        *gone_ = true;
        if (test_ && test_->link && !test_->closed) run(closeTestLink(test_));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list{tk::Text(l.catIntro())};
        if (simulated_) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        if (running_)
            list.push_back(SectionCard(
                {.child = tk::Row({.spacing = 12,
                                   .children = {tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator({.strokeWidth = 3, .size = 20})}),
                                                tk::Expanded({.child = tk::Text(l.catReading(QString::number(count_)))})}}),
                 .key = "cat-reading"}));
        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "cat-error"}));
        if (verdict_) list.push_back(verdictCard(ctx, *verdict_));

        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton({.onPressed = running_ ? tk::VoidCallback() : [this] { start(); },
                                                             .icon = tk::Icon(merIcon(glyph::play_arrow), {.size = 18}),
                                                             .child = tk::Text(verdict_ ? l.catAgain() : l.catStart()),
                                                             .key = "cat-start"})}));
        if (verdict_ && verdict_->say() == u"suspect")
            list.push_back(NearestForService({.services = {QStringLiteral("engine"), QStringLiteral("diagnostics")}, .key = "cat-centre"}));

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
    tk::WidgetPtr verdictCard(tk::BuildContext& ctx, const CatalystVerdict& v) const {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString say = v.say();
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
        if (!v.codes.isEmpty()) lines.push_back(tk::Text(l.catCodes(ltrIsolate(v.codes.join(u' '))), {.key = "cat-codes"}));
        if (v.tested == false) lines.push_back(tk::Text(l.catNotTested(), {.key = "cat-not-tested"}));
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
        if (running_) return;
        setState([this] {
            running_ = true;
            count_ = 0;
            verdict_.reset();
            error_.reset();
        });
        test_ = std::make_shared<CatalystTest>();
        test_->gone = gone_;
        run(test(test_, token(), this, &context().clock(), widget().args.longest));
    }

    // One test, then its link closed in every case. An adapter failure ends
    // it on the page; anything else escapes after the clean-up.
    static rt::Task<void> test(std::shared_ptr<CatalystTest> t, rt::LiveToken alive, CatalystState* self, rt::Clock* clock,
                               rt::Micros longest) {
        std::optional<obd::ObdException> failure;
        std::exception_ptr other;
        try {
            auto reading = readings(t, alive, self, clock, longest);
            co_await std::move(reading);
        } catch (const obd::ObdException& e) {
            failure = e;
        } catch (...) {
            other = std::current_exception();
        }
        if (failure && alive && !*t->gone) self->setState([&] { self->error_ = failure; });
        auto closing = closeTestLink(t);
        co_await std::move(closing);
        if (alive && !*t->gone) self->setState([self] { self->running_ = false; });
        if (other) std::rethrow_exception(other);
    }

    static rt::Task<void> readings(std::shared_ptr<CatalystTest> t, rt::LiveToken alive, CatalystState* self, rt::Clock* clock,
                                   rt::Micros longest) {
        const auto shown = [&] { return alive && !*t->gone; };
        t->link = std::shared_ptr<obd::StreamObdLink>(self->widget().args.links());
        auto opening = t->link->open();
        co_await std::move(opening);
        if (!shown()) co_return;
        obd::Elm327 elm(*t->link);
        auto waking = elm.start();
        const obd::ObdSession session = co_await std::move(waking);
        if (!shown()) co_return;
        self->setState([&] { self->simulated_ = session.simulated; });
        auto monitor = elm.catalystTested(session);
        const std::optional<bool> tested = co_await std::move(monitor);
        if (!shown()) co_return;

        const rt::Instant began = clock->now();
        std::vector<obd::O2Sample> samples;
        while (!*t->gone) {
            if (clock->now() - began >= longest) break;
            auto reading = elm.oxygen(session);
            samples.push_back(co_await std::move(reading));
            if (!shown()) co_return;
            self->count_ = int(samples.size());
            self->setState();
            auto pause = clock->delay(kSamplePause);
            co_await std::move(pause);
            if (!shown()) co_return;
            if (samples.size() == std::size_t(kRearProbe) &&
                std::none_of(samples.begin(), samples.end(), [](const obd::O2Sample& s) { return s.rear.has_value(); }))
                break;
        }
        if (!shown()) co_return;
        const rt::Micros elapsed = clock->now() - began;
        auto asking = elm.codesOnly(session);
        const std::vector<obd::ObdCode> found = co_await std::move(asking);
        if (!shown()) co_return;
        std::set<QString> codes;
        for (const obd::ObdCode& c : found) codes.insert(c.code);
        self->setState([&] { self->verdict_ = judgeCatalyst(samples, codes, tested, elapsed); });
    }

    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
    std::shared_ptr<CatalystTest> test_;
    bool running_ = false;
    bool simulated_ = false;
    int count_ = 0;
    std::optional<CatalystVerdict> verdict_;
    std::optional<obd::ObdException> error_;
};

}  // namespace
}  // namespace catalyst_page

std::unique_ptr<tk::StateBase> CatalystCheckScreen::createState() const { return std::make_unique<catalyst_page::CatalystState>(); }

}  // namespace mer
