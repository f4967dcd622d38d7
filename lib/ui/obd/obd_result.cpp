/*
 * Builds the column of cards shown for a scan, together with the rules behind them. obdResult
 * picks the cards and their order from the mode, the current vehicle and the readings the scan
 * carries. The verdict takes a path of its own: verdictUrgencies waits for the explanation of each
 * distinct code, verdictOf weighs the outcome with the code states and the lamp, and the card
 * takes no space until then. The send buttons start tasks that run on after the build, so their
 * handlers hold copies and shared pointers instead of references to the arguments.
 */
#include "lib/ui/obd/obd_result.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/insights_card.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/obd_code_card.h"
#include "lib/ui/obd/obd_report.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/wiring/wiring_button.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/platform/services.h"

#include <QSet>

namespace mer {

// ------------------------------------------------------------ pure parts

VoltageNote voltageNote(double volts) {
    // The order of the tests matters, since the last return is left with the gap from 11.8 up to
    // but not including 12.2. So 11.8 and 12.1 give keyOn, while 12.2 and 14.8 are both normal.
    // The result card passes the unrounded voltage: 11.79 is displayed as 11.8 but gets the low
    // note.
    if (volts < 11.8) return VoltageNote::low;
    if (volts > 14.8) return VoltageNote::high;
    if (volts >= 12.2) return VoltageNote::normal;
    return VoltageNote::keyOn;
}

// Keeps the order of first appearance and drops repeats, whatever their status: P0171 stored,
// P0420 stored, P0171 pending gives P0171, P0420.
QStringList codeSetOf(const obd::ObdScan& scan) {
    QStringList out;
    for (const obd::ObdCode& c : scan.codes) {
        if (!out.contains(c.code)) out << c.code;
    }
    return out;
}

// Both pointers are taken by value so that the scan and the lookups stay alive across the waits,
// even if the screen moves on to another scan. The lookups are awaited one after another, in code
// order, and the result is ready only when the last one has ended.
rt::Task<QStringList> verdictUrgencies(std::shared_ptr<const obd::ObdScan> scan,
                                       std::shared_ptr<const ExplainMap> explanations) {
    QStringList urgencies;
    if (!scan) co_return urgencies;
    // Gathered per code and not per entry, so a code listed as both pending and stored counts as
    // confirmed whichever entry comes first.
    QSet<QString> confirmed;
    for (const obd::ObdCode& c : scan->codes) {
        if (c.status != obd::ObdCodeStatus::pending) confirmed.insert(c.code);
    }
    for (const QString& code : codeSetOf(*scan)) {
        if (!explanations) break;
        const auto it = explanations->find(code);
        // A code with no entry, or with an entry that holds no lookup, is passed over; there is
        // nothing to wait for.
        if (it == explanations->end() || !it->second.valid()) continue;
        // Declared outside the try so that it is still empty after a failure, and the check below
        // then skips just this code while the loop goes on.
        std::optional<ExplainResult> result;
        try {
            rt::SharedFuture<ExplainResult> lookup = it->second;
            result = co_await lookup;
        } catch (...) {
            // A failed lookup contributes nothing.
        }
        if (!result || result->result != u"matched" || !result->explanation) continue;
        const QString& urgency = result->explanation->urgency;
        if (urgency.isEmpty()) continue;
        // A confirmed code counts with whatever urgency it has, a pending one only when that
        // urgency is grave. A pending code of mild urgency therefore leaves the list unchanged.
        if (confirmed.contains(code) || graveUrgency(urgency)) urgencies << urgency;
    }
    co_return urgencies;
}

// One entry that is not pending is enough for confirmed, and an empty code list gives false. A
// lamp the car did not report counts as off here, although the result card words it as unknown.
DriveVerdict verdictOf(const obd::ObdScan& scan, const QStringList& urgencies) {
    const bool confirmed = std::any_of(scan.codes.begin(), scan.codes.end(),
                                       [](const obd::ObdCode& c) { return c.status != obd::ObdCodeStatus::pending; });
    return driveVerdict(confirmed, scan.lampOn.value_or(false), urgencies);
}

std::optional<WhatsappCentre> whatsappCentre(DiagnosisFacade& app, const QString& lang, const obd::ObdScan& scan) {
    // The first entry that is not pending decides which services are looked for; the first entry
    // of the scan is used only when all are pending. With P0300 pending and P0420 stored, the
    // search is for P0420.
    std::optional<QString> code;
    for (const obd::ObdCode& c : scan.codes) {
        if (c.status != obd::ObdCodeStatus::pending) {
            code = c.code;
            break;
        }
    }
    if (!code && !scan.codes.empty()) code = scan.codes.front().code;
    // A scan without codes gives no centre, and so the result card shows no WhatsApp button.
    if (!code) return std::nullopt;
    const Directory& directory = app.directory().directory();
    const QStringList services = directory.servicesForCode(code);
    const std::vector<RankedCenter> ranked =
        centersOffering(directory, app.origin(), services, makeIdOf(app.catalog().bundle(), app.currentVariant()));
    // The ranking's order is kept and the first centre with a WhatsApp number wins, so a
    // higher-ranked centre without one is passed over.
    for (const RankedCenter& r : ranked) {
        // The chat link keeps the number's digits (see whatsappTextUri).
        if (r.center.whatsapp) return WhatsappCentre{.name = r.center.names.of(lang), .number = *r.center.whatsapp};
    }
    return std::nullopt;
}

// ------------------------------------------------------------ the cards

namespace {

constexpr tk::Color kRed = tk::Color(0xFFB42318);
constexpr tk::Color kAmber = tk::Color(0xFFB7791F);
constexpr tk::Color kGreen = tk::Color(0xFF2E9E5B);
constexpr tk::Color kWhite = tk::Color(0xFFFFFFFF);

// An unlit lamp is the same white dot at 0.3 opacity, so it keeps its size and the column of lamps
// does not shift between verdicts.
tk::WidgetPtr lamp(bool lit) {
    return tk::Opacity({.opacity = lit ? 1.0 : 0.3,
                        .child = tk::Container({.decoration = tk::BoxDecoration{.color = kWhite, .shape = tk::BoxShape::circle},
                                                .width = 10,
                                                .height = 10})});
}

// Waits for the urgencies and shows nothing meanwhile. The wait starts with the state and again
// for each new scan, and build works out the verdict from what has arrived.
class VerdictCardState : public tk::State<ObdVerdictCard> {
public:
    void initState() override { ask(); }
    void didUpdateWidget(const ObdVerdictCard& old) override {
        // Compares the shared pointers, not the contents: a rebuild with the same scan object
        // keeps the verdict on screen and starts no second wait.
        if (old.args.scan != widget().args.scan) {
            // The old urgencies belong to the previous scan. Dropping them hides the card until
            // the new ones arrive, so that no verdict mixes the new codes with the old urgencies.
            urgencies_.reset();
            ask();
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& a = widget().args;
        if (!urgencies_ || !a.scan) return tk::SizedBox::shrink();
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const DriveVerdict verdict = verdictOf(*a.scan, *urgencies_);
        // Starts from the ok look; stop and soon replace colour, icon and texts together, and any
        // other verdict keeps the green one.
        tk::Color colour = kGreen;
        char32_t icon = glyph::check_circle;
        QString title = l.verdictOkTitle(), body = l.verdictOkBody();
        if (verdict == DriveVerdict::stop) {
            colour = kRed;
            icon = glyph::error;
            title = l.verdictStopTitle();
            body = l.verdictStopBody();
        } else if (verdict == DriveVerdict::soon) {
            colour = kAmber;
            icon = glyph::warning;
            title = l.verdictSoonTitle();
            body = l.verdictSoonBody();
        }
        // Left out of the semantics tree because the title already puts the verdict into words.
        // From the top the lamps stand for stop, soon and ok, and each is compared with the one
        // verdict, so no two are lit at once.
        tk::WidgetPtr lamps = tk::ExcludeSemantics(tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 4,
                                                                .children = {lamp(verdict == DriveVerdict::stop),
                                                                             lamp(verdict == DriveVerdict::soon),
                                                                             lamp(verdict == DriveVerdict::ok)}}));
        return tk::ShapedBox(
            {.shape = MerStyle::of(ctx).box(24),
             .color = colour,
             .padding = tk::EdgeInsets::all(16),
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .spacing = 8,
                                  .children = {tk::Row({.spacing = 12,
                                                        .children = {tk::Icon(merIcon(icon), {.size = 28, .color = kWhite}),
                                                                     tk::Expanded(tk::Text(title, {.style = text.titleMedium.merge(
                                                                                                       {.fontWeight = 700, .color = kWhite})})),
                                                                     lamps}}),
                                               tk::Text(body, {.style = text.bodyMedium.merge({.color = kWhite})}),
                                               tk::Text(l.verdictNote(), {.style = text.bodySmall.merge({.color = kWhite})})}}),
             .key = QStringLiteral("obd-verdict-") + name(verdict)});
    }

