/*
 * Draws two cards for a car's fault report: one for a trouble code and one for a freeze frame. The
 * code card awaits a lookup handed to it and shows progress, then an explanation or the reason for
 * having none; a tap opens the full meaning, and a save button can write the result to the log.
 * Its callbacks change flags inside setState, and build reads them. The freeze card keeps no
 * state: it formats the values present in the frame, then adds a mixture hint and remarks derived
 * from that same frame.
 */
#include "lib/ui/obd/obd_code_card.h"

#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_looking_up.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/obd_report.h"
#include "runtime/numbers.h"
#include "toolkit/animation/controller.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/paint/custom_paint.h"

#include <cmath>
#include <numbers>

namespace mer {
namespace {


// A chevron pointing down, turned by `turns` of a full turn around its centre.
tk::WidgetPtr chevron(double turns, tk::Color colour, double size) {
    auto paint = [turns, colour](tk::Canvas& c, tk::Size s) {
        c.save();
        // Moving the origin to the centre first makes the rotation turn about the middle; in the
        // other order the chevron would swing around the corner.
        c.translate(s.width / 2, s.height / 2);
        c.rotate(turns * 2 * std::numbers::pi);
        // Half extents around the centre: a size of 24 gives w = 6.72 and h = 3.36, so the tip
        // lies at (0, 3.36), with y pointing down. With turns at 0.5 the rotation by pi takes the
        // tip to (0, -3.36), and the chevron points up.
        const double w = s.width * 0.28, h = s.height * 0.14;
        tk::Path p;
        p.moveTo(-w, -h).lineTo(0, h).lineTo(w, -h);
        c.drawPath(p, tk::Paint::stroke(colour, 2.2, tk::StrokeCap::round));
        c.restore();
    };
    // The map states the two captured values openly, since they cannot be read back out of the
    // lambda.
    return tk::CustomPaint({.painter = std::make_shared<tk::FunctionPainter>(
                                paint, QVariantMap{{QStringLiteral("turns"), turns}, {QStringLiteral("colour"), colour.argb}}),
                            .width = size,
                            .height = size});
}

// Either switch alone is enough to stop the caret's animation.
bool reducedMotion(tk::BuildContext& ctx) { return tk::MediaQuery::of(ctx).disableAnimations || tk::Motion::reduced(); }


// Serves both a failed lookup and a result without an explanation. The key carries the code, which
// keeps the rows of different codes apart.
tk::WidgetPtr noExplanation(tk::BuildContext& ctx, const QString& text, const QString& code) {
    const auto& theme = tk::Theme::of(ctx).textTheme;
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 8,
                    .children = {tk::Icon(merIcon(glyph::info), {.size = 20}),
                                 tk::Expanded(tk::Text(text, {.style = theme.bodyLarge,
                                                              .key = QStringLiteral("obd-code-none-") + code}))}});
}

// Wraps the shared future in a task, the form that run is given. The future comes in by value, so
// the coroutine frame holds its own handle while it waits. An exception from the lookup passes on
// through the task.
rt::Task<ExplainResult> awaitLookup(rt::SharedFuture<ExplainResult> lookup) {
    ExplainResult result = co_await lookup;
    co_return result;
}

