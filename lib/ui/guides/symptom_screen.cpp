/*
 * Builds the symptom guide in two levels of state: the screen remembers which area is chosen, and
 * each card remembers whether it is unfolded. A tap on an area chip stores its key and rebuilds
 * the list with that area's cards; a tap on a card rebuilds that card alone with its details. What
 * the AI buttons need is read from the diagnosis facade during build, so they are there or absent
 * according to the access and vehicle seen at that moment. Button handlers run later than build,
 * so they hold a context reference and test it before they navigate.
 */
#include "lib/ui/guides/symptom_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/centers/nearest_cards.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/guides/guide_bits.h"
#include "lib/ui/guides/guide_walk_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

namespace mer {
namespace guides_symptom_detail {

// The page's state is one optional area key. Everything else is derived again on each build from
// the held guide, the language and the facade, so nothing here has to be kept in step by hand.
class SymptomState : public tk::State<SymptomScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const DiagGuide& guide = heldGuide(ctx);
        tk::WidgetPtr body;
        // A guide without symptoms replaces the whole list: no intro, no chips and no AI button,
        // just the empty notice.
        if (guide.symptoms.empty()) {
            body = std::make_shared<GuideEmpty>();
        } else {
            std::vector<tk::WidgetPtr> rows;
            rows.push_back(tk::Text(l.symIntro(), {.style = theme.textTheme.bodyMedium, .key = "sym-intro"}));
            std::vector<tk::WidgetPtr> chips;
            for (const SymptomArea& area : guide.areas) {
                // Copied out of the loop because the tap handler outlives this build and must not
                // refer to the loop's area.
                const QString key = area.key;
                chips.push_back(tk::ChoiceChip({.label = symptomAreaName(area, lang),
                                                .avatar = tk::Icon(guideGlyph(area.icon), {.size = 18}),
                                                .selected = area_ && *area_ == key,
                                                .onSelected = [this, key](bool) { setState([&] { area_ = key; }); },
                                                .showCheckmark = false,
                                                .key = QStringLiteral("sym-area-") + key}));
            }
            rows.push_back(tk::Padding({.padding = tk::Insets{.top = 10, .bottom = 6},
                                        .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}));
            // Before the first tap no chip is selected and the list shows neither cards nor the
            // draft note. Once an area is chosen the note follows its cards, even if the area
            // yields none.
            if (area_) {
                for (const Symptom& s : symptomsOfArea(guide.symptoms, *area_)) rows.push_back(std::make_shared<SymptomCard>(s));
                rows.push_back(std::make_shared<GuideDraftNote>());
            }
            // Asking needs AI to be available and a current vehicle. This is a different test from
            // the walk button in a card, which looks at granted, so the two buttons can appear
            // independently of each other.
            if (app.aiAccess().available && app.currentVehicle()) {
                const tk::ContextRef ref = ctx.ref();
                rows.push_back(tk::Padding({.padding = tk::Insets{.top = 12},
                                            .child = tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                .child = tk::OutlinedButton({.onPressed =
                                                                                                 [ref] {
                                                                                                     // The press does nothing if the page's context has
                                                                                                     // gone by then.
                                                                                                     if (ref) openRoute(*ref, AiAskPage{});
                                                                                                 },
                                                                                             .icon = tk::Icon(merIcon(glyph::shopping_bag)),
                                                                                             .child = tk::Text(l.symAskAi()),
                                                                                             .key = "sym-ask-ai"})})}));
            }
            body = tk::ListView({.padding = tk::Insets{.left = 16, .top = 4, .right = 16, .bottom = 28}, .children = std::move(rows), .key = "sym-list"});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.hubSymptoms())}), .body = body});
    }

private:
    // Key of the chosen area, empty until the first tap. A tap on the selected chip stores the
    // same key again, so a choice can be changed but not undone.
    std::optional<QString> area_;
};

// Title above a block inside an unfolded card: the theme's small title at weight 600, with 10 of
// space above to set it off from the block before.
tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text) {
    const auto& theme = tk::Theme::of(ctx);
    return tk::Padding({.padding = tk::Insets{.top = 10}, .child = tk::Text(text, {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600})})});
}