private:
    void ask() {
        rt::Task<QStringList> work = verdictUrgencies(widget().args.scan, widget().args.explanations);
        // Held by the callback as a shared pointer. This keeps the old scan alive during the wait,
        // so its address cannot be taken by a newer scan and the comparison below stays reliable.
        const auto scan = widget().args.scan;
        run<QStringList>(std::move(work), [this, scan](QStringList u) {
            // Waits for two scans can overlap. If the scan was replaced meanwhile, this late
            // answer is dropped; otherwise it could overwrite the urgencies of the newer scan.
            if (scan != widget().args.scan) return;
            setState([&] { urgencies_ = std::move(u); });
        });
    }
    // Empty while the wait is running. A list without entries is a finished answer with nothing to
    // weigh, and the card is then shown.
    std::optional<QStringList> urgencies_;
};

// Shows a one-line summary and, once the card is tapped, a row for each monitor. The whole card is
// the tap target, so tapping an open row closes it again.
class MonitorsCardState : public tk::State<ObdMonitorsCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const AppLocalizations& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto& monitors = widget().args.monitors;
        // Counts the monitors that are not complete: with five monitors of which two are
        // incomplete the summary says 2 are waiting, and at 0 it switches to the all-ready
        // wording.
        qint64 waiting = 0;
        for (const obd::ObdMonitor& m : monitors) waiting += m.complete ? 0 : 1;

        std::vector<tk::WidgetPtr> column{
            tk::Row({.spacing = 12,
                     .children = {LeadingTile({.icon = merIcon(glyph::verified_user)}),
                                  tk::Expanded(tk::Text(l.monitorsTitle(), {.style = text.titleMedium})),
                                  tk::Icon(merIcon(expanded_ ? glyph::expand_less : glyph::expand_more), {.key = QStringLiteral("obd-monitors-chevron")})}}),
            tk::Text(waiting > 0 ? l.monitorsWaiting(waiting) : l.monitorsAllReady(),
                     {.style = text.bodyMedium, .key = QStringLiteral("obd-monitors-summary")})};
        if (expanded_) {
            for (const obd::ObdMonitor& m : monitors) {
                column.push_back(tk::Row(
                    {.spacing = 10,
                     .children = {tk::Icon(merIcon(m.complete ? glyph::check : glyph::hourglass_empty), {.size = 20, .color = m.complete ? kGreen : kAmber}),
                                  tk::Expanded(tk::Text(monitorLabel(l, m.key), {.style = text.bodyMedium})),
                                  tk::Text(m.complete ? l.monReady() : l.monWaiting(),
                                           {.style = text.bodySmall.merge({.color = look.muted()})})},
                     .key = QStringLiteral("obd-monitor-") + m.key}));
            }
            column.push_back(tk::Text(l.monitorsNote(), {.style = text.bodySmall.merge({.color = look.muted()})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .spacing = 8,
                                                 .children = std::move(column)}),
                            .onTap = [this] { setState([&] { expanded_ = !expanded_; }); },
                            .key = QStringLiteral("obd-monitors")});
    }

