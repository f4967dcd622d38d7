/*
 * Edits one theme recipe held in the page's state. The colour, shape, pattern and motion controls
 * each hand a changed copy of the recipe to one setter, and the rebuild draws the two sample
 * panels, the small previews and the selection marks from it. The name is kept apart, in the text
 * controller, and joins the recipe only when a preview is made or the theme is saved. Saving and
 * deleting run as tasks on the settings facade, share one busy flag, and close the page from their
 * callbacks.
 */
#include "lib/ui/looks/theme_maker.h"

#include "lib/controller/facades/settings_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/look/look.h"
#include "lib/core/looks/own_themes.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/looks/maker_parts.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"

#include <QRandomGenerator>
#include <array>

namespace mer {
namespace {

// These words go into the recipe as they stand and are compared with it to mark the selection. A
// word added here also needs a branch in shapeLabel, or its item is labelled as soft.
constexpr std::array<const char*, 5> kShapes = {"soft", "round", "sharp", "cut", "leaf"};
// Shown in this order and drawn from at random by surprise(). The last word, "none", is also what
// the shape previews use to leave the pattern out.
constexpr std::array<const char*, 8> kPatterns = {"trace", "waves", "reeds", "dunes", "bricks", "stars", "weave", "none"};
constexpr std::array<const char*, 3> kMotions = {"standard", "calm", "lively"};

// The start for a page opened without a recipe and the base for surprise(). The accent equals the
// first entry of kMakerSwatches, so a new page opens with that swatch selected. The name is empty,
// which makes save() put in the default name unless one is typed.
ThemeRecipe defaultRecipe() {
    ThemeRecipe r;
    r.name = QString();
    r.accent = 0xFFC7C2FF;
    r.lightGround = QStringLiteral("white");
    r.darkGround = QStringLiteral("black");
    r.shape = QStringLiteral("soft");
    r.pattern = QStringLiteral("trace");
    r.motion = QStringLiteral("standard");
    return r;
}

// Soft has no test of its own: it is the answer for "soft" and for a word not listed here, so a
// label is always returned. patternLabel and motionLabel fall back in the same way, to trace and
// standard.
QString shapeLabel(const AppLocalizations& l, const QString& w) {
    if (w == u"round") return l.themeShapeRound();
    if (w == u"sharp") return l.themeShapeSharp();
    if (w == u"cut") return l.themeShapeCut();
    if (w == u"leaf") return l.themeShapeLeaf();
    return l.themeShapeSoft();
}

QString patternLabel(const AppLocalizations& l, const QString& w) {
    if (w == u"waves") return l.themePatWaves();
    if (w == u"reeds") return l.themePatReeds();
    if (w == u"dunes") return l.themePatDunes();
    if (w == u"bricks") return l.themePatBricks();
    if (w == u"stars") return l.themePatStars();
    if (w == u"weave") return l.themePatWeave();
    if (w == u"none") return l.themePatNone();
    return l.themePatTrace();
}

QString motionLabel(const AppLocalizations& l, const QString& w) {
    if (w == u"calm") return l.themeMotionCalm();
    if (w == u"lively") return l.themeMotionLively();
    return l.themeMotionStandard();
}

// The body style of the current car's catalog model; none without one.
std::optional<QString> currentBodyStyle(SettingsFacade& app) {
    const Variant* variant = app.currentVariant();
    if (!variant) return std::nullopt;
    // The variant knows its model only by id, so a model that the bundle does not hold gives none,
    // just like a missing variant.
    const CarModel* model = app.catalog().bundle().model(variant->modelId);
    return model ? model->bodyStyle : std::nullopt;
}

// A tappable small preview of a style choice in a frame that is ringed in the
// theme's primary colour when selected, with its label under it.
tk::WidgetPtr choiceItem(const ThemeDef& preview, const QString& label, bool selected, tk::Color primary,
                         std::function<void()> onTap, const QString& key) {
    // The label is given on the outer node and the semantics below are excluded, so a screen
    // reader does not meet the same text twice. The width of 92 is the preview's 84 plus 2 of
    // padding and 2 of border on each side. An unselected item has a transparent border of the
    // same thickness, so selecting it does not shift the layout.
    return tk::Semantics(
        {.label = label,
         .button = true,
         .selected = selected,
         .excludeSemantics = true,
         .child = tk::GestureDetector(
             {.onTap = std::move(onTap),
              .child = tk::SizedBox({.width = 92,
                                     .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                          .spacing = 4,
                                                          .children = {
                                                              tk::Container({.padding = tk::EdgeInsets::all(2),
                                                                             .decoration = tk::BoxDecoration{
                                                                                 .border = tk::BorderSide{selected ? primary : tk::colors::transparent, 2},
                                                                                 .borderRadius = tk::BorderRadius::circular(16)},
                                                                             .child = StylePreview({.theme = preview})}),
                                                              tk::Text(label, {.textAlign = tk::TextAlign::center,
                                                                               .maxLines = 1,
                                                                               .overflow = tk::TextOverflow::ellipsis}),
                                                          }})})}),
         .key = key});
}