// State of one code card. The lookup is pending until result_ or failed_ is set, and one card ends
// up with one of the two, not both. expanded_ is independent of them, so the card can be opened
// while the lookup still runs.
class ObdCodeCardState : public tk::State<ObdCodeCard> {
public:
    void initState() override {
        explained_ = widget().args.explanation;
        // Without a valid future there is nothing to wait for, so the card starts as failed and
        // shows the same text as after a lookup that threw. Returning here keeps the empty future
        // out of awaitLookup.
        if (!explained_.valid()) {
            failed_ = true;
            return;
        }
        rt::Task<ExplainResult> wait = awaitLookup(explained_);
        // The exception itself is dropped: the card has one text for all failed lookups.
        run<ExplainResult>(
            std::move(wait), [this](ExplainResult r) { setState([&] { result_ = std::move(r); }); },
            [this](std::exception_ptr) { setState([&] { failed_ = true; }); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const ObdCodeCard::Args& a = widget().args;
        const AppLocalizations& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // The status is part of the id, so the same code under two statuses gives two distinct
        // card keys.
        const QString id = a.code.code + QLatin1Char('-') + obd::name(a.code.status);

        // A zero duration puts the caret straight at its end position; otherwise the style derives
        // the time from 180 ms.
        const rt::Micros turn = reducedMotion(ctx) ? rt::Micros(0) : MerStyle::of(ctx).time(rt::milliseconds(180));
        const tk::Color ink = look.muted();
        // Opening runs from 0.0 to 0.5, which chevron draws as half a turn, from down to up. The
        // key has to stay the same between builds, so that the builder keeps its current angle and
        // animates on from there.
        tk::WidgetPtr caret = tk::TweenAnimationBuilder<double>(
            {.tween = {0.0, expanded_ ? 0.5 : 0.0},
             .duration = turn,
             .curve = tk::curves::easeInOut(),
             .builder = [ink](tk::BuildContext&, const double& t) -> tk::WidgetPtr { return chevron(t, ink, 24); },
             .key = QStringLiteral("obd-code-caret-") + id});
        tk::WidgetPtr header = tk::Semantics(
            {.selected = expanded_,
             .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                               .spacing = 10,
                               .children = {CodeLabel(a.code.code, {.style = text.headlineSmall}),
                                            StateChip({.text = obdStatusText(l, a.code.status),
                                                       .colour = obdStatusColour(a.code.status),
                                                       .key = QStringLiteral("obd-code-status-") + id}),
                                            tk::Spacer(),
                                            caret}})});

        std::vector<tk::WidgetPtr> column{header,
                                          tk::Text(l.obdUnit(ltrIsolate(a.code.ecu)),
                                                   {.style = text.bodySmall.merge({.color = look.muted()})})};
        // Appends to column, so it has to run before the column is moved into the card below.
        explanationPart(ctx, column);
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .spacing = 8,
                                                 .children = std::move(column)}),
                            .onTap = [this] { setState([&] { expanded_ = !expanded_; }); },
                            .key = QStringLiteral("obd-code-") + id});
    }