private:
    // Lives in the state and not in the widget, so a rebuild with fresh arguments does not fold
    // the list up while the state is kept.
    bool expanded_ = false;
};

// The code combinations the guide knows for these codes.
tk::WidgetPtr combosCard(tk::BuildContext& ctx, const std::vector<CodeCombo>& combos) {
    const AppLocalizations& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    // The guide's own texts are fetched in this language, so their direction is derived from it
    // and handed over explicitly.
    const tk::TextDirection direction = textDirectionOf(lang);
    const MerLook look = MerLook::of(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    std::vector<tk::WidgetPtr> column{CardTitle({.icon = merIcon(glyph::device_hub), .title = l.comboTitle()})};
    for (const CodeCombo& combo : combos) {
        column.push_back(tk::Text(combo.title(lang), {.style = text.titleSmall,
                                                      .textDirection = direction,
                                                      .key = QStringLiteral("combo-") + combo.id}));
        // Meaning and steps are each left out when the guide has none in this language, so a
        // combination may show its title alone.
        const QString meaning = guideText(combo.text, lang, "meaning");
        if (!meaning.isEmpty()) column.push_back(tk::Text(meaning, {.style = text.bodyMedium, .textDirection = direction}));
        const QStringList steps = combo.steps(lang);
        if (!steps.isEmpty()) column.push_back(NumberedSteps({.steps = steps, .direction = direction}));
    }
    column.push_back(tk::Text(l.explStepsNote(), {.style = text.bodySmall.merge({.color = look.muted()})}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .spacing = 8,
                                             .children = std::move(column)}),
                        .key = QStringLiteral("obd-combos")});
}

