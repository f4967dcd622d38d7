/*
 * Shows the dashboard lights of the held guide as a grid that can be narrowed by colour, and opens
 * a bottom sheet with the details of one light. A photo panel above the grid offers a second way
 * in: it sends a picture, matches the reading against the same guide and lists the hits as chips.
 * Tiles and chips both end in openLightSheet, so the details look the same whichever way a light
 * was found. The grid's filter and the panel's progress are kept in separate state objects and do
 * not affect each other.
 */
#include "lib/ui/guides/lights_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/guide_actions.h"
#include "lib/ui/assistant/smart_error_text.h"
#include "lib/ui/centers/nearest_cards.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/guides/guide_bits.h"
#include "lib/ui/guides/lamp_photo.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/style.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

#include <exception>

namespace mer {
namespace guides_lights_detail {

// Takes the disc's diameter and the icon's size separately: 52 and 28 in the grid, 48 and 26 in
// the sheet. It gets no build context, so its colours depend on the light alone and not on the
// theme.
tk::WidgetPtr lightDisc(const DashLight& light, double disc, double glyph) {
    return tk::Container({.decoration = tk::BoxDecoration{.color = tk::Color(kLightDisc), .shape = tk::BoxShape::circle},
                          .width = disc,
                          .height = disc,
                          .alignment = tk::Alignment::center(),
                          .child = tk::Icon(guideGlyph(light.icon), {.size = glyph, .color = lightColor(light.color)})});
}

// Heading for a section of the sheet; the larger gap above (14 against 4 below) ties it to the
// text that follows.
tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text) {
    const auto& theme = tk::Theme::of(ctx);
    return tk::Padding({.padding = tk::Insets{.top = 14, .bottom = 4},
                        .child = tk::Text(text, {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600})})});
}

// One light in the grid, with its width decided by the caller. The name is cut after two lines on
// screen, while the semantics label carries it whole for screen readers.
tk::WidgetPtr lightTile(tk::BuildContext& ctx, const DashLight& light, const QString& lang, double width) {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const MerStyle style = MerStyle::of(ctx);
    // The tap comes after build has returned, so the handler keeps this reference and a copy of
    // the light instead of ctx and the parameter, and tests the reference before using it.
    const tk::ContextRef ref = ctx.ref();
    return tk::SizedBox(
        {.width = width,
         .child = tk::GestureDetector(
             {.onTap = [ref, light] {
                  if (ref) openLightSheet(*ref, light);
              },
              .child = tk::Semantics(
                  {.label = light.name(lang),
                   .button = true,
                   .child = tk::ShapedBox({.shape = style.box(18, tk::BorderSide{look.hair(), 1}),
                                           .color = look.tile(),
                                           .padding = tk::EdgeInsets::symmetric(6, 10),
                                           .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 6,
                                                                .children = {lightDisc(light, 52, 28),
                                                                             tk::Text(light.name(lang), {.style = theme.textTheme.bodySmall,
                                                                                                         .textAlign = tk::TextAlign::center,
                                                                                                         .maxLines = 2,
                                                                                                         .overflow = tk::TextOverflow::ellipsis,
                                                                                                         .textDirection = textDirectionOf(lang)})}})})}),
              .key = QStringLiteral("light-") + light.id})});
}

