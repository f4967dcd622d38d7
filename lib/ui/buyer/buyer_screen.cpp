/*
 * Guides a buyer through checking a car in seven steps, ending in a risk level with its reasons, a
 * PDF and a sale contract. One BuyerCheck, b_, holds the check: it is loaded from the stored
 * draft, changed by fields, chips and adapter pages, and written back by save(). Each build works
 * out the risk from b_ again and draws only the current step. Typed text lives in the controllers
 * until save() copies it into b_, so save() has to run before b_ is read for typed values. What an
 * adapter page returns goes through keep(), which redraws and stores.
 */
#include "lib/ui/buyer/buyer_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/buyer/buyer_draft.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/carlog/form_drafts.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/odometer_verdict.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/buyer/buyer_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_screen.h"
#include "runtime/numbers.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace mer {
namespace buyer_page {
namespace {

// Steps count from 0 to 6. stepTitle() and stepContent() both leave step 6, the result, to their
// default case, and bottomRow() names steps 4 and 5 by number, so adding or moving a step means
// changing all three.
constexpr int kSteps = 7;
constexpr int kPhotos = 8;
// Green marks a low risk and an "ok" answer, orange an "issue" answer, red a high risk and a stop
// reason, amber a medium risk and the other reasons.
constexpr tk::Color kGreen{0xFF2E9E5B};
constexpr tk::Color kOrange{0xFFC2410C};
constexpr tk::Color kRed{0xFFB42318};
constexpr tk::Color kAmber{0xFFB7791F};

// The local calendar year now.
int currentYear(rt::Clock& clock) { return rt::localParts(clock.now()).year; }

class BuyerState : public tk::State<BuyerScreen> {
public:
    // The controllers must be filled from the draft here, before the first save(): save() copies
    // them into b_ and would otherwise replace the stored texts with blanks.
    void initState() override {
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        // Without a stored draft, fromJson gets an empty Json value and the page starts from
        // whatever check that yields.
        b_ = BuyerCheck::fromJson(app.drafts().read(FormDraft::buyer).value_or(rt::Json()));
        car_->setText(b_.car);
        // A check without a year shows a blank field, not 0.
        year_->setText(b_.year ? QString::number(*b_.year) : QString());
        price_->setText(b_.price);
        km_->setText(b_.odometer);
        notes_->setText(b_.notes);
    }

    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<DiagnosisFacade>(context()).usage(), QStringLiteral("owner.buyer")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Worked out once per build and handed down by reference; only resultStep() uses it. The
        // current year comes from the context's clock, not straight from the system.
        const BuyerRisk risk = buyerRisk(b_, currentYear(ctx.clock()));

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded({.child = tk::Text(stepTitle(l, step_), {.style = text.titleLarge,
                                                                                                  .key = QStringLiteral("buy-step-%1").arg(step_)})}),
                                             tk::Text(ltrIsolate(QStringLiteral("%1/%2").arg(step_ + 1).arg(kSteps)),
                                                      {.style = text.bodyMedium, .key = "buy-position"})}}));
        // The cast to double keeps the division from being done in whole numbers, which would give
        // 0 until the last step. Step 0 gives 1/7, about 0.14, and step 6 gives 7/7, a full bar.
        list.push_back(tk::LinearProgressIndicator({.value = double(step_ + 1) / kSteps, .strokeWidth = 3}));
        std::vector<tk::WidgetPtr> content = stepContent(ctx, risk);
        list.insert(list.end(), content.begin(), content.end());
        list.push_back(bottomRow(l));

        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.buyTitle()),
                                   .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::refresh)),
                                                               .onPressed = [this] { askReset(); },
                                                               .tooltip = l.buyReset(),
                                                               .key = "buy-reset"})}}),
             .body = tk::ListView({.controller = scroll_,
                                   .padding = tk::EdgeInsets::all(16),
                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 12,
                                                            .children = std::move(list)})}})});
    }

