/*
 * Builds the block of extra knowledge shown for a standard fault code, and the row of buttons for
 * a code. The code is first reduced to its base form, and that base is the key for the history
 * remarks, repair marks, videos and kept answer; the fix statistics go by the definition id and
 * version instead. Everything is gathered before any part is laid out, and a source with nothing
 * to say mostly adds no part. The parts that need a car are left out when none is selected.
 */
#include "lib/ui/diagnosis/fault_extras.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/fault_links.h"
#include "lib/ui/diagnosis/repair_report_sheet.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/wiring_button.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <QUrl>
#include <tuple>
#include <utility>
#include <vector>

namespace mer {

tk::TextDirection guideDirection(const QString& lang) { return textDirectionOf(lang); }

// The pattern accepts upper case only and exactly four hex digits after the letter, so any folding
// of case or separators has to happen in baseCode(). "P0420" passes, "P042" gives none.
std::optional<QString> standardBaseCode(const QString& code) {
    static const QRegularExpression kStandard(QStringLiteral("^[PCBU][0-9A-F]{4}$"));
    const QString base = baseCode(code);
    if (!kStandard.match(base).hasMatch()) return std::nullopt;
    return base;
}

// An urgency outside the four named ones gets the neutral grey.
tk::Color noDiyTint(const QString& urgency) {
    if (urgency == u"info") return tk::Color(0xFF2B6CB0);
    if (urgency == u"check_soon") return tk::Color(0xFFB7791F);
    if (urgency == u"urgent") return tk::Color(0xFFC2410C);
    if (urgency == u"stop_safely") return tk::Color(0xFFB42318);
    return tk::Color(0xFF5F6272);
}

namespace {

// An information tile: an icon beside its content on a rounded, lightly
// tinted ground (the tint at 12 %, else the text colour at 5 %).
tk::WidgetPtr extrasTile(tk::BuildContext& ctx, char32_t icon, tk::WidgetPtr child, std::optional<tk::Color> tint = std::nullopt,
                         tk::Key key = {}) {
    const auto& scheme = tk::Theme::of(ctx).colorScheme;
    // The ground is the faint form of the colour and the icon takes it in full, so one tint sets
    // both.
    const tk::Color ground = tint ? tint->withOpacity(0.12) : scheme.onSurface.withOpacity(0.05);
    const tk::Color iconColour = tint ? *tint : scheme.primary;
    return tk::Container({.padding = tk::EdgeInsets::all(12),
                          .decoration = tk::BoxDecoration{.color = ground, .borderRadius = tk::BorderRadius::circular(14)},
                          .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                            .spacing = 10,
                                            .children = {tk::Icon(merIcon(icon), {.size = 22, .color = iconColour}),
                                                         tk::Expanded({.child = std::move(child)})}}),
                          .key = std::move(key)});
}

// The English make and model of a car for the video search: of its catalog
// variant, else as the owner typed them; none when unknown.
std::pair<std::optional<QString>, std::optional<QString>> extrasSearchNames(GarageFacade& app, const Vehicle& car) {
    // Trims the name and turns a blank one into none, so the search never receives an empty word.
    const auto some = [](const QString& s) { return s.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(s.trimmed()); };
    // This branch reads the facade's current variant, not `car`, so the caller has to pass the
    // current vehicle for the two to agree. A variant whose model is not in the catalog falls
    // through to the snapshot below; a missing make only drops the make and keeps the model.
    if (const Variant* variant = app.currentVariant()) {
        const CatalogBundle& catalog = app.catalog().bundle();
        if (const CarModel* model = catalog.model(variant->modelId)) {
            const Make* make = catalog.make(model->makeId);
            return {make ? some(make->names.of(u"en")) : std::nullopt, some(model->names.of(u"en"))};
        }
    }
    // The snapshot counts only together with a variant id; otherwise the texts of an unknown
    // variant are tried last.
    if (car.variantId && car.variantSnapshot) return {some(car.variantSnapshot->make.of(u"en")), some(car.variantSnapshot->model.of(u"en"))};
    if (car.unknownVariant) return {some(car.unknownVariant->makeText), some(car.unknownVariant->modelText)};
    return {std::nullopt, std::nullopt};
}