// Owns only the colour filter. The lights are read from the guide on each build, so nothing here
// has to be kept in step with it.
class LightsState : public tk::State<LightsScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const DiagGuide& guide = heldGuide(ctx);
        tk::WidgetPtr body;
        // With no lights to show, the filters, the photo panel and the notes are left out too.
        if (guide.lights.empty()) {
            body = std::make_shared<GuideEmpty>();
        } else {
            std::vector<tk::WidgetPtr> rows;
            rows.push_back(tk::Text(l.lightsIntro(), {.style = theme.textTheme.bodyMedium, .key = "lights-intro"}));
            // Both conditions are needed: the assistant must be available and a vehicle must be
            // chosen. The grid below does not depend on either.
            if (app.aiAccess().available && app.currentVehicle()) rows.push_back(std::make_shared<LampPhotoPanel>());
            rows.push_back(tk::Padding({.padding = tk::Insets{.top = 10, .bottom = 10}, .child = filters(ctx)}));
            // Filtered copies in the guide's own order. If no light has the chosen colour the grid
            // is empty, but the chips stay above it so the filter can be changed.
            std::vector<DashLight> shown;
            for (const DashLight& light : guide.lights)
                if (lightFits(light.color, filter_)) shown.push_back(light);
            // The tile width follows from the space the list really gives, which is known only at
            // layout. The builder runs then, so it owns its copies of the lights and the language.
            rows.push_back(tk::LayoutBuilder([shown, lang](tk::BuildContext& c, const tk::BoxConstraints& box) -> tk::WidgetPtr {
                const double width = box.maxWidth;
                std::vector<tk::WidgetPtr> tiles;
                for (const DashLight& light : shown) tiles.push_back(lightTile(c, light, lang, lightTileWidth(width)));
                return tk::Wrap({.spacing = 10, .runSpacing = 10, .children = std::move(tiles), .key = "lights-grid"});
            }));
            rows.push_back(tk::Padding({.padding = tk::Insets{.top = 14},
                                        .child = tk::Text(l.lightsNote(), {.style = theme.textTheme.bodySmall, .key = "lights-note"})}));
            rows.push_back(std::make_shared<GuideDraftNote>());
            body = tk::ListView({.padding = tk::Insets{.left = 16, .top = 4, .right = 16, .bottom = 28}, .children = std::move(rows), .key = "lights-list"});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.hubLights())}), .body = body});
    }

private:
    tk::WidgetPtr filters(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // The first string of each pair is a key, not a text: it is compared with the light's
        // colour, picks the dot's colour and forms the widget key, so it must match the guide's
        // spelling. Only the second is translated.
        const std::vector<std::pair<QString, QString>> chips{
            {QStringLiteral("red"), l.lightRed()}, {QStringLiteral("amber"), l.lightAmber()}, {QStringLiteral("green"), l.lightGreen()}};
        std::vector<tk::WidgetPtr> row;
        for (const auto& chip : chips) {
            const QString color = chip.first;
            const QString label = chip.second;
            // The filter is tested for a value before it is dereferenced; with none set, no chip
            // is selected.
            const bool selected = filter_ && *filter_ == color;
            row.push_back(tk::ChoiceChip({.label = label,
                                          .avatar = tk::Icon(merIconFill(glyph::fiber_manual_record), {.size = 14, .color = lightColor(color)}),
                                          .selected = selected,
                                          .onSelected =
                                              [this, color](bool) {
                                                  // The chosen chip pressed again clears the filter.
                                                  setState([&] {
                                                      // The chip's own bool is ignored and the stored
                                                      // filter decides. An empty optional equals no
                                                      // string, so from no filter "red" sets red, "amber"
                                                      // then replaces it, and "amber" once more leaves
                                                      // none.
                                                      if (filter_ == color) filter_.reset();
                                                      else filter_ = color;
                                                  });
                                              },
                                          .key = QStringLiteral("light-filter-") + color}));
        }
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(row), .key = "light-filters"});
    }

    // One of the colour keys from filters(), or empty when no colour is chosen.
    std::optional<QString> filter_;
};