// The sample panels, swatches and sliders keep no values of their own; they are built anew from
// this state. A change that does not go through setState is therefore not seen until some later
// rebuild.
class MakerState : public tk::State<ThemeMakerScreen> {
public:
    void initState() override {
        // Only the recipe is read here; the edit id is not looked up. Whoever passes an id must
        // pass that theme's recipe too, since otherwise the page starts from the default and a
        // save under the id would store that instead.
        r_ = widget().args.recipe ? *widget().args.recipe : defaultRecipe();
        // From here on the controller owns the name. Typing does not write to r_.name; it only
        // asks for a rebuild, and build() and save() read the text from the controller.
        name_ = std::make_shared<tk::TextEditingController>(r_.name);
        // The photo's colour is fetched after the first frame, so the page appears without waiting
        // for it. Without a facade in scope the fetch is skipped and the page simply has no photo
        // chip.
        addPostFrameCallback([this] {
            SettingsFacade* app = AppScope::maybeRead<SettingsFacade>(context());
            if (!app) return;
            run<std::optional<quint32>>(carPhotoColor(*app), [this](std::optional<quint32> colour) {
                // None means no car, no photo or an unreadable one. Nothing changes then, so no
                // rebuild is asked for.
                if (colour) setState([&] { photoColor_ = colour; });
            });
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        // The id, not the recipe, decides the mode: a page given only a recipe, as from a
        // suggestion, still makes a new theme.
        const bool editing = widget().args.editId.has_value();
        // The name is trimmed as in save(), so the panels show it without outer spaces. An empty
        // name stays empty here, as the default name is put in only on saving.
        const ThemeDef preview = r_.copyWith({.name = name_->text().trimmed()}).toTheme(QStringLiteral("preview"));
        const std::optional<QString> body = currentBodyStyle(app);

        auto heading = [&](const QString& title) {
            return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 18, .bottom = 8},
                                .child = tk::Text(title, {.style = text.titleSmall})});
        };