// The report waits for the explanations: it keeps a text table of its own
// rather than the screen's, which may change language meanwhile.
rt::Task<void> shareReport(std::shared_ptr<tk::ShareService> share, DiagnosisFacade* app, WiringAreas wiring, QString lang,
                           ObdReportInput input) {
    // Owned by this coroutine's frame, which meets the demand of obdReport that the table outlive
    // its wait.
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(QStringView(lang));
    const QString report = co_await obdReport(*app, wiring, *texts, lang, std::move(input));
    // The platform may offer no share service; the pointer is tested before use and the finished
    // report is then simply dropped.
    if (!share) co_return;
    co_await share->shareText(report);
}

rt::Task<void> whatsappReport(tk::ContextRef ref, DiagnosisFacade* app, WiringAreas wiring, QString lang, ObdReportInput input,
                              QString number) {
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(QStringView(lang));
    const QString report = co_await obdReport(*app, wiring, *texts, lang, std::move(input));
    // The page may have gone during the wait. A context is needed to open the link, so the
    // reference is tested again here before it is dereferenced; shareReport needs no such test
    // because it works without a context.
    if (!ref) co_return;
    co_await openLink(*ref, whatsappTextUri(number, report));
}

tk::WidgetPtr resultCard(tk::BuildContext& ctx, const ObdResultArgs& args, DiagnosisFacade& app) {
    const AppLocalizations& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const MerLook look = MerLook::of(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // Needs a scan: obdResult returns before this call when there is none.
    const obd::ObdScan& scan = *args.scan;
    const bool scanMode = args.mode == ObdMode::scan;
    const std::optional<Vehicle> vehicle = app.currentVehicle();
    const tk::TextStyle small = text.bodySmall.merge({.color = look.muted()});

    std::vector<tk::WidgetPtr> column;
    // The line about sending concerns the owner's own car only, so both a scan in mode scan and a
    // current vehicle are required.
    if (scanMode && vehicle)
        column.push_back(tk::Text(app.carScansView().waiting() ? l.scanWaiting() : l.scanSent(),
                                  {.style = small, .key = QStringLiteral("scan-sent")}));
    if (scan.simulated) {
        column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        column.push_back(tk::Text(l.obdSimNote(), {.style = text.bodySmall}));
    }
    // The inner choice dereferences the optional, so the unknown case has to be settled first.
    const QString lampLine = !scan.lampOn ? l.obdLampUnknown() : (*scan.lampOn ? l.obdLampOn() : l.obdLampOff());
    column.push_back(tk::Text(lampLine, {.style = text.titleSmall, .key = QStringLiteral("obd-lamp")}));
    // Tied to answered because a silent car also leaves the list empty, and silence must not read
    // as "no codes". The silent line below takes that case.
    if (scan.answered && scan.codes.empty())
        column.push_back(tk::Text(l.obdNoCodes(), {.style = text.bodyMedium, .key = QStringLiteral("obd-none")}));
    if (!scan.answered) column.push_back(tk::Text(l.obdSilent(), {.style = text.bodyMedium, .key = QStringLiteral("obd-silent")}));
    column.push_back(tk::Text(l.obdScope(), {.style = small}));
    QString adapter = scan.banner;
    // The separator is added together with the protocol, so a missing or empty protocol leaves the
    // banner alone with no dangling dot.
    if (scan.protocol && !scan.protocol->isEmpty()) adapter += QStringLiteral(" \u00B7 ") + *scan.protocol;
    column.push_back(LtrText(adapter, {.style = small, .key = QStringLiteral("obd-adapter")}));
    if (scan.voltage) {
        column.push_back(tk::Text(l.obdVoltage(ltrIsolate(rt::formatFixed(*scan.voltage, 1))),
                                  {.style = text.bodyMedium, .key = QStringLiteral("obd-voltage")}));
        QString note;
        // No default on purpose of coverage: each of the four notes sets its own text, and a new
        // one needs a case here or its line stays blank.
        switch (voltageNote(*scan.voltage)) {
            case VoltageNote::low: note = l.obdVoltageLow(); break;
            case VoltageNote::high: note = l.obdVoltageHigh(); break;
            case VoltageNote::normal: note = l.obdVoltageNote(); break;
            case VoltageNote::keyOn: note = l.obdVoltageKeyOn(); break;
        }
        column.push_back(tk::Text(note, {.style = text.bodySmall, .key = QStringLiteral("obd-voltage-note")}));
    }

    // The buttons that send the result.
    DiagnosisFacade* controller = &app;
    // From here on, values are copied for the button handlers, which run long after this build has
    // returned. ctx and args are references that may be gone by then, so the handlers reach the
    // context through ref and share the scan and the explanations.
    const WiringAreas wiring = wiringAreas(ctx);
    const tk::ContextRef ref = ctx.ref();
    const ObdMode mode = args.mode;
    const auto scanPtr = args.scan;
    const auto explanations = args.explanations;
    const std::vector<ScanInsight> insights = args.insights;
    std::vector<tk::WidgetPtr> buttons;
    std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(ctx).share;
    buttons.push_back(tk::FilledButton::tonal(
        {.onPressed = [ref, controller, wiring, lang, mode, scanPtr, explanations, insights, share] {
             // The input is gathered at the press and not at the build, so the report names the
             // vehicle that is current at that moment. shareReport takes its arguments by value,
             // so the running task does not depend on what this handler has captured.
             runWhileMounted(ref, [&] {
                 return shareReport(share, controller, wiring, lang, obdReportInput(*ref, mode, scanPtr, explanations, insights));
             });
         },
         .icon = tk::Icon(merIcon(glyph::share)),
         .child = tk::Text(l.scanShare()),
         .key = QStringLiteral("obd-share")}));
    // The button exists only when a centre with a number was found, and its label carries the
    // centre's name.
    if (const std::optional<WhatsappCentre> centre = whatsappCentre(app, lang, scan)) {
        // Copied out because centre ends with this block, while the handler keeps the number until
        // the press.
        const QString number = centre->number;
        buttons.push_back(tk::OutlinedButton(
            {.onPressed = [ref, controller, wiring, lang, mode, scanPtr, explanations, insights, number] {
                 runWhileMounted(ref, [&] {
                     return whatsappReport(ref, controller, wiring, lang, obdReportInput(*ref, mode, scanPtr, explanations, insights),
                                           number);
                 });
             },
             .icon = tk::Icon(merIcon(glyph::chat)),
             .child = tk::Text(l.scanShareWhatsapp(autoIsolate(centre->name))),
             .key = QStringLiteral("obd-whatsapp")}));
    }
    // Offered only when the assistant is available, the scan was made in mode scan with a current
    // vehicle, and there is at least one code to ask about.
    if (app.aiAccess().available && scanMode && vehicle && !scan.codes.empty()) {
        const QString title = l.scanAskAi();
        buttons.push_back(tk::OutlinedButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, AiAskPage{}); }); },
                                              .icon = tk::Icon(merIcon(glyph::question_answer)),
                                              .child = tk::Text(title),
                                              .key = QStringLiteral("obd-ask-ai")}));
    }
    column.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 4},
                                  .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)})}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .spacing = 8,
                                             .children = std::move(column)}),
                        .key = QStringLiteral("obd-result")});
}

}  // namespace