private:
    // Appends one of three layouts: pending, failed or answered. Each path adds the code actions
    // once; in the answered layout the save button may follow them.
    void explanationPart(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& column) {
        const ObdCodeCard::Args& a = widget().args;
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString& code = a.code.code;
        tk::WidgetPtr actions = CodeActions({.code = code, .otherCar = a.otherCar, .askWorkshop = true});

        if (!result_ && !failed_) {
            column.push_back(tk::SizedBox({.height = 2, .child = tk::LinearProgressIndicator({.key = QStringLiteral("obd-code-progress-") + code})}));
            column.push_back(CodeLookingUp({.code = code}));
            column.push_back(actions);
            return;
        }
        // Without a result there is no AI state to pass on, so a failed lookup reads as
        // "no_reference" alone.
        if (failed_) {
            column.push_back(noExplanation(ctx, noExplanationText(l, QStringLiteral("no_reference"), std::nullopt), code));
            column.push_back(actions);
            return;
        }
        // Dereferencing is valid here because the pending and failed cases have already returned.
        const ExplainResult& r = *result_;
        // Only "matched" lets an explanation through; with another outcome the field is ignored
        // even if it is filled.
        const std::optional<Explanation> explanation =
            r.result == u"matched" ? r.explanation : std::optional<Explanation>();
        if (!explanation) {
            // "ambiguous" borrows the text of "no_reference", while other outcomes pass unchanged.
            // The AI state goes along in both cases when the result has one.
            const QString outcome = r.result == u"ambiguous" ? QStringLiteral("no_reference") : r.result;
            const std::optional<QString> aiState = r.ai ? std::optional<QString>(r.ai->state) : std::nullopt;
            column.push_back(noExplanation(ctx, noExplanationText(l, outcome, aiState), code));
        } else {
            column.push_back(tk::Text(explanation->title, {.style = text.titleMedium,
                                                           .key = QStringLiteral("obd-code-title-") + code}));
            if (explanation->ai)
                column.push_back(tk::Row({.spacing = 6,
                                          .children = {tk::Icon(merIcon(glyph::auto_awesome), {.size = 16}),
                                                       tk::Flexible({.child = tk::Text(explanation->ai->approved ? l.codeAiApproved() : l.codeAiNew(),
                                                                                       {.style = text.bodySmall.merge({.fontWeight = 600})})})}}));
            // Open, the whole meaning; closed, its first three lines.
            column.push_back(tk::Text(explanation->meaning,
                                      {.style = text.bodyMedium,
                                       .maxLines = expanded_ ? std::nullopt : std::optional<int>(3),
                                       .overflow = expanded_ ? std::nullopt : std::optional(tk::TextOverflow::ellipsis),
                                       .key = QStringLiteral("obd-code-meaning-") + code}));
        }
        column.push_back(actions);

        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        // A result without an explanation can still be saved, as long as it is not "ambiguous",
        // the caller allows saving and a vehicle is selected. During a write and after a
        // successful one the callback is empty, which disables the button and prevents a second
        // entry from another tap.
        if (a.canSave && app.currentVehicle() && r.result != u"ambiguous") {
            column.push_back(tk::Align(
                {.alignment = tk::Alignment::centerEnd(),
                 .child = tk::TextButton({.onPressed = saved_ || saving_ ? tk::VoidCallback() : [this] { save(); },
                                          .icon = tk::Icon(merIcon(saved_ ? glyph::done : glyph::save)),
                                          .child = tk::Text(saved_ ? l.savedToLog() : l.saveToLog()),
                                          .key = QStringLiteral("obd-code-save-") + code})}));
        }
    }

    void save() {
        if (!result_) return;
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        // Set before the write starts, so the next build already shows the button disabled.
        setState([&] { saving_ = true; });
        // The result is passed by value, so the card keeps its own copy to draw while the write is
        // under way.
        rt::Task<void> write = saveToLog(&app, *result_, token());
        // A failed write is not caught here: it passes on once the button is back.
        run(std::move(write));
    }

    rt::Task<void> saveToLog(DiagnosisFacade* app, ExplainResult result, rt::LiveToken alive) {
        // The code after the write touches this object, so the coroutine first ties itself to the
        // state's token.
        co_await rt::ownedBy(alive);
        // The exception is held back so that the setState below runs on success and failure alike.
        // Leaving at once would keep saving_ true and the button disabled.
        std::exception_ptr failure;
        try {
            co_await app->saveExplanationToLog(std::move(result));
        } catch (...) {
            failure = std::current_exception();
        }
        // Success leaves saving_ false and saved_ true, so the button shows the done icon and
        // stays disabled. Failure leaves both false, so the user can try again.
        setState([&] {
            saving_ = false;
            saved_ = !failure;
        });
        if (failure) std::rethrow_exception(failure);
    }

    rt::SharedFuture<ExplainResult> explained_;
    std::optional<ExplainResult> result_;
    bool failed_ = false;
    bool expanded_ = false;
    bool saved_ = false;
    bool saving_ = false;
};

tk::WidgetPtr valueRow(tk::BuildContext& ctx, const QString& label, const QString& value, const QString& key) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    // The value sits at the end of the row and always reads left to right.
    const bool rtl = tk::Directionality::maybeOf(ctx) == tk::TextDirection::rtl;
    // The value's own direction is forced to left to right, so it cannot tell where the row ends.
    // The surrounding direction decides instead: right in a left-to-right page, left in a
    // right-to-left one.
    return tk::Row({.spacing = 12,
                    .children = {tk::Expanded(tk::Text(label, {.style = text.bodyMedium})),
                                 tk::Text(ltrIsolate(value), {.style = text.bodyMedium.merge({.fontWeight = 600}),
                                                              .textAlign = rtl ? tk::TextAlign::left : tk::TextAlign::right,
                                                              .textDirection = tk::TextDirection::ltr,
                                                              .key = key})}});
}

}  // namespace

// The base class is initialised before args, so a.key is read before a is moved from.
ObdCodeCard::ObdCodeCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}

std::unique_ptr<tk::StateBase> ObdCodeCard::createState() const { return std::make_unique<ObdCodeCardState>(); }

// Only pending has a colour of its own; any other status, including one added later, gets the
// second colour.
tk::Color obdStatusColour(obd::ObdCodeStatus status) {
    return status == obd::ObdCodeStatus::pending ? tk::Color(0xFF2B6CB0) : tk::Color(0xFFB7791F);
}

// Formats in the caller's language, whereas fuelTrimText fixes "en". One decimal is kept even for
// whole numbers.
QString trimText(const QString& lang, double trim) { return fmtSignedIn(lang, trim, {.maxDecimals = 1, .minDecimals = 1}) + QLatin1Char('%'); }