        std::vector<tk::WidgetPtr> items;
        // 1. How the colours stay readable.
        items.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                 .spacing = 8,
                                 .children = {tk::Icon(merIcon(glyph::info), {.size = 18}),
                                              tk::Expanded(tk::Text(l.themeMakerReadable(), {.style = text.bodySmall}))}}));
        items.push_back(tk::SizedBox({.height = 14}));
        // 2. The name.
        items.push_back(tk::TextField({.controller = name_,
                                       .decoration = {.labelText = l.themeMakerName()},
                                       .maxLength = 40,
                                       .onChanged = [this](const QString&) { setState([] {}); },
                                       .key = QStringLiteral("maker-name")}));
        // 3-6. The colour.
        items.push_back(heading(l.themeMakerColor()));
        if (photoColor_) {
            // A copy, so the tap handler applies the colour this chip was drawn with. The chip
            // counts as selected while the accent equals it, and a swatch or slider that gives
            // another colour unselects it.
            const quint32 photo = *photoColor_;
            items.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                       .child = tk::ChoiceChip({.label = l.themeMakerFromPhoto(),
                                                                .avatar = tk::Container({.decoration = tk::BoxDecoration{.color = tk::Color(photo),
                                                                                                                         .shape = tk::BoxShape::circle},
                                                                                         .width = 18,
                                                                                         .height = 18}),
                                                                .selected = r_.accent == photo,
                                                                .onSelected = [this, photo](bool) { setAccent(photo); },
                                                                .key = QStringLiteral("maker-photo")})}));
            items.push_back(tk::SizedBox({.height = 10}));
        }
        // Swatches and sliders both take the current accent, so picking a swatch also moves the
        // sliders. Their picks go through setAccent, which forces the alpha byte to FF: 0x00A9C1E8
        // would become 0xFFA9C1E8 and so match the opaque swatch.
        items.push_back(Swatches({.keyPrefix = QStringLiteral("maker-accent"),
                                  .selected = r_.accent,
                                  .onPick = [this](quint32 c) { setAccent(c); }}));
        items.push_back(tk::SizedBox({.height = 12}));
        items.push_back(ColorSliders({.colour = r_.accent, .onChanged = [this](quint32 c) { setAccent(c); }}));
        // 7. Corners.
        items.push_back(heading(l.themeMakerShape()));
        {
            std::vector<tk::WidgetPtr> shapes;
            for (const char* w : kShapes) {
                // The handler below captures this string by value, because it runs long after the
                // loop has ended.
                const QString word = QString::fromLatin1(w);
                // Each preview is the current recipe with one shape put in, so it shows the user's
                // own colours. The pattern is taken out so that the corners are what differs
                // between the items.
                const ThemeDef t = r_.copyWith({.shape = word, .pattern = QStringLiteral("none")}).toTheme(QStringLiteral("preview"));
                // The handler copies r_ when it is tapped, not when it is built, so it changes the
                // shape of the recipe as it is then. The key ends in the word, as in
                // maker-shape-cut.
                shapes.push_back(choiceItem(t, shapeLabel(l, word), r_.shape == word, theme.colorScheme.primary,
                                            [this, word] { set(r_.copyWith({.shape = word})); }, QStringLiteral("maker-shape-") + word));
            }
            // The item width must stay equal to the width set in choiceItem, since the rows are
            // worked out from it.
            items.push_back(wrapRows(std::move(shapes), 92, 8));
        }
        // 8. Pattern.
        items.push_back(heading(l.themeMakerPattern()));
        {
            std::vector<tk::WidgetPtr> patterns;
            for (const char* w : kPatterns) {
                const QString word = QString::fromLatin1(w);
                // Unlike the shape previews, these keep the chosen shape, so each pattern is seen
                // inside the corners it would have.
                const ThemeDef t = r_.copyWith({.pattern = word}).toTheme(QStringLiteral("preview"));
                patterns.push_back(choiceItem(t, patternLabel(l, word), r_.pattern == word, theme.colorScheme.primary,
                                              [this, word] { set(r_.copyWith({.pattern = word})); }, QStringLiteral("maker-pattern-") + word));
            }
            items.push_back(wrapRows(std::move(patterns), 92, 8));
        }
        // 9. Motion.
        items.push_back(heading(l.themeMakerMotion()));
        {
            std::vector<tk::WidgetPtr> chips;
            for (const char* w : kMotions) {
                const QString word = QString::fromLatin1(w);
                // The flag passed to onSelected is ignored: tapping the selected chip sets the
                // same word again, so one motion stays chosen and none can be switched off.
                chips.push_back(tk::ChoiceChip({.label = motionLabel(l, word),
                                                .selected = r_.motion == word,
                                                .onSelected = [this, word](bool) { set(r_.copyWith({.motion = word})); },
                                                .key = QStringLiteral("maker-motion-") + word}));
            }
            items.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = chips}));
        }
        items.push_back(tk::SizedBox({.height = 22}));
        // 10. Save, or the note that the collection is full.
        if (!editing && app.ownThemes().full()) {
            // Takes the place of the save button for a new theme only. An edit replaces a theme
            // that is already in the collection, so it can be saved even when that is full.
            items.push_back(tk::Text(l.themeMakerFull(), {.style = text.bodyMedium, .key = QStringLiteral("maker-full")}));
        } else {
            // While a task runs the button gets an empty callback. save() tests busy_ as well,
            // which covers a second tap that comes before the rebuild.
            items.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { save(); }),
                                              .icon = tk::Icon(merIcon(glyph::check)),
                                              .child = tk::Text(l.themeMakerSave()),
                                              .key = QStringLiteral("maker-save")}));
        }
        // 11. Delete, when changing an own theme.
        if (editing) {
            items.push_back(tk::SizedBox({.height = 8}));
            items.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { remove(); }),
                                            .icon = tk::Icon(merIcon(glyph::delete_)),
                                            .child = tk::Text(l.themeMakerDelete()),
                                            .key = QStringLiteral("maker-delete")}));
        }

        // The two panels stand above the scroll view, so they stay in sight while the controls are
        // scrolled. Both get the same preview, one light and one dark, whatever brightness the app
        // is in.
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(editing ? l.themeMakerEditTitle() : l.themeMakerTitle()),
                                   .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::auto_awesome)),
                                                               .onPressed = [this] { surprise(); },
                                                               .tooltip = l.themeMakerSurprise(),
                                                               .key = QStringLiteral("maker-surprise")})}}),
             .body = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .children = {
                      tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 4},
                                   .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .spacing = 10,
                                                     .children = {
                                                         tk::Expanded(ThemeStage({.theme = preview, .dark = false, .bodyStyle = body})),
                                                         tk::Expanded(ThemeStage({.theme = preview, .dark = true, .bodyStyle = body})),
                                                     }})}),
                      tk::Expanded(tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 32},
                                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                                   .children = items})})),
                  }})});
    }

    // Every control changes the recipe through here.
    void set(ThemeRecipe next) {
        // The whole recipe is replaced. Callers build it with copyWith from r_, which carries over
        // the fields they do not name.
        setState([&] { r_ = std::move(next); });
    }
    // A new accent keeps any explicit action.
    void setAccent(quint32 colour) { set(r_.copyWith({.accent = colour | 0xFF000000u})); }

    // Rolls a new look without saving it. The typed name is untouched, as it lives in the
    // controller.
    void surprise() {
        QRandomGenerator random = QRandomGenerator::securelySeeded();
        // The draws lie in 0 up to but not including 1, so the hue is below 360, the saturation
        // runs from 0.4 to 0.85 and the lightness from 0.45 to 0.8. That avoids greys and colours
        // close to black or white. A draw of 0.5 for all three gives 180, 0.625 and 0.625.
        const double h = random.generateDouble() * 360;
        const double s = 0.4 + random.generateDouble() * 0.45;
        const double li = 0.45 + random.generateDouble() * 0.35;
        // Starting from the default and not from r_ puts the grounds back to white and black and
        // drops an explicit action, which setAccent would have kept.
        ThemeRecipe next = defaultRecipe();
        next.name = r_.name;
        next.accent = Hsl(h, s, li).argb();
        next.action = std::nullopt;
        // The upper bound is exclusive, so five shapes give an index from 0 to 4.
        next.shape = QString::fromLatin1(kShapes[random.bounded(int(kShapes.size()))]);
        next.pattern = QString::fromLatin1(kPatterns[random.bounded(int(kPatterns.size()))]);
        next.motion = QString::fromLatin1(kMotions[random.bounded(int(kMotions.size()))]);
        set(std::move(next));
    }

    void save() {
        if (busy_) return;
        setState([&] { busy_ = true; });
        const auto& l = L10nX::l(context());
        QString name = name_->text().trimmed();
        // A name of spaces only is empty after trimming and gets the default name too.
        if (name.isEmpty()) name = l.themeMakerDefaultName();
        // Fetched now and captured by value, so the callback does not need the localizations
        // again.
        const QString saved = l.themeMakerSaved();
        // Without an edit id this adds a theme; with one it replaces that theme.
        auto task = AppScope::read<SettingsFacade>(context()).saveOwnTheme(r_.copyWith({.name = name}), widget().args.editId);
        run<QString>(std::move(task), [this, saved](QString) {
            // The message comes before the pop, while the context still belongs to an open page.
            showSnack(context(), saved);
            tk::Navigator::pop(context());
        });
    }

    void remove() {
        // The delete button is built only when editing, but the id is dereferenced below, so it is
        // tested here too.
        if (busy_ || !widget().args.editId) return;
        setState([&] { busy_ = true; });
        auto task = AppScope::read<SettingsFacade>(context()).deleteOwnTheme(*widget().args.editId);
        run(std::move(task), [this] { tk::Navigator::pop(context()); });
    }

private:
    // Holds the name the page was opened with, not the typed one.
    ThemeRecipe r_;
    std::shared_ptr<tk::TextEditingController> name_;
    bool busy_ = false;
    // None until the photo has been read, and the chip is left out as long as it is.
    std::optional<quint32> photoColor_;
};

}  // namespace

std::unique_ptr<tk::StateBase> ThemeMakerScreen::createState() const { return std::make_unique<MakerState>(); }

}  // namespace mer