private:
    static QString stepTitle(const AppLocalizations& l, int step) {
        switch (step) {
        case 0: return l.buyStepCar();
        case 1: return l.buyStepPapers();
        case 2: return l.buyStepBody();
        case 3: return l.buyStepWear();
        case 4: return l.buyStepScan();
        case 5: return l.buyStepRun();
        default: return l.buyStepResult();
        }
    }

    // The first step has no back button and the last no next button. The spacer between them keeps
    // "next" at the far end even when it stands alone.
    tk::WidgetPtr bottomRow(const AppLocalizations& l) {
        std::vector<tk::WidgetPtr> row;
        if (step_ > 0)
            row.push_back(tk::TextButton({.onPressed = [this] { go(step_ - 1); }, .child = tk::Text(l.buyBack()), .key = "buy-back"}));
        row.push_back(tk::Spacer());
        if (step_ < kSteps - 1) {
            // The label only tells whether the step has a result yet; both wordings do the same
            // go(step_ + 1). A scan that found no codes leaves an empty list in b_.codes, which
            // counts as done and reads "next", while a modules or catalyst read alone still reads
            // "skip".
            const bool skip = (step_ == 4 && !b_.codes) || (step_ == 5 && !b_.run);
            row.push_back(tk::FilledButton({.onPressed = [this] { go(step_ + 1); },
                                            .child = tk::Text(skip ? l.buySkip() : l.buyNext()),
                                            .key = "buy-next"}));
        }
        return tk::Row({.spacing = 8, .children = std::move(row)});
    }

    // Only the current step's widgets are built. Since go() clamps step_ to 0..6, the default case
    // stands for step 6 alone.
    std::vector<tk::WidgetPtr> stepContent(tk::BuildContext& ctx, const BuyerRisk& risk) {
        switch (step_) {
        case 0: return carStep(ctx);
        case 1: return papersStep(ctx);
        case 2: return bodyStep(ctx);
        case 3: return wearStep(ctx);
        case 4: return scanStep(ctx);
        case 5: return runStep(ctx);
        default: return resultStep(ctx, risk);
        }
    }

    std::vector<tk::WidgetPtr> carStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> out;
        // The check is kept as it is typed (its draft): leaving it loses
        // nothing, so it asks nothing.
        const auto kept = [this](const QString&) { save(); };
        out.push_back(tk::TextField({.controller = car_, .decoration = {.labelText = l.buyCar()}, .maxLength = 120, .keepsInput = false, .onChanged = kept, .key = "buy-car"}));
        out.push_back(tk::Row({.spacing = 12,
                               .children = {tk::Expanded({.child = NumberField({.controller = year_, .label = l.buyYear(), .onChanged = kept,
                                                                                .field = {.keepsInput = false}, .key = "buy-year"})}),
                                            tk::Expanded({.child = NumberField({.controller = price_, .label = l.buyPrice(), .money = true, .onChanged = kept,
                                                                                .field = {.keepsInput = false}, .key = "buy-price"})})}}));
        QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
        // A draft may hold a currency outside the two fixed ones. It gets a chip of its own so
        // that the current choice stays visible: with "EUR" stored there are three chips and the
        // third is selected. A fixed code is not added twice.
        if (!codes.contains(b_.currency)) codes.push_back(b_.currency);
        std::vector<tk::WidgetPtr> chips;
        for (const QString& code : codes)
            chips.push_back(tk::ChoiceChip({.label = code,
                                            .selected = b_.currency == code,
                                            .onSelected = [this, code](bool) { setState([this, code] { b_.currency = code; }); },
                                            .key = QStringLiteral("buy-currency-") + code}));
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        return out;
    }

    std::vector<tk::WidgetPtr> papersStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        std::vector<tk::WidgetPtr> out = items(ctx, buyerPapersItems());
        const bool vehicleData = app.guide().vehicleData;
        // The VIN page is offered only when the guide's vehicleData is set and there is a current
        // vehicle; the history button below has no such condition.
        if (vehicleData && app.currentVehicle())
            out.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), VinPage{.mine = false}); },
                                              .icon = tk::Icon(merIcon(glyph::search), {.size = 18}),
                                              .child = tk::Text(l.vinTitle()),
                                              .key = "buy-vin"}));
        out.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), CarHistoryPage{}); },
                                              .icon = tk::Icon(merIcon(glyph::history), {.size = 18}),
                                              .child = tk::Text(l.ahTitle()),
                                              .key = "buy-history"}));
        return out;
    }

    std::vector<tk::WidgetPtr> bodyStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> out = items(ctx, buyerBodyItems());
        out.push_back(tk::Text(l.buyPhotos(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
        // A new key after a reset makes the strip read the (now empty) slots again.
        out.push_back(PhotoStrip({.storeKey = QStringLiteral("buyer"), .max = kPhotos, .key = QStringLiteral("buy-photos-%1").arg(photoRound_)}));
        return out;
    }

    std::vector<tk::WidgetPtr> wearStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // The reading typed here is also what scanStep() compares with the control modules, so the
        // verdict there depends on this field.
        std::vector<tk::WidgetPtr> out{NumberField(
            {.controller = km_, .label = l.inspMer(), .onChanged = [this](const QString&) { save(); }, .field = {.keepsInput = false}, .key = "buy-km"})};
        std::vector<tk::WidgetPtr> cards = items(ctx, buyerWearItems());
        out.insert(out.end(), cards.begin(), cards.end());
        return out;
    }

    std::vector<tk::WidgetPtr> scanStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> out;
        if (b_.simulated) out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        // No value means no scan was done and the card is left out; an empty list means a scan
        // found nothing, which is a result and gets its own line. The distances sit inside this
        // card, so they show only once codes have been read.
        if (b_.codes) {
            std::vector<tk::WidgetPtr> lines;
            if (b_.codes->isEmpty()) lines.push_back(tk::Text(l.obdNoCodes(), {.key = "buy-codes"}));
            else lines.push_back(LtrText(b_.codes->join(QStringLiteral(" · ")), {.style = text.titleMedium, .key = "buy-codes"}));
            if (b_.distances && b_.distances->cleared)
                lines.push_back(tk::Text(l.merCarCleared(fmtNumber(ctx, qint64(*b_.distances->cleared))), {.style = text.bodySmall, .key = "buy-cleared"}));
            if (b_.distances && b_.distances->odometer)
                lines.push_back(tk::Text(l.merCarMer(fmtNumber(ctx, qint64(*b_.distances->odometer))), {.style = text.bodySmall, .key = "buy-computer-km"}));
            out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 6,
                                                            .children = std::move(lines)})}));
        }
        out.push_back(tk::FilledButton::tonal({.onPressed = [this] { run(scan()); },
                                               .icon = tk::Icon(merIcon(glyph::cable), {.size = 18}),
                                               .child = tk::Text(l.buyScan()),
                                               .key = "buy-scan"}));
        // The verdict needs both sides: the modules' readings and the owner's odometer figure from
        // the wear step. With either one absent the card is left out. It is judged anew in each
        // build and not stored, so a corrected figure changes it the next time this step is drawn.
        if (b_.modules && b_.km()) {
            const MerVerdict verdict = judgeOdometer(b_.km(), b_.modules);
            std::vector<tk::WidgetPtr> lines{tk::Text(merSayText(l, verdict.verdict),
                                                      {.style = text.titleMedium, .key = QStringLiteral("buy-mer-") + verdict.verdict})};
            for (const MerReason& r : verdict.reasons) lines.push_back(tk::Text(merWhyText(l, r), {.style = text.bodySmall}));
            out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 6,
                                                            .children = std::move(lines)}),
                                       .key = "buy-modules"}));
        }
        out.push_back(tk::OutlinedButton({.onPressed = [this] { run(modules()); },
                                          .icon = tk::Icon(merIcon(glyph::speed), {.size = 18}),
                                          .child = tk::Text(l.merReadAll()),
                                          .key = "buy-mer"}));
        if (b_.catalyst) {
            const QString& word = *b_.catalyst;
            // Any word other than "suspect" and "clear" is shown as unknown, so a draft with an
            // unexpected word still gets a text. The widget key carries the word as stored.
            const QString said = word == u"suspect" ? l.catSuspect() : word == u"clear" ? l.catClear() : l.catUnknown();
            out.push_back(SectionCard({.child = tk::Text(said, {.style = text.titleMedium, .key = QStringLiteral("buy-cat-") + word})}));
        }
        out.push_back(tk::OutlinedButton({.onPressed = [this] { run(catalyst()); },
                                          .icon = tk::Icon(merIcon(glyph::flash_on), {.size = 18}),
                                          .child = tk::Text(l.buyCatCheck()),
                                          .key = "buy-cat"}));
        return out;
    }

    std::vector<tk::WidgetPtr> runStep(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> out{tk::Text(l.buyRunIntro()),
                                       tk::FilledButton::tonal({.onPressed = [this] { run(engineRun()); },
                                                                .icon = tk::Icon(merIcon(glyph::timer), {.size = 18}),
                                                                .child = tk::Text(l.buyRunStart()),
                                                                .key = "buy-run"})};
        if (b_.run) {
            const EngineRun& r = *b_.run;
            std::vector<tk::WidgetPtr> lines;
            if (r.simulated) lines.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
            // A run of 589 seconds gets the "too short" line and one of 590 does not. The text is
            // given the seconds divided by 60, so 300 seconds are reported as 5.
            if (r.seconds < 590) lines.push_back(tk::Text(l.buyRunShort(QString::number(r.seconds / 60)), {.key = "buy-run-short"}));
            // Temperature, voltage and the air conditioning answer are each optional: a value the
            // run did not deliver gets no line instead of a zero or a "no".
            if (r.maxC)
                lines.push_back(tk::Text(l.buyRunTemp() + l.labelColon() + ltrIsolate(QString::number(*r.maxC) + QStringLiteral(" °C")),
                                         {.key = "buy-run-temp"}));
            if (r.voltage)
                lines.push_back(tk::Text(l.liveVoltage() + l.labelColon() + ltrIsolate(rt::formatFixed(*r.voltage, 1) + QStringLiteral(" V")),
                                         {.key = "buy-run-volts"}));
            if (r.acCold) lines.push_back(tk::Text(l.buyRunAc() + u' ' + (*r.acCold ? l.buyYes() : l.buyNo()), {.key = "buy-run-ac"}));
            out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 6,
                                                            .children = std::move(lines)}),
                                       .key = "buy-run-result"}));
        }
        return out;
    }

    std::vector<tk::WidgetPtr> resultStep(tk::BuildContext& ctx, const BuyerRisk& risk) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> out;
        // The scan and the engine run keep separate simulated flags. One of them is enough to mark
        // the whole result, since the risk is worked out from the check that holds both.
        if (b_.simulated || (b_.run && b_.run->simulated)) out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));

        const QString level = risk.level();
        // The question mark without a colour is what remains for a level other than "high",
        // "medium" and "low".
        char32_t icon = glyph::help_outline;
        std::optional<tk::Color> colour;
        if (level == u"high") {
            icon = glyph::error;
            colour = kRed;
        } else if (level == u"medium") {
            icon = glyph::warning;
            colour = kAmber;
        } else if (level == u"low") {
            icon = glyph::check_circle;
            colour = kGreen;
        }
        // The bar takes a value from 0 to 1, so anything outside is pulled to the nearer end: 0.6
        // stays 0.6 and 1.2 becomes 1. The text below the bar is made from the coverage as it
        // came.
        const double coverage = std::clamp(risk.coverage, 0.0, 1.0);
        out.push_back(SectionCard(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 10,
                                  .children = {tk::Row({.spacing = 12,
                                                        .children = {tk::Icon(merIcon(icon), {.size = 32, .color = colour}),
                                                                     tk::Expanded({.child = tk::Text(buyerLevel(l, level), {.style = text.titleLarge,
                                                                                                                          .key = "buy-level-text"})})}}),
                                               tk::LinearProgressIndicator({.value = coverage, .color = colour}),
                                               tk::Text(l.buyChecked(QString::number(coveragePercent(risk.coverage))),
                                                        {.style = text.bodySmall, .key = "buy-coverage"})}}),
             .key = QStringLiteral("buy-level-") + level}));

        if (!risk.reasons.empty()) {
            out.push_back(tk::Text(l.buyWhy(), {.style = text.titleMedium}));
            for (const RiskReason& r : risk.reasons)
                out.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                       .spacing = 10,
                                       .children = {tk::Icon(merIcon(r.stop ? glyph::error : glyph::warning), {.size = 20, .color = r.stop ? kRed : kAmber}),
                                                    tk::Expanded({.child = tk::Text(buyerReason(l, r), {.key = QStringLiteral("buy-reason-") + r.key})})}}));
        } else {
            out.push_back(tk::Text(l.buyNoReasons(), {.key = "buy-no-reasons"}));
        }

        out.push_back(tk::TextField({.controller = notes_,
                                     .decoration = {.labelText = l.inspNotes()},
                                     .keyboardType = tk::TextInputType::multiline,
                                     .textInputAction = tk::TextInputAction::newline,
                                     .maxLines = 5, .minLines = 2,
                                     .maxLength = 1500,
                                     .keepsInput = false,
                                     .onChanged = [this](const QString&) { save(); },
                                     .key = "buy-notes"}));
        // While busy_ is set the button gets an empty callback, so a tap then has nothing to call.
        // pdf() sets and clears the flag.
        out.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(pdf()); },
                                        .icon = tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18}),
                                        .child = tk::Text(l.buyPdf()),
                                        .key = "buy-pdf"}));
        out.push_back(tk::OutlinedButton({.onPressed = [this] { deposit(); },
                                          .icon = tk::Icon(merIcon(glyph::description), {.size = 18}),
                                          .child = tk::Text(l.buyMakeDeposit()),
                                          .key = "buy-deposit"}));
        out.push_back(tk::Text(l.buyNote(), {.style = text.bodySmall}));
        return out;
    }

    // The checklist cards of the given items.
    std::vector<tk::WidgetPtr> items(tk::BuildContext& ctx, const QStringList& keys) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> out;
        for (const QString& key : keys) {
            const auto it = b_.answers.find(key);
            // An item without an answer gives an empty text here, which equals neither "ok" nor
            // "issue", so neither chip is selected.
            const QString chosen = it == b_.answers.end() ? QString() : it->second;
            // The helper captures by reference because it is used only within this turn of the
            // loop. The tap handler inside it outlives the loop and so copies the item's key and
            // the value.
            const auto chip = [&](const QString& value, const QString& label, char32_t icon, tk::Color colour) {
                return tk::ChoiceChip({.label = label,
                                       .avatar = tk::Icon(merIcon(icon), {.size = 18, .color = colour}),
                                       .selected = chosen == value,
                                       .onSelected = [this, key, value](bool) { answer(key, value); },
                                       .showCheckmark = false,
                                       .key = QStringLiteral("buy-") + key + u'-' + value});
            };
            out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 8,
                                                            .children = {tk::Text(buyerItem(l, key)),
                                                                         tk::Wrap({.spacing = 8,
                                                                                   .runSpacing = 8,
                                                                                   .children = {chip(QStringLiteral("ok"), l.buyOk(), glyph::check_circle, kGreen),
                                                                                                chip(QStringLiteral("issue"), l.buyIssue(), glyph::cancel, kOrange)}})}}),
                                       .padding = tk::EdgeInsets::symmetric(12, 16),
                                       .key = QStringLiteral("buy-item-") + key}));
        }
        return out;
    }

    // Choosing the selected chip again unselects it: the item is unanswered.
    void answer(const QString& key, const QString& value) {
        setState([&] {
            // Unanswered is kept as an absent entry, not as an empty text. Tapping "issue" on an
            // item answered "ok" replaces the value; tapping "issue" once more erases the entry.
            const auto it = b_.answers.find(key);
            if (it != b_.answers.end() && it->second == value) b_.answers.erase(it);
            else b_.answers[key] = value;
        });
        save();
    }

    // Copies the fields into the check and stores it after every earlier write.
    rt::SharedFuture<void> save() {
        b_.car = car_->text();
        // The year is stored as a number, while price and odometer stay as typed and are parsed
        // only where they are used, by numOf() and b_.km().
        b_.year = intOf(*year_);
        b_.price = price_->text();
        b_.odometer = km_->text();
        b_.notes = notes_->text();
        return AppScope::read<DiagnosisFacade>(context()).drafts().keep(FormDraft::buyer, b_.toJson());
    }

    // Stores the draft (not waited for), shows the step from its top.
    void go(int step) {
        save();
        setState([&] { step_ = std::clamp(step, 0, kSteps - 1); });
        // The new step is laid out only in the coming frame, so the jump waits until that frame is
        // done and then acts on the new content.
        addPostFrameCallback([this] { scroll_->jumpTo(0); });
    }

    // Stores what an adapter page brought back and waits for the draft write.
    rt::Task<void> keep() {
        // The callers have already changed b_, so this has nothing to set and only asks for a
        // redraw. It comes before the wait so that the result shows without waiting for the write.
        setState();
        auto saving = save();
        co_await saving;
    }

    // Turns a scan with none of the three distances into no value, so that "no distances read" has
    // one form in the check. A single one of them, even just the lamp's, is enough to keep the
    // whole record.
    static std::optional<obd::CarDistances> distancesOf(const obd::ObdScan& scan) {
        const obd::CarDistances& d = scan.distances;
        if (!d.odometer && !d.cleared && !d.lamp) return std::nullopt;
        return d;
    }

    // Opens the adapter page and waits until it closes. Leaving it without a scan gives no value,
    // and then the codes and distances of an earlier scan stay untouched; modules(), catalyst()
    // and engineRun() follow the same rule.
    rt::Task<void> scan() {
        auto page = pushRoute(context().ref(), ObdPage<ObdMode::inspect>{});
        const std::optional<obd::ObdScan> got = co_await std::move(page);
        if (!got) co_return;
        QStringList codes;
        // The same code can be reported more than once. Only its first place is kept, in the order
        // read: P0300, P0420, P0300 becomes P0300, P0420.
        for (const obd::ObdCode& c : got->codes)
            if (!codes.contains(c.code)) codes.push_back(c.code);
        // Set even when the list is empty, because that is how the page tells a scan without
        // faults from no scan at all.
        b_.codes = codes;
        b_.distances = distancesOf(*got);
        b_.simulated = got->simulated;
        co_await keep();
    }

    rt::Task<void> modules() {
        auto page = pushRoute(context().ref(), ObdPage<ObdMode::odometer>{});
        const std::optional<obd::ObdScan> got = co_await std::move(page);
        if (!got) co_return;
        b_.modules = got->modules;
        b_.distances = distancesOf(*got);
        // The flag is only added to here: after a simulated scan, a real modules read leaves the
        // check marked, since the simulated codes are still in it.
        b_.simulated = b_.simulated || got->simulated;
        co_await keep();
    }

    rt::Task<void> catalyst() {
        auto page = pushRoute(context().ref(), ObdPage<ObdMode::catalyst>{});
        const std::optional<CatalystVerdict> got = co_await std::move(page);
        if (!got) co_return;
        // Only the verdict's word is stored, which is what scanStep() compares when it picks the
        // text.
        b_.catalyst = got->say();
        co_await keep();
    }

    rt::Task<void> engineRun() {
        auto page = pushRoute(context().ref(), ObdPage<ObdMode::run>{});
        const std::optional<EngineRun> got = co_await std::move(page);
        if (!got) co_return;
        // The run is stored whole and brings its own simulated flag, so b_.simulated is left as it
        // is.
        b_.run = got;
        co_await keep();
    }

    void askReset() { run(reset()); }

    // Asks, then erases the photos (removed, not overwritten), the fields and
    // the check, and starts again at the first step.
    rt::Task<void> reset() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.buyReset(), l.buyResetConfirm());
        if (!sure) co_return;
        // Waited for before anything else is cleared: the strip built for the next photoRound_
        // must find the slots already empty. If the removal throws, the fields and the check keep
        // their contents.
        auto removing = AppScope::read<DiagnosisFacade>(context()).photoSlots().removeAll(QStringLiteral("buyer-"));
        co_await std::move(removing);
        // The fields have to be empty before go(0), because its save() copies them into the new
        // check; text left in them would return to the draft. That same save() overwrites the
        // stored draft with the blank check.
        for (const auto& field : {car_, year_, price_, km_, notes_}) field->clear();
        b_ = BuyerCheck();
        ++photoRound_;
        go(0);
    }

    // Stores the draft, has the service make the PDF of the report and shares it.
    rt::Task<void> pdf() {
        // Saving first also copies the fields into b_, from which the report below is made.
        auto saving = save();
        co_await saving;
        setState([this] { busy_ = true; });
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        const auto& l = L10nX::l(context());
        // The formatter gets its own copy of the currency and so does not depend on b_ while the
        // report is built.
        const QString currency = b_.currency;
        const rt::Json report = buyerReport(b_, buyerRisk(b_, currentYear(context().clock())), l, app.localeCode(),
                                            [currency](double amount) { return fmtMoney(amount, currency); });
        const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        // The outcome is noted in the try block's handlers and dealt with after it, so that the
        // one line clearing busy_ is reached whatever happened. A network or service error ends in
        // a message; any other exception is held back for the moment.
        bool failed = false;
        std::exception_ptr other;
        try {
            const QByteArray bytes = co_await app.inspectionPdf(report);
            if (share) {
                co_await share->shareFile(QStringLiteral("Mervane-buying.pdf"), bytes, QStringLiteral("application/pdf"));
            }
        } catch (const NetworkException&) {
            failed = true;
        } catch (const ApiException&) {
            failed = true;
        } catch (...) {
            other = std::current_exception();
        }
        if (failed) showSnack(context(), L10nX::l(context()).inspPdfFailed());
        // Cleared before the held exception is thrown on. The other way round the button would
        // keep its empty callback after such an error.
        setState([this] { busy_ = false; });
        if (other) std::rethrow_exception(other);
    }

    // The sale contract, filled with what the check knows of the car.
    void deposit() {
        // Needed before the lines below, which take the car, year, odometer and price from b_ and
        // not from the fields.
        save();
        const QString car = b_.car.trimmed();
        // A name of blanks only is passed as no value: "  " is trimmed to an empty text, which
        // becomes nullopt, so the contract is not given an empty name.
        openRoute(context(), ContractPage{.car = car.isEmpty() ? std::nullopt : std::optional<QString>(car),
                                          .currency = b_.currency,
                                          .year = b_.year,
                                          .km = b_.km(),
                                          .price = numOf(b_.price)});
    }

    // The single copy of the check that the steps read. Whoever changes it has to call setState()
    // to show the change and save() to keep it.
    BuyerCheck b_;
    std::shared_ptr<tk::TextEditingController> car_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> year_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> price_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> km_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> notes_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::ScrollController> scroll_ = std::make_shared<tk::ScrollController>();
    // Not part of the draft: a page opened again shows the stored answers but starts at the first
    // step.
    int step_ = 0;
    bool busy_ = false;
    // Counts the resets made on this page. It is part of the photo strip's key, so each increase
    // gives the strip a new identity: "buy-photos-0" becomes "buy-photos-1".
    int photoRound_ = 0;
    UsageSlot usage_;
};

}  // namespace
}  // namespace buyer_page

std::unique_ptr<tk::StateBase> BuyerScreen::createState() const { return std::make_unique<buyer_page::BuyerState>(); }

}  // namespace mer