// Goes from a single button to the note and picture buttons, then to progress and a result or
// problem. Progress, problem and result are separate members drawn one below the other, so take()
// has to clear the old ones when a new photo is sent.
class LampPanelState : public tk::State<LampPhotoPanel> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const AiAccess& access = app.aiAccess();
        std::vector<tk::WidgetPtr> col;
        // The first press sends nothing; it only reveals the note, which names the provider or
        // says it is unknown, together with the buttons that do pick a photo. Nothing in this
        // class sets opened_ back.
        if (!opened_) {
            col.push_back(tk::FilledButton::tonal({.onPressed = [this] { setState([&] { opened_ = true; }); },
                                                   .icon = tk::Icon(merIcon(glyph::photo_camera)),
                                                   .child = tk::Text(l.lampPhoto()),
                                                   .key = "lamp-open"}));
        } else {
            col.push_back(tk::Text(l.lampPhotoNote(access.provider.value_or(l.aiProviderUnknown())),
                                   {.style = theme.textTheme.bodySmall, .key = "lamp-note"}));
            // With a limit of 5, the buttons show while 4 are used and give way to the limit text
            // at 5. A reading already received stays visible below either.
            if (access.used < access.limit) {
                // While a photo is being read both buttons get an empty callback, so a press
                // cannot start a second reading beside the first.
                col.push_back(tk::Wrap(
                    {.spacing = 8,
                     .runSpacing = 8,
                     .children = {tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(take(tk::PictureSource::camera)); },
                                                    .icon = tk::Icon(merIcon(glyph::photo_camera)),
                                                    .child = tk::Text(l.lampPhotoAgree()),
                                                    .key = "lamp-camera"}),
                                  tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(take(tk::PictureSource::gallery)); },
                                                  .child = tk::Text(l.lampPhotoPick()),
                                                  .key = "lamp-gallery"})}}));
            } else {
                col.push_back(tk::Text(l.aiLimit(), {.key = "lamp-limit"}));
            }
        }
        if (busy_) col.push_back(tk::LinearProgressIndicator({.strokeWidth = 2, .key = "lamp-busy"}));
        if (error_) col.push_back(tk::Text(*error_, {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "lamp-problem"}));
        if (reading_) {
            // Matching is done on each build, so only the raw reading is stored and the names come
            // from the guide and the language in force now.
            const std::vector<DashLight> found = lampMatches(heldGuide(ctx).lights, reading_->lights);
            // A reading that arrived but fits no light of the guide is told apart from a failure:
            // it gets its own text, and error_ stays empty.
            if (found.empty()) {
                col.push_back(tk::Text(l.lampNone(), {.key = "lamp-none"}));
            } else {
                col.push_back(tk::Text(l.lampFound(), {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600}), .key = "lamp-found"}));
                // The doubt is shown in addition to the matches, not instead of them.
                if (!reading_->sure) col.push_back(tk::Text(l.lampUnsure(), {.style = theme.textTheme.bodySmall, .key = "lamp-unsure"}));
                std::vector<tk::WidgetPtr> chips;
                // Kept for the chips' handlers, which run after this build is over.
                const tk::ContextRef ref = ctx.ref();
                for (const DashLight& light : found)
                    chips.push_back(tk::ChoiceChip({.label = light.name(lang),
                                                    .avatar = tk::Icon(guideGlyph(light.icon), {.size = 18, .color = lightColor(light.color)}),
                                                    .selected = false,
                                                    .onSelected =
                                                        [ref, light](bool) {
                                                            // The chips serve as buttons: selected is fixed at
                                                            // false and the value passed in is unused, so a chip
                                                            // looks the same after its sheet was opened.
                                                            if (ref) openLightSheet(*ref, light);
                                                        },
                                                    .showCheckmark = false,
                                                    .key = QStringLiteral("lamp-found-") + light.id}));
                col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
            }
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 10,
                                                 .children = std::move(col)}),
                            .key = "lamp-photo"});
    }

private:
    // Picks the photo, prepares it (size, quality, no metadata) and sends it.
    rt::Task<void> take(tk::PictureSource source) {
        // The local shared pointer keeps the chooser alive while the coroutine is suspended in the
        // picker. On a platform without one the method ends here and the panel does not change.
        std::shared_ptr<tk::PictureChooser> chooser = tk::PlatformScope::of(context()).pictures;
        if (!chooser) co_return;
        std::optional<QByteArray> photo;
        std::optional<tk::PickProblem> problem;
        try {
            // Size and quality are handed to the chooser, and the bytes it returns are sent as
            // they are; no further scaling or encoding happens in this method.
            auto choose = chooser->choose(source, kLampPhotoSide, kLampPhotoQuality);
            const std::optional<tk::ChosenPicture> picture = co_await std::move(choose);
            // A reported problem wins over picture data. An empty result sets neither variable,
            // which is how a picker closed without a choice comes through.
            if (picture && picture->problem) problem = picture->problem;
            else if (picture) photo = picture->jpeg;
        } catch (const std::exception&) {
            photo.reset();  // a picker that fails leaves the panel as it was
        }
        if (problem) {
            // Only the error text changes here, so an earlier reading stays on the panel beside
            // the problem.
            setState([&] { error_ = photoProblemText(L10nX::l(context()), *problem); });
            co_return;
        }
        // Reached with no photo after an empty result or a failed picker; returning before the
        // state is touched keeps any earlier result and error.
        if (!photo) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        // Set only once there is a photo to send, so the progress bar stands for the reading and
        // not for the time in the picker. The old result goes at the same moment and cannot be
        // taken for that of the new photo.
        setState([&] {
            busy_ = true;
            error_.reset();
            reading_.reset();
        });
        try {
            LampReading reading = co_await sendLampPhoto(*app, *photo);
            // The matching lights are worked out by build, which this setState triggers.
            setState([&] { reading_ = std::move(reading); });
        } catch (const ApiException& e) {
            // The two expected kinds of failure become a text on the panel, and control goes on to
            // the last line, which ends the busy state.
            setState([&] { error_ = smartErrorText(context(), e); });
        } catch (const NetworkException& e) {
            setState([&] { error_ = smartErrorText(context(), e); });
        } catch (...) {
            // Any other exception passes on to the caller, so the flag must be cleared before the
            // rethrow; else both picture buttons would stay disabled.
            setState([&] { busy_ = false; });
            throw;
        }
        setState([&] { busy_ = false; });
    }

    bool opened_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    // Empty until a photo has been read, which build keeps apart from a reading without matches.
    std::optional<LampReading> reading_;
};

}  // namespace guides_lights_detail