// Gathers the facts first, then stacks the parts in a fixed order: kept answer, history, fix
// statistic, videos or the no-home-repair tile, repair mark and report button.
class FaultExtrasState : public tk::State<FaultExtras> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const Explanation& ex = widget().args.explanation;
        const std::optional<QString> base = standardBaseCode(ex.code);
        // Without a standard base code there is no key to look anything up by, so the whole block
        // takes no room.
        if (!base) return tk::SizedBox::shrink();
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const DiagGuide& guide = app.guide();
        const std::optional<Vehicle> car = app.currentVehicle();

        std::vector<HistoryRemark> remarks;
        std::optional<RepairMark> mark;
        // Remarks and the repair mark come from the records of one car, so both stay empty without
        // one. The formatter handed to the guide holds its own copy of the language.
        if (car) {
            remarks = guide.remarksFor(*base, [lang](qint64 km) { return fmtNumberIn(lang, km); }, lang,
                                       AppScope::of<LogFacade>(ctx).lastServices(car->id),
                                       AppScope::of<LogFacade>(ctx).ownerLog().odometerKm(car->id));
            // There is no break, so with several marks for the same code the last in the list is
            // the one shown. The comparison is with the base code, not with the code as the
            // explanation spells it.
            for (const RepairMark& m : app.scans().repairs(car->id))
                if (m.code == *base) mark = m;
        }
        // Empty when there is no statistic for this very version of the definition. The current
        // model is passed along so that the result can be narrowed to it; `fromModel` later picks
        // the wording that says so.
        std::optional<FixTop> top;
        if (const FixStat* stat = guide.statFor(ex.definitionId, ex.definitionVersion)) top = stat->top(app.currentModelId());
        const std::vector<FaultVideo> videos = guide.videosFor(*base, lang);
        const bool diy = guide.allowsDiyVideo(*base, ex.urgency);

        // Added without a check, since the card itself shrinks to nothing when there is no answer.
        std::vector<tk::WidgetPtr> parts{KeptAnswerCard({.answer = app.keptAnswer(*base)})};

        if (!remarks.empty()) {
            std::vector<tk::WidgetPtr> lines{tk::Text(l.extraHistoryTitle(), {.style = theme.textTheme.titleSmall})};
            for (const HistoryRemark& r : remarks)
                lines.push_back(tk::Text(r.text, {.key = QStringLiteral("history-") + r.category + u'-' + r.status}));
            parts.push_back(extrasTile(ctx, glyph::history,  // history
                                       tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                   .spacing = 4,
                                                   .children = std::move(lines)})));
        }

        if (top) {
            // The cause is an index into the causes of this explanation. An index out of range,
            // negative included, reads as "other": with three causes, 2 names the third and 3
            // falls back.
            const QString cause = top->cause >= 0 && top->cause < ex.causes.size() ? ex.causes[top->cause] : l.extraFixOther();
            const QString line = top->fromModel ? l.extraFixStatModel(top->percent, top->reports, cause)
                                                : l.extraFixStat(top->percent, top->reports, cause);
            parts.push_back(extrasTile(ctx, glyph::bar_chart, tk::Text(line, {.key = "fix-stat"})));  // bar_chart
        }

        // Listed videos are shown even when home repair is not allowed; `diy` governs only the
        // search button. The tile in the else branch appears only if there are neither videos nor
        // permission.
        if (!videos.empty() || diy) {
            std::vector<tk::WidgetPtr> area{tk::Text(l.videoTitle(), {.style = theme.textTheme.titleSmall})};
            for (const FaultVideo& v : videos) {
                const QUrl url(v.url);
                area.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::play_circle), {.color = theme.colorScheme.primary}),  // play_circle
                                             .title = tk::Text(v.title),
                                             .trailing = tk::Icon(merIcon(glyph::open_in_new), {.size = 18}),  // open_in_new
                                             .onTap = [this, ref = ctx.ref(), url] {
                                                 // The tap comes long after the build, so the
                                                 // reference to the context is tested before it is
                                                 // used.
                                                 if (ref) run(openLink(*ref, url));
                                             },
                                             .contentPadding = tk::EdgeInsets::all(0),
                                             .key = QStringLiteral("video-") + v.url}));
            }
            if (diy) {
                // Both stay none without a car, and the search then goes by code and language
                // alone.
                std::optional<QString> make, model;
                if (car) std::tie(make, model) = extrasSearchNames(app, *car);
                const QUrl search = videoSearchUri(*base, lang, make, model);
                area.push_back(tk::OutlinedButton({.onPressed = [this, ref = ctx.ref(), search] {
                                                       if (ref) run(openLink(*ref, search));
                                                   },
                                                   .icon = tk::Icon(merIcon(glyph::search)),  // search
                                                   .child = tk::Text(l.videoSearch()),
                                                   .key = "video-search"}));
            }
            area.push_back(tk::Text(l.videoNote(), {.style = theme.textTheme.bodySmall}));
            parts.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                        .mainAxisSize = tk::MainAxisSize::min,
                                        .spacing = 6,
                                        .children = std::move(area),
                                        .key = "video-area"}));
        } else {
            parts.push_back(extrasTile(ctx, glyph::block, tk::Text(l.videoNoDiy()), noDiyTint(ex.urgency), "video-no-diy"));  // block
        }

        // A simulated explanation must not lead to a repair report, so it gets neither the mark
        // nor the button. A code already marked as repaired keeps the button below its date, so a
        // further report stays possible.
        if (car && !ex.simulated) {
            if (mark)
                parts.push_back(tk::Row({.spacing = 8,
                                         .children = {tk::Icon(merIcon(glyph::check_circle), {.size = 20, .color = tk::Color(0xFF2F855A)}),  // check_circle
                                                      tk::Expanded({.child = tk::Text(l.fixedDone(fmtDate(ctx, mark->at)))})},
                                         .key = "fixed-done"}));
            // `ex` is a reference into the widget's arguments; the tap handler needs a copy that
            // does not depend on how long those live.
            const Explanation explanation = ex;
            parts.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                       .child = tk::TextButton({.onPressed = [this, ref = ctx.ref(), explanation] {
                                                                    run(showRepairReportSheet(ref, explanation));
                                                                },
                                                                .icon = tk::Icon(merIcon(glyph::build)),  // build
                                                                .child = tk::Text(l.fixedAsk()),
                                                                .key = "fixed-ask"})}));
        }

        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 10,
                           .children = std::move(parts),
                           .key = "fault-extras"});
    }
};

}  // namespace