// The base is initialised before args, so a.key is read while a is still whole; only then is a
// moved from.
ObdVerdictCard::ObdVerdictCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
std::unique_ptr<tk::StateBase> ObdVerdictCard::createState() const { return std::make_unique<VerdictCardState>(); }

// The same order holds here: the key is read for the base before the arguments are moved.
ObdMonitorsCard::ObdMonitorsCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
std::unique_ptr<tk::StateBase> ObdMonitorsCard::createState() const { return std::make_unique<MonitorsCardState>(); }

// Called during a build and returns the cards from top to bottom. The cards get keys that differ
// from each other, which lets them be matched with their state when a later scan adds or removes
// neighbours.
std::vector<tk::WidgetPtr> obdResult(tk::BuildContext& context, const ObdResultArgs& args) {
    std::vector<tk::WidgetPtr> out;
    // No scan yet means an empty list, and everything below may dereference the pointer.
    if (!args.scan) return out;
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    const AppLocalizations& l = L10nX::l(context);
    const obd::ObdScan& scan = *args.scan;
    const bool scanMode = args.mode == ObdMode::scan;
    const bool inspect = args.mode == ObdMode::inspect;
    // Narrower than scanMode: it also needs a current vehicle. Cards that draw on the car's own
    // data test this one.
    const bool ownCar = scanMode && app.currentVehicle().has_value();
    const QStringList codeSet = codeSetOf(scan);
    const DiagGuide& guide = app.guide();
    const std::vector<CodeCombo> combos = guide.combosFor(codeSet);

    // An inspection gets its button for taking over the result at the very top, before the
    // verdict.
    if (inspect)
        out.push_back(tk::FilledButton({.onPressed = args.use,
                                        .icon = tk::Icon(merIcon(glyph::done)),
                                        .child = tk::Text(l.inspScanUse()),
                                        .key = QStringLiteral("obd-use")}));
    // A car that did not answer yields an empty code list as well, and no verdict may be drawn
    // from that silence.
    if (scan.answered)
        out.push_back(ObdVerdictCard({.scan = args.scan, .explanations = args.explanations, .key = QStringLiteral("obd-verdict")}));
    // Insights and wiring go into the plan only for the owner's own car; otherwise the plan rests
    // on the codes, their explanations, the voltage and the freeze frame.
    out.push_back(ScanPlanCard({.codes = planCodesOf(scan),
                                .explains = args.explanations,
                                .voltage = scan.voltage,
                                .freeze = scan.freeze,
                                .insights = ownCar ? args.insights : std::vector<ScanInsight>(),
                                .simulated = scan.simulated,
                                .ownCar = ownCar,
                                .withWiring = ownCar,
                                .asCard = true,
                                .key = QStringLiteral("obd-plan")}));
    if (!combos.empty()) out.push_back(combosCard(context, combos));
    // Counts distinct codes, so one code listed as stored and pending is 1 and does not bring up
    // this card.
    if (ownCar && codeSet.size() >= 2)
        out.push_back(WiringTogetherCard({.codes = codeSet, .variant = {}, .framed = true, .key = QStringLiteral("obd-wire-together")}));
    // Depends on the insights alone and not on ownCar, unlike the plan above, which gets an empty
    // list when the car is not the owner's.
    if (!args.insights.empty()) {
        QSet<QString> codes(codeSet.begin(), codeSet.end());
        out.push_back(InsightsCard({.insights = args.insights, .codes = std::move(codes), .key = QStringLiteral("obd-insights")}));
    }
    out.push_back(resultCard(context, args, app));
    if (scan.freeze) out.push_back(ObdFreezeCard({.frame = *scan.freeze, .key = QStringLiteral("obd-freeze-card")}));
    // Two cases give no card: the scan has no monitor data, or the list is there but empty.
    if (scan.monitors && !scan.monitors->empty())
        out.push_back(ObdMonitorsCard({.monitors = *scan.monitors, .key = QStringLiteral("obd-monitors-card")}));
    if (!scan.codes.empty() && scanMode)
        out.push_back(LikelyFaultsCard({.codes = codeSet, .framed = true, .key = QStringLiteral("obd-likely")}));
    // Simulated results never reach the log, and neither do those of another mode such as inspect.
    const bool canSave = !scan.simulated && scanMode;
    // One card per entry and not per distinct code, so a code that is both stored and pending gets
    // two cards that share the same lookup.
    for (const obd::ObdCode& code : scan.codes) {
        // Stays without a lookup when there is no map or the map has no entry for the code; the
        // card is built all the same.
        rt::SharedFuture<ExplainResult> lookup;
        if (args.explanations) {
            const auto it = args.explanations->find(code.code);
            if (it != args.explanations->end()) lookup = it->second;
        }
        // The status is part of the key because the code alone can repeat: P0420 stored and P0420
        // pending need different keys to stand side by side.
        out.push_back(ObdCodeCard({.code = code,
                                   .explanation = lookup,
                                   .canSave = canSave,
                                   .otherCar = inspect,
                                   .key = QStringLiteral("obd-code-card-") + code.code + QLatin1Char('-') + obd::name(code.status)}));
    }
    return out;
}

}  // namespace mer