using namespace guides_lights_detail;

std::unique_ptr<tk::StateBase> LightsScreen::createState() const { return std::make_unique<LightsState>(); }
// The panel has a state of its own, so opening it or reading a photo does not go through
// LightsState.
std::unique_ptr<tk::StateBase> LampPhotoPanel::createState() const { return std::make_unique<LampPanelState>(); }

// Puts what the guide says about the light between what the app adds for it: likely faults and a
// kept answer, both looked up by the light's id, and centres for its services.
tk::WidgetPtr LightSheet::build(tk::BuildContext& ctx) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    // Given to the name, meaning and action one by one, because these texts come from the guide in
    // the app language; the column itself has no direction set here.
    const tk::TextDirection dir = textDirectionOf(lang);
    std::vector<tk::WidgetPtr> col{
        tk::Row({.spacing = 12,
                 .children = {lightDisc(light, 48, 26),
                              tk::Expanded(tk::Text(light.name(lang), {.style = theme.textTheme.titleLarge, .textDirection = dir, .key = "light-name"}))}}),
        tk::Align({.alignment = tk::Alignment::centerStart(), .child = UrgencyChip({.urgency = light.urgency})}),
        LikelyFaultsCard({.lamps = {light.id}, .framed = false}),
        heading(ctx, l.explMeaning()),
        tk::Text(light.meaning(lang), {.textDirection = dir, .key = "light-meaning"}),
        heading(ctx, l.lightAction()),
        tk::Text(light.action(lang), {.textDirection = dir, .key = "light-action"}),
        KeptAnswerCard({.answer = app.keptAnswer(std::nullopt, light.id)}),
        NearestForService({.services = light.services}),
        std::make_shared<GuideDraftNote>(),
    };
    // A long meaning or action can exceed the sheet, so the column takes only the height it needs
    // and scrolls inside it.
    return tk::SingleChildScrollView({.padding = tk::Insets{.left = 20, .right = 20, .bottom = 20},
                                      .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                           .mainAxisSize = tk::MainAxisSize::min,
                                                           .spacing = 8,
                                                           .children = std::move(col)})});
}

// Shared by the grid and the photo panel. The task holds copies of the reference and the light, as
// the caller's own may be gone before the sheet closes.
void openLightSheet(tk::BuildContext& context, const DashLight& light) {
    const tk::ContextRef ref = context.ref();
    runWhileMounted(ref, [ref, light]() -> rt::Task<void> {
        if (!ref) co_return;
        // The builder has its own copy of the light too, so each build of the sheet can make the
        // widget anew.
        auto sheet = tk::showModalBottomSheet(
            *ref, [light](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<LightSheet>(light); },
            {.showDragHandle = true, .isScrollControlled = true, .name = "light-sheet"});
        // The wait keeps the task running for as long as the sheet is open; its result is not
        // used.
        co_await std::move(sheet);
    });
}

}  // namespace mer