std::unique_ptr<tk::StateBase> FaultExtras::createState() const { return std::make_unique<FaultExtrasState>(); }

tk::WidgetPtr KeptAnswerCard::build(tk::BuildContext& context) const {
    // Two levels can be missing: the record itself, or the answer text within it. Both checks must
    // precede the dereferences below.
    if (!args.answer || !args.answer->answer) return tk::SizedBox::shrink();
    const KeptAnswer& a = *args.answer;
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    // The assistant label stays in either case; approval only puts its own label in front of it.
    const QString label = a.approved ? l.aiApproved() + QStringLiteral(" · ") + l.aiLabel() : l.aiLabel();
    return tk::Container(
        {.padding = tk::EdgeInsets::all(12),
         .decoration = tk::BoxDecoration{.color = theme.colorScheme.onSurface.withOpacity(0.05), .borderRadius = tk::BorderRadius::circular(14)},
         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 6,
                              .children = {tk::Row({.spacing = 8,
                                                    .children = {tk::Icon(merIcon(glyph::smart_toy), {.size = 20, .color = theme.colorScheme.primary}),  // smart_toy
                                                                 tk::Expanded({.child = tk::Text(l.keptTitle(), {.style = theme.textTheme.titleSmall})})}}),
                                           tk::Text(*a.answer),
                                           tk::Text(label, {.style = theme.textTheme.bodySmall})}}),
         .key = QStringLiteral("kept-") + QString::number(a.id)});
}

// The circuit and wiring buttons are added in every case. The workshop button needs `askWorkshop`,
// and even then it takes no room if the user has no linked workshop, which AskShopButton checks
// itself.
tk::WidgetPtr CodeActions::build(tk::BuildContext&) const {
    std::vector<tk::WidgetPtr> buttons;
    buttons.push_back(CircuitButton(args.code));
    buttons.push_back(WiringButton({.code = args.code, .other = args.otherCar, .variant = args.variant, .key = {}}));
    if (args.askWorkshop) buttons.push_back(AskShopButton({.codes = {args.code}}));
    return tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(buttons), .key = QStringLiteral("code-actions-") + args.code});
}

}  // namespace mer
