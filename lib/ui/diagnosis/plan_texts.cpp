/*
 * Builds the plan for a scan and puts it into words. planFor collects what the guide, log, wiring
 * map and outlook hold about the codes and passes it to scanPlan, which returns the steps.
 * planLine turns one step into an instruction and a reason by its kind; the card and planLines
 * both use it, so they read alike. The card's state first awaits the explanations and draws
 * nothing until they are in. The wiring map is optional throughout: a null one drops places, map
 * buttons and wiring data, and the remaining steps are still shown.
 */
#include "lib/ui/diagnosis/plan_texts.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/l10n/languages.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/wiring/wiring_button.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"

#include <algorithm>

namespace mer {
namespace {

// Lists inside a sentence: the Arabic comma in Arabic and Kurdish.
QString joinList(const QString& lang, const QStringList& items) {
    const bool arabicScript = isRightToLeft(lang);
    return items.join(arabicScript ? QStringLiteral("\u060C ") : QStringLiteral(", "));
}

// Each code is isolated on its own and not the joined list as a whole, so in a right-to-left
// sentence the codes follow the sentence's direction while the characters inside each stay in
// order.
QString joinCodes(const QString& lang, const QStringList& codes) {
    QStringList isolated;
    isolated.reserve(codes.size());
    for (const QString& code : codes) isolated << ltrIsolate(code);
    return joinList(lang, isolated);
}

QString partNames(const QString& lang, const std::vector<WiringPart>& parts) {
    QStringList names;
    for (const WiringPart& part : parts) names << part.name;
    return joinList(lang, names);
}

// The step's number at `index` with one decimal, isolated; empty when absent.
QString oneDecimal(const std::vector<double>& numbers, std::size_t index) {
    if (index >= numbers.size()) return ltrIsolate(QString());
    return ltrIsolate(rt::formatFixed(numbers[index], 1));
}

qint64 whole(const std::vector<double>& numbers, std::size_t index) {
    if (index >= numbers.size()) return 0;
    // A number that cannot be made whole counts as 0, just like a missing one.
    return rt::roundToInt(numbers[index]).value_or(0);
}

// "Zone (how it is known)" for the part's first place; empty when none is known.
QString placeOf(const WiringMapView* map, const WiringPart& part) {
    if (!map) return {};
    const std::vector<WiringPlace> places = map->placesOf(part);
    if (places.empty()) return {};
    const WiringPlace& first = places.front();
    return map->zoneName(first.zone) + QStringLiteral(" (") + map->how(first.how) + QLatin1Char(')');
}

}  // namespace

// ---------------------------------------------------------------- the plan

std::vector<PlanStep> planFor(DiagnosisFacade& app, LogFacade& log, const QString& lang, const std::vector<ScanCodeEntry>& codes,
                              const ExplainLookup& explain, const std::vector<ScanInsight>& insights,
                              const WiringMapView* wiringMap, const std::optional<QString>& modelId,
                              const std::optional<FaultOutlook>& outlook, const std::optional<QString>& vehicleId,
                              std::optional<double> voltage, const std::optional<obd::ObdFreezeFrame>& freeze) {
    const DiagGuide& guide = app.guide();

    // Stays empty when no id is given and also when the id matches no vehicle. Both cases then go
    // on without services and remarks.
    std::optional<Vehicle> vehicle;
    if (vehicleId) {
        for (const Vehicle& v : app.vehicles()) {
            if (v.id == *vehicleId) {
                vehicle = v;
                break;
            }
        }
    }
    std::vector<ServicePoint> services;
    if (vehicle) services = log.lastServices(vehicle->id);
    const auto formatKm = [lang](qint64 km) { return fmtNumberIn(lang, km); };

    std::vector<PlanCode> planCodes;
    // bases and texts run parallel to codes. The shortened form is for the guide and the outlook,
    // the code as scanned is for the wiring map.
    QStringList bases;
    QStringList texts;
    for (const ScanCodeEntry& entry : codes) {
        PlanCode pc;
        pc.code = entry.code;
        pc.pending = entry.pending;
        // The lookup itself may be empty, and it may answer null for a code. Either way the
        // urgency and the fix keep their defaults and the code still enters the plan.
        const Explanation* explanation = explain ? explain(entry.code) : nullptr;
        if (explanation) {
            pc.urgency = explanation->urgency;
            // A statistic names its cause by index into the explanation's list, so it is looked up
            // for that definition and version. The index is still checked: with three causes, 0 to
            // 2 pass, while 3 or a negative one leaves the code without a fix.
            if (const FixStat* stat = guide.statFor(explanation->definitionId, explanation->definitionVersion)) {
                if (const std::optional<FixTop> top = stat->top(modelId);
                    top && top->cause >= 0 && top->cause < explanation->causes.size()) {
                    pc.fix = PlanFix{.cause = explanation->causes.at(top->cause),
                                     .percent = top->percent,
                                     .fromModel = top->fromModel,
                                     .reports = top->reports};
                }
            }
        }
        // Remarks depend on the vehicle's last services and odometer, so without a vehicle none
        // are asked for.
        if (vehicle) pc.remarks = guide.remarksFor(baseCode(entry.code), formatKm, lang, services, log.ownerLog().odometerKm(vehicle->id));
        if (wiringMap) {
            const std::vector<WiringSystem> systems = wiringMap->forCode(entry.code);
            // A code may belong to several systems; the plan works with the first.
            if (!systems.empty()) pc.system = systems.front();
        }
        // pc is spent after this move, so the two lists below are filled from entry.
        planCodes.push_back(std::move(pc));
        bases << baseCode(entry.code);
        texts << entry.code;
    }

    const QStringList freezeKeys = freeze ? freezeRemarkKeys(*freeze) : QStringList();
    const std::optional<QString> freezeCode = freeze ? std::optional<QString>(freeze->code) : std::nullopt;
    // Combinations and shared groups concern the codes taken together, so they can only be looked
    // up once the loop has collected the full list.
    const std::vector<CodeCombo> combos = guide.combosFor(bases);
    const std::vector<WiringShared> shared = wiringMap ? wiringMap->together(texts) : std::vector<WiringShared>();

    std::optional<RankedFault> likely;
    // Set by any scanned code found among the model's codes, not by the likely fault itself, so it
    // can be true while likely is empty.
    bool fromModel = false;
    if (outlook) {
        // Ranked by codes alone here; lamps and symptoms are not passed. Only the first of the
        // ranking goes into the plan.
        const std::vector<RankedFault> ranked = outlook->rank(bases);
        if (!ranked.empty()) likely = ranked.front();
        for (const auto& [code, weights] : outlook->modelCodes) {
            if (bases.contains(code)) fromModel = true;
        }
    }
    // Nothing above orders the steps. The sequence is whatever scanPlan returns, and callers
    // number the steps in that order.
    return scanPlan(planCodes, combos, freezeKeys, freezeCode, insights, lang, likely, fromModel, shared, voltage);
}

// ---------------------------------------------------------------- texts

QString freezeRemarkText(const AppLocalizations& l, const QString& key) {
    // A key that matches none of these tests falls through to the engine-off text, so a new key
    // needs its own line before the last return.
    if (key == u"air_leak") return l.freezeAirLeak();
    if (key == u"fuel_delivery") return l.freezeFuelDelivery();
    if (key == u"cold_misfire") return l.freezeColdMisfire();
    if (key == u"load_misfire") return l.freezeLoadMisfire();
    return l.freezeEngineOff();
}

SharedLine sharedLine(const AppLocalizations& l, const QString& lang, const WiringMapView* wiringMap,
                      const WiringShared& shared) {
    const QString modules = joinList(lang, shared.modules);
    const QString parts = partNames(lang, shared.parts);
    const QString codes = joinCodes(lang, shared.codes);
    QString suffix;
    // A place is named only when the group has exactly one part; with two or more the reader could
    // not tell which part it belongs to. The suffix also stays empty when the map is absent or
    // knows no place.
    if (shared.parts.size() == 1) {
        const QString place = placeOf(wiringMap, shared.parts.front());
        if (!place.isEmpty()) suffix = QLatin1Char(' ') + l.wirePlace(place);
    }
    if (shared.kind == u"bus") {
        // Without a map there is no readable name to look up, so the bus is shown by its raw
        // value.
        const QString bus = wiringMap ? wiringMap->busName(shared.bus) : shared.bus;
        return {.advice = l.wireBusDo(), .sentence = l.wireBus(bus, modules)};
    }
    if (shared.kind == u"buses") return {.advice = l.wireBusesDo(), .sentence = l.wireBuses(modules)};
    if (shared.kind == u"part")
        return {.advice = l.wireSharedPartDo(parts), .sentence = l.wireSharedPart(codes, parts) + suffix};
    // Any other kind gives a sentence but no advice. A caller that prints the advice must expect
    // it to be empty.
    return {.advice = QString(), .sentence = l.wireWatch(codes, parts) + suffix};
}

// Tests the kinds one after another and treats whatever is left as "likely", so a new kind without
// its own branch would be worded as a likely fault. Optional fields of the step fall back to empty
// strings, so a step that lacks one still gives a line.
PlanLine planLine(const AppLocalizations& l, const QString& lang, const PlanStep& step,
                  const WiringMapView* wiringMap) {
    const QString code = ltrIsolate(step.code.value_or(QString()));
    const QString detail = step.detail.value_or(QString());
    const QString& kind = step.kind;
    if (kind == u"pending") return {.because = l.planPendingWhy(), .guide = false, .text = l.planPending()};
    // Only the reason depends on whether the code is pending; the instruction is the same for
    // both.
    if (kind == u"urgent")
        return {.because = detail == u"pending" ? l.planUrgentPendingWhy() : l.planUrgentWhy(),
                .guide = false,
                .text = l.planUrgent(code)};
    if (kind == u"returned") return {.because = l.insightReturned(code), .guide = false, .text = l.planReturned(code)};
    if (kind == u"charging") {
        // The reading is the step's first number. "repeat" has wording of its own, "high" selects
        // the high text, and any other detail is told as low.
        const QString v = oneDecimal(step.numbers, 0);
        if (detail == u"repeat") return {.because = l.insightChargeSoft(v), .guide = false, .text = l.planChargeRepeat()};
        return {.because = l.planChargeWhy(v),
                .guide = false,
                .text = detail == u"high" ? l.planChargeHigh() : l.planChargeLow()};
    }
    if (kind == u"battery") {
        if (detail == u"crank")
            return {.because = l.planBatteryCrankWhy(oneDecimal(step.numbers, 0)), .guide = false, .text = l.planBattery()};
        if (detail == u"scan")
            return {.because = l.planBatteryScanWhy(oneDecimal(step.numbers, 0)),
                    .guide = false,
                    .text = l.planBatteryTest()};
        // This reason takes three numbers, while the two branches above use one. With {12.44, 9.6,
        // 14.2} it is given 12.4, 9.6 and 14.2; a position that is missing comes out empty.
        return {.because = l.insightVoltage(oneDecimal(step.numbers, 0), oneDecimal(step.numbers, 1),
                                            oneDecimal(step.numbers, 2)),
                .guide = false,
                .text = l.planBattery()};
    }
    if (kind == u"network" || kind == u"shared_part") {
        // A step without its group gives two empty lines, as there is nothing to dereference.
        const SharedLine shared = step.shared ? sharedLine(l, lang, wiringMap, *step.shared) : SharedLine{};
        return {.because = shared.sentence, .guide = false, .text = shared.advice};
    }
    if (kind == u"freeze") return {.because = l.planFreezeWhy(), .guide = false, .text = freezeRemarkText(l, detail)};
    // guide is set for this kind and for "history", whose text is taken ready-made from the step
    // and not from the app's translations. stepRow uses the flag to give that text an explicit
    // direction.
    if (kind == u"combo")
        return {.because = l.planComboWhy(step.title.value_or(QString())), .guide = true, .text = step.text.value_or(QString())};
    if (kind == u"history")
        return {.because = l.planHistoryWhy(code), .guide = true, .text = step.text.value_or(QString())};
    if (kind == u"fix_stat") {
        const QString cause = step.text.value_or(QString());
        // The order of the numbers is fixed: percentage first, then owners. {62, 18} reads as 62
        // percent of 18 owners.
        const qint64 percent = whole(step.numbers, 0);
        const qint64 owners = whole(step.numbers, 1);
        return {.because = detail == u"model" ? l.extraFixStatModel(percent, owners, cause)
                                              : l.extraFixStat(percent, owners, cause),
                .guide = false,
                .text = l.planFixStat(cause)};
    }
    if (kind == u"wiring") {
        // Stays empty when the step carries no wiring check; the reason is still filled.
        QString text;
        QString because = l.planWiringWhy(code, step.system ? step.system->name : QString());
        if (step.wiringStep) {
            // The instruction is the part's name, the language's own colon and the check to make.
            // Where the part sits goes into the reason, and only if the map knows a place for it.
            text = step.wiringStep->part.name + l.labelColon() + step.wiringStep->check;
            const QString place = placeOf(wiringMap, step.wiringStep->part);
            if (!place.isEmpty()) because += QLatin1Char(' ') + l.wirePlace(place);
        }
        return {.because = because, .guide = false, .text = text};
    }
    // "likely": the best ranked expected fault.
    const QString percent = ltrIsolate(QString::number(whole(step.numbers, 0)));
    // The reason has two sentences: the percentage, then whether the ranking rests on the model's
    // data or on general rules.
    return {.because = l.planLikelyWhy(percent) + QLatin1Char(' ') +
                       (detail == u"model" ? l.outFromModel() : l.outFromRules()),
            .guide = false,
            .text = l.planLikely(step.text.value_or(QString()))};
}

QStringList planLines(const AppLocalizations& l, const QString& lang, const std::vector<PlanStep>& steps,
                      const WiringMapView* wiringMap) {
    QStringList out;
    int number = 1;
    for (const PlanStep& step : steps) {
        const PlanLine line = planLine(l, lang, step, wiringMap);
        // Gives plain text such as "1. Test the battery — The voltage was low." Counting starts at
        // 1, which matches the numbers the card shows.
        out << QString::number(number++) + QStringLiteral(". ") + line.text + QStringLiteral(" \u2014 ") + line.because;
    }
    return out;
}

// Takes the shared pointer by value, so the coroutine's own frame keeps the map alive across each
// await. The lookups are awaited one after another and the result is returned only when the last
// has finished or failed, so one slow code holds up the whole answer.
rt::Task<KnownExplanations> explanationsOf(std::shared_ptr<const ExplainMap> explains) {
    KnownExplanations known;
    if (!explains) co_return known;
    for (const auto& [code, lookup] : *explains) {
        // Awaiting a future with no state behind it makes no sense, so such an entry is passed
        // over.
        if (!lookup.valid()) continue;
        // The try sits inside the loop, so one failing lookup does not lose the explanations of
        // the other codes.
        try {
            // A copy of the shared future is awaited, because the map is const and its entries
            // belong to whoever else holds it.
            rt::SharedFuture<ExplainResult> pending = lookup;
            ExplainResult result = co_await pending;
            // Both conditions are needed: a result can carry another status, or have no
            // explanation to dereference.
            if (result.result == u"matched" && result.explanation) known.emplace(code, *result.explanation);
        } catch (...) {
            // A failed lookup leaves the code without explanation.
        }
    }
    co_return known;
}

// ---------------------------------------------------------------- the card

namespace {

// The kinds that get a button to the map. One such step in the plan also brings in the note at the
// foot of the card.
bool onMap(const PlanStep& step) {
    return step.kind == u"wiring" || step.kind == u"shared_part" || step.kind == u"network";
}

class ScanPlanCardState : public tk::State<ScanPlanCard> {
public:
    void initState() override { load(); }