// Each card has its own state, so several can be open at once and opening one does not fold
// another.
class SymptomCardState : public tk::State<SymptomCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        // Direction of the guide's own texts, taken from the language they are fetched in. It is
        // handed on to the title, the causes and the steps so that all of them run the same way.
        const tk::TextDirection dir = textDirectionOf(lang);
        const Symptom& s = widget().symptom;
        std::vector<tk::WidgetPtr> col{tk::Row(
            {.spacing = 8,
             .children = {tk::Expanded(tk::Text(s.title(lang), {.style = theme.textTheme.titleMedium, .textDirection = dir, .key = "sym-title"})),
                          tk::Icon(merIcon(expanded_ ? glyph::expand_less : glyph::expand_more))}})};
        // A folded card consists of its title row alone. The details, including the kept answer
        // lookup and the nearest centres, are built when the card is open, so a long list of
        // folded cards does none of that work.
        if (expanded_) {
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = UrgencyChip({.urgency = s.urgency})}));
            col.push_back(heading(ctx, l.explCauses()));
            for (const QString& cause : s.likely(lang))
                col.push_back(tk::Row({.spacing = 8,
                                       .children = {tk::Icon(merIconFill(glyph::fiber_manual_record), {.size = 6}),
                                                    tk::Expanded(tk::Text(cause, {.textDirection = dir}))}}));
            col.push_back(heading(ctx, l.explSteps()));
            col.push_back(NumberedSteps({.steps = s.steps(lang), .direction = dir}));
            col.push_back(tk::Text(l.explStepsNote(), {.style = theme.textTheme.bodySmall}));
            // Unframed because it already sits inside this card's own frame.
            col.push_back(LikelyFaultsCard({.symptoms = {s.id}, .framed = false}));
            // Looked up by the symptom's id alone; the first two arguments are deliberately empty.
            col.push_back(KeptAnswerCard({.answer = app.keptAnswer(std::nullopt, std::nullopt, s.id)}));
            if (app.aiAccess().granted && app.currentVehicle()) {
                const tk::ContextRef ref = ctx.ref();
                // A copy, because s refers into the widget and the handler may run after that
                // widget has been replaced.
                const Symptom symptom = s;
                col.push_back(tk::Align(
                    {.alignment = tk::Alignment::centerStart(),
                     .child = tk::FilledButton::tonal({.onPressed =
                                                           [ref, symptom] {
                                                               runWhileMounted(ref, [ref, symptom]() -> rt::Task<void> {
                                                                   // Tested again here, since the reference is
                                                                   // dereferenced in the next statement and may have
                                                                   // become empty since the press.
                                                                   if (!ref) co_return;
                                                                   auto page = tk::Navigator::push(
                                                                       *ref, tk::pageRoute(std::make_shared<GuideWalkScreen>(symptom), QStringLiteral("GuideWalkScreen")));
                                                                   // Waiting on the pushed page keeps this task going
                                                                   // past the push itself.
                                                                   co_await std::move(page);
                                                               });
                                                           },
                                                       .icon = tk::Icon(merIcon(glyph::quiz)),
                                                       .child = tk::Text(l.walkStart()),
                                                       .key = QStringLiteral("walk-") + s.id})}));
            }
            col.push_back(NearestForService({.services = s.services}));
        }
        // The tap target is the whole card, open or folded, so a tap on the details outside a
        // control of their own folds it again.
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(col)}),
                            .onTap = [this] { setState([&] { expanded_ = !expanded_; }); },
                            .key = QStringLiteral("sym-") + s.id});
    }

private:
    // Starts folded and lives as long as the card's state.
    bool expanded_ = false;
};

}  // namespace guides_symptom_detail

using namespace guides_symptom_detail;

std::unique_ptr<tk::StateBase> SymptomScreen::createState() const { return std::make_unique<SymptomState>(); }
std::unique_ptr<tk::StateBase> SymptomCard::createState() const { return std::make_unique<SymptomCardState>(); }

}  // namespace mer