// Judges by the long trim alone; a missing one counts as 0 and gives no hint. The limit is
// inclusive: 9.9 gives none, 10 gives lean and -10 gives rich.
MixtureHint mixtureHint(const obd::ObdFreezeFrame& frame, const QStringList& remarks) {
    const double trim = frame.longTrim.value_or(0.0);
    if (std::abs(trim) < 10) return MixtureHint::none;
    const bool lean = trim > 0;
    // These remarks silence the lean side only: +12 with "air_leak" gives none, while -12 with the
    // same remark still gives rich. The freeze card lists the remarks themselves, so the lean hint
    // would come on top of them.
    if (lean && (remarks.contains(QStringLiteral("air_leak")) || remarks.contains(QStringLiteral("fuel_delivery"))))
        return MixtureHint::none;
    return lean ? MixtureHint::lean : MixtureHint::rich;
}

tk::WidgetPtr ObdFreezeCard::build(tk::BuildContext& context) const {
    const AppLocalizations& l = L10nX::l(context);
    const MerLook look = MerLook::of(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const obd::ObdFreezeFrame& f = args.frame;
    // Computed once and used for both the hint and the remark rows, so the two cannot disagree.
    const QStringList remarks = freezeRemarkKeys(f);

    std::vector<tk::WidgetPtr> column{
        CardTitle({.icon = merIcon(glyph::camera_alt), .title = l.obdFreezeTitle()}),
        tk::Row({.spacing = 8,
                 .children = {tk::Flexible({.child = tk::Text(l.obdFreezeCause(), {.style = text.bodyMedium})}),
                              CodeLabel(f.code, {.key = QStringLiteral("obd-freeze-code")})}})};
    // This row and those below test for presence, so a speed of 0 keeps its row and a value
    // missing from the frame gets none.
    if (f.rpm) column.push_back(valueRow(context, l.obdFreezeRpm(), fmtNumber(context, *f.rpm), QStringLiteral("obd-freeze-rpm")));
    if (f.speedKmh)
        column.push_back(valueRow(context, l.obdFreezeSpeed(), l.unitKmh(fmtNumber(context, *f.speedKmh)),
                                  QStringLiteral("obd-freeze-speed")));
    if (f.coolantC)
        column.push_back(valueRow(context, l.obdFreezeCoolant(), fmtNumber(context, *f.coolantC) + QStringLiteral(" \u00B0C"),
                                  QStringLiteral("obd-freeze-coolant")));
    if (f.loadPercent)
        column.push_back(valueRow(context, l.obdFreezeLoad(), fmtNumber(context, *f.loadPercent) + QLatin1Char('%'),
                                  QStringLiteral("obd-freeze-load")));
    if (f.shortTrim)
        column.push_back(valueRow(context, l.obdFreezeShortTrim(), trimText(L10nX::lang(context), *f.shortTrim), QStringLiteral("obd-freeze-short")));
    if (f.longTrim)
        column.push_back(valueRow(context, l.obdFreezeLongTrim(), trimText(L10nX::lang(context), *f.longTrim), QStringLiteral("obd-freeze-long")));
    column.push_back(tk::Text(l.obdFreezeNote(), {.style = text.bodySmall.merge({.color = look.muted()})}));
    // At most one hint is added, between the general note and the remarks.
    switch (mixtureHint(f, remarks)) {
        case MixtureHint::lean:
            column.push_back(tk::Text(l.obdFreezeLeanHint(), {.style = text.bodySmall, .key = QStringLiteral("obd-freeze-lean")}));
            break;
        case MixtureHint::rich:
            column.push_back(tk::Text(l.obdFreezeRichHint(), {.style = text.bodySmall, .key = QStringLiteral("obd-freeze-rich")}));
            break;
        case MixtureHint::none: break;
    }
    // The remark key ends the widget key, so "air_leak" gives "freeze-air_leak"; the keys in the
    // list therefore need to be distinct.
    for (const QString& key : remarks) {
        column.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                  .spacing = 8,
                                  .children = {tk::Icon(merIcon(glyph::lightbulb_outline), {.size = 18, .color = look.accent()}),
                                               tk::Expanded(tk::Text(freezeRemarkText(l, key), {.style = text.bodyMedium}))},
                                  .key = QStringLiteral("freeze-") + key}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .spacing = 8,
                                             .children = std::move(column)}),
                        .key = QStringLiteral("obd-freeze")});
}

}  // namespace mer