    void didUpdateWidget(const ScanPlanCard& old) override {
        // Compares the pointers, not the contents: a new map object triggers a reload even if it
        // holds the same codes. Changes to the other arguments need no reload, since content reads
        // them afresh on each build.
        if (old.args.explains != widget().args.explains) {
            // Hides the card until the new answers arrive, so explanations of the old map are
            // never shown with the new codes.
            known_.reset();
            load();
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // Only a pending load hides the card here. A finished load that found nothing still goes
        // on to a plan.
        if (!known_) return tk::SizedBox::shrink();
        const ScanPlanCard::Args& a = widget().args;
        if (!a.withWiring) return content(ctx, nullptr);
        // The car's offline wiring map once the book of the language is
        // there; until then (or when it cannot be read) the plan runs
        // without wiring steps, shared groups and map buttons.
        return WiringMapBuilder({.variant = a.variant,
                                 .builder = [this](tk::BuildContext& c, std::shared_ptr<const wiring::WiringMap> map) -> tk::WidgetPtr {
                                     // The view lives only for this call. content may use the raw
                                     // pointer while it builds, but no handler it creates may
                                     // capture it, as that would dangle by the time of the tap.
                                     const std::unique_ptr<WiringMapView> view = wiringPlanView(std::move(map));
                                     return content(c, view.get());
                                 },
                                 .key = {}});
    }

private:
    tk::WidgetPtr content(tk::BuildContext& ctx, const WiringMapView* map) {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const ScanPlanCard::Args& a = widget().args;
        const QString lang = L10nX::lang(ctx);
        const AppLocalizations& l = L10nX::l(ctx);

        // For a car that is not the user's own there is no vehicle, and so no service history, no
        // remarks and no kept outlook either.
        const std::optional<Vehicle> vehicle = a.ownCar ? app.currentVehicle() : std::nullopt;
        std::optional<FaultOutlook> outlook = a.outlook;
        // An outlook passed in by the caller wins; the kept one only fills the gap.
        if (!outlook && vehicle) outlook = app.outlookView().of(vehicle->id);
        std::optional<QString> modelId;
        // The chosen variant decides the model. The current vehicle's model is used only for the
        // own car, and otherwise the statistics are asked without one.
        if (a.variant) modelId = a.variant->modelId;
        else if (a.ownCar) modelId = app.currentModelId();
        const std::optional<QString> vehicleId = vehicle ? std::optional<QString>(vehicle->id) : std::nullopt;

        const KnownExplanations& known = *known_;
        // Hands out pointers into known_ without copying. That holds because planFor is called
        // right below and copies what it needs into its own values before it returns.
        const ExplainLookup explain = [&known](const QString& code) -> const Explanation* {
            const auto it = known.find(code);
            return it == known.end() ? nullptr : &it->second;
        };
        const std::vector<PlanStep> steps =
            planFor(app, AppScope::of<LogFacade>(ctx), lang, a.codes, explain, a.insights, map, modelId, outlook, vehicleId, a.voltage, a.freeze);
        // No steps means no card at all, title included. The first row below also relies on this,
        // since it reads step 0 without a check.
        if (steps.empty()) return tk::SizedBox::shrink();

        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column;
        column.push_back(CardTitle({.icon = merIcon(glyph::schedule), .title = l.planTitle()}));
        if (a.simulated) column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        column.push_back(tk::Text(l.planFirst(), {.style = text.labelLarge.merge({.fontWeight = 700, .color = look.accent()}),
                                                  .key = QStringLiteral("plan-first")}));
        column.push_back(stepRow(ctx, l, lang, steps, 0, map));
        // A plan of one step gets no second heading.
        if (steps.size() >= 2) {
            column.push_back(tk::Text(l.planThen(), {.style = text.labelLarge.merge({.fontWeight = 700, .color = look.muted()}),
                                                     .key = QStringLiteral("plan-then")}));
            for (std::size_t i = 1; i < steps.size(); ++i) column.push_back(stepRow(ctx, l, lang, steps, i, map));
        }
        column.push_back(tk::Text(l.planNote(), {.style = text.bodySmall, .key = QStringLiteral("plan-note")}));
        // The note belongs to the map's content, so it is added once, and only when a map is there
        // and at least one step leads onto it.
        if (map && std::any_of(steps.begin(), steps.end(), onMap))
            column.push_back(tk::Text(map->ui(QStringLiteral("not_factory")),
                                      {.style = text.bodySmall.merge({.color = look.muted()}),
                                       .key = QStringLiteral("plan-not-factory")}));

        tk::WidgetPtr content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                            .spacing = 8,
                                            .children = std::move(column),
                                            .key = QStringLiteral("scan-plan")});
        // Without a card the content gets just a gap at the top, to sit inside another surface.
        if (a.asCard) return SectionCard({.child = content});
        return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 8}, .child = content});
    }

    void load() {
        rt::Task<KnownExplanations> work = explanationsOf(widget().args.explains);
        // Kept by the callback so it can tell which map it answers for. Holding the shared pointer
        // also keeps that object alive, so no newer map can reuse its address and pass the
        // comparison by mistake.
        const auto explains = widget().args.explains;
        run<KnownExplanations>(std::move(work), [this, explains](KnownExplanations known) {
            // An answer for a map this card no longer shows is dropped.
            if (explains != widget().args.explains) return;
            // From here on known_ has a value, even if the answer is empty, and the rebuild shows
            // the card.
            setState([&] { known_ = std::move(known); });
        });
    }

    tk::WidgetPtr stepRow(tk::BuildContext& ctx, const AppLocalizations& l, const QString& lang,
                          const std::vector<PlanStep>& steps, std::size_t i, const WiringMapView* map) {
        const PlanStep& step = steps[i];
        const PlanLine line = planLine(l, lang, step, map);
        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Keys count from 0 while the visible numbers count from 1: the step shown as "1." has the
        // key "plan-why-0".
        const QString index = QString::number(i);
        std::vector<tk::WidgetPtr> body;
        // The first step stands out by its larger style. A guide text gets the direction of the
        // plan's language; other lines pass none and take the surrounding one.
        body.push_back(tk::Text(line.text, {.style = i == 0 ? text.titleMedium : text.bodyLarge,
                                            .textDirection = line.guide ? std::optional(textDirectionOf(lang)) : std::nullopt,
                                            .key = QStringLiteral("plan-step-") + index + QLatin1Char('-') + step.kind}));
        body.push_back(tk::Text(line.because, {.style = text.bodySmall.merge({.color = look.muted()}),
                                               .key = QStringLiteral("plan-why-") + index}));
        if (map && onMap(step)) {
            // The way onto the map: the step's own code and system, or the
            // shared group's first code and first system.
            WiringOpen open;
            // A group leaves both fields empty when its lists are, so front() is called only after
            // a test.
            if (step.shared) {
                if (!step.shared->codes.isEmpty()) open.code = step.shared->codes.front();
                if (!step.shared->systems.isEmpty()) open.system = step.shared->systems.front();
            } else {
                open.code = step.code.value_or(QString());
                if (step.system) open.system = step.system->id;
            }
            // Passes the plan's variant along, so the wiring screen can open for the same car
            // variant that the plan was made for.
            if (widget().args.variant) open.variant = widget().args.variant->id;
            // No code, no button, even when the system is known. The handler owns a copy of the
            // target and checks that the card is still mounted before it uses the context.
            if (!open.code.isEmpty())
                body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::TextButton({.onPressed = [this, open] {
                                                                       if (mounted()) openWiringScreen(context(), open);
                                                                   },
                                                                   .icon = tk::Icon(merIcon(glyph::map), {.size = 18}),  // map
                                                                   .child = tk::Text(map->ui(QStringLiteral("show"))),
                                                                   .key = QStringLiteral("plan-map-") + index})}));
        }
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 10,
                        .children = {tk::Text(QString::number(i + 1) + QLatin1Char('.'),
                                              {.style = text.bodyLarge.merge({.fontWeight = 700})}),
                                     tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                              .spacing = 2,
                                                              .children = std::move(body)}))}});
    }

    // Has three states: no value while a load is pending, an empty map when nothing was explained,
    // and a filled one otherwise.
    std::optional<KnownExplanations> known_;
};

}  // namespace

// The base class is initialised before args, so the key is read from a before a is moved away.
ScanPlanCard::ScanPlanCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}

std::unique_ptr<tk::StateBase> ScanPlanCard::createState() const { return std::make_unique<ScanPlanCardState>(); }

}  // namespace mer
