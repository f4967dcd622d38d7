/*
 * Decides which of the three first-start pages is shown and builds the language page itself. Two
 * flags in the screen's state select the page; the pages never switch themselves but call back,
 * and the callback sets a flag and rebuilds. A back request clears both flags. Choosing a language
 * goes straight to the settings facade and leaves the flags alone, so the user moves on only with
 * Continue. The motion test here is shared with the welcome tour.
 */
#include "lib/ui/start/start_screen.h"

#include "lib/controller/facades/settings_facade.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/l10n/languages.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/start/desktop_welcome.h"
#include "lib/ui/start/tour_art.h"
#include "lib/ui/start/welcome_tour.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/animation/controller.h"

namespace mer {

// The list is built on the first call and kept for the life of the process, so callers may hold
// the returned reference.
const std::vector<std::pair<QString, QString>>& startLanguages() {
    // The start page lists French before Spanish.
    static const std::vector<std::pair<QString, QString>> languages = [] {
        std::vector<std::pair<QString, QString>> out;
        // The order here is the order of the tiles. The codes do double duty: they are compared
        // with the active locale code and handed to setLocaleChoice, so they must be spelled the
        // way the settings facade spells them.
        for (const char* code : {"ar", "ckb", "en", "fr", "es"})
            out.emplace_back(QString::fromLatin1(code), languageOwnName(QString::fromLatin1(code)));
        return out;
    }();
    return languages;
}

bool startMotionOff(tk::BuildContext& context) {
    // Either signal alone is enough to stop motion. Callers ask again in each build, so a change
    // takes effect with the next rebuild.
    return tk::MediaQuery::of(context).disableAnimations || tk::Motion::reduced();
}

namespace {

// Two flags give three pages: language not done shows the language page, done alone shows the
// desktop welcome, done with the tour chosen shows the tour.
class StartState : public tk::State<StartScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        tk::WidgetPtr page;
        QString name;
        // Tested first, so the language page wins whatever tourChosen_ says.
        if (!languageDone_) {
            name = QStringLiteral("start-language");
            page = LanguagePage({.onContinue = [this] { setState([&] { languageDone_ = true; }); }, .key = name});
        } else if (tourChosen_) {
            name = QStringLiteral("start-tour");
            page = WelcomeTour(name);
        } else {
            name = QStringLiteral("start-desktop");
            page = DesktopWelcome({.onOwner = [this] { setState([&] { tourChosen_ = true; }); }, .key = name});
        }
        // A cross-fade between the pages; with reduced motion the new page
        // stands at once. Each page fills the window either way.
        const bool still = startMotionOff(ctx);
        // The page is captured by value because the builder runs with the constraints at layout,
        // when build() and its locals are gone.
        tk::WidgetPtr body = tk::LayoutBuilder([page, still](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // The box takes over the page's key. All three pages arrive wrapped in the same kind
            // of box, so the key is what tells the switcher that the content has changed and a
            // fade is due.
            tk::WidgetPtr full = tk::SizedBox({.width = c.maxWidth, .height = c.maxHeight, .child = page, .key = page->key()});
            return still ? full : tk::AnimatedSwitcher({.child = full, .duration = rt::milliseconds(260)});
        });
        // Past the language page a back request does not leave the start
        // screen: it goes back to the language page.
        return tk::PopScope({.canPop = !languageDone_,
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     // Nothing to do when the pop has already happened, or on the
                                     // language page, where canPop lets the request through.
                                     if (didPop || !languageDone_) return;
                                     // Both flags are cleared together. Going back from the tour
                                     // therefore lands on the language page, and Continue then
                                     // leads to the desktop welcome again; were tourChosen_ kept,
                                     // Continue would jump straight into the tour.
                                     setState([&] {
                                         languageDone_ = false;
                                         tourChosen_ = false;
                                     });
                                 },
                             .child = std::move(body)});
    }

private:
    bool languageDone_ = false;
    // Has an effect only while languageDone_ is true.
    bool tourChosen_ = false;
};

// One language: its own name in its own direction and, at its end, the
// selection mark.
tk::WidgetPtr languageTile(tk::BuildContext& ctx, const QString& code, const QString& name, bool selected,
                           tk::VoidCallback onTap) {
    const MerLook look = MerLook::of(ctx);
    const MerStyle style = MerStyle::of(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // Selection shows in several ways at once: a thicker accent border, the filled mark, a heavier
    // name and a raised background, so it does not rest on colour alone.
    const tk::BorderSide side = selected ? tk::BorderSide{look.accent(), 1.6} : tk::BorderSide{look.divider(), 1.0};
    const tk::IconData mark = selected ? merIcon(glyph::check_circle) : merIcon(glyph::radio_button_unchecked);  // filled or outlined circle
    // The direction follows the tile's own language, not the active one. With English active, the
    // "ar" tile still runs right to left, so its name starts at the right and the mark, last in
    // the row, stands at the left.
    const bool rtl = isRightToLeft(code);
    auto row = tk::Row({.textDirection = rtl ? tk::TextDirection::rtl : tk::TextDirection::ltr,
                        .children = {tk::Expanded(tk::Text(name, {.style = text.titleMedium.merge({.fontWeight = selected ? 600 : 500}),
                                                                  .textDirection = rtl ? tk::TextDirection::rtl : tk::TextDirection::ltr})),
                                     tk::Icon(mark, {.size = 24, .color = selected ? look.accent() : look.muted()})}});
    // Gives assistive technology one button with a selected state. The key is built from the code,
    // for example "lang-ckb".
    return tk::Semantics(
        {.button = true,
         .selected = selected,
         .child = tk::GestureDetector(
             {.onTap = std::move(onTap),
              .child = tk::ShapedBox({.shape = style.box(20, side),
                                      .color = selected ? look.raised() : look.tile(),
                                      .padding = tk::EdgeInsets::symmetric(18, 14),
                                      .child = tk::Directionality({.textDirection = rtl ? tk::TextDirection::rtl : tk::TextDirection::ltr,
                                                                   .child = row})})}),
         .key = QStringLiteral("lang-") + code});
}

}  // namespace

std::unique_ptr<tk::StateBase> StartScreen::createState() const { return std::make_unique<StartState>(); }

tk::WidgetPtr LanguagePage::build(tk::BuildContext& ctx) const {
    SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // Compared with each tile's code below. A locale outside the offered list marks no tile, and
    // Continue works all the same.
    const QString current = app.localeCode();

    std::vector<tk::WidgetPtr> col;
    col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = BrandLogo({.size = 34})}));
    col.push_back(tk::SizedBox({.height = 8}));
    // The car is decoration, so it is kept out of the semantics tree and a screen reader goes on
    // to the title.
    col.push_back(tk::Semantics(
        {.excludeSemantics = true,
         .child = tk::SizedBox(
             {.height = 170,
              .child = Grow({.animationKey = QStringLiteral("start-car"),
                             .builder = [look](tk::BuildContext&, double p) -> tk::WidgetPtr {
                                 // Both parts show at the growth's opacity: the first
                                 // frame, before it starts, builds and draws neither.
                                 if (p <= 0) return tk::SizedBox({});
                                 // The car grows from 85 % to full size while it fades in. At p =
                                 // 0.5 the factor is 0.925, which gives 240.5 x 96.2; at p = 1 it
                                 // is 260 x 104. Both keep the 2.5 to 1 proportion that startCar
                                 // draws in, so the car fills its box throughout.
                                 return tk::Stack({.alignment = tk::Alignment::center(),
                                                   .children = {tk::Opacity({.opacity = p, .child = GlowDisc({.size = 120})}),
                                                                tk::Opacity({.opacity = p,
                                                                             .child = startCar(QStringLiteral("sedan"), startCarColour(look),
                                                                                               260 * (0.85 + 0.15 * p), 104 * (0.85 + 0.15 * p))})}});
                             },
                             .key = "start-car"})})}));
    col.push_back(tk::SizedBox({.height = 12}));
    col.push_back(tk::Text(l.startChooseLanguage(), {.style = text.displaySmall, .key = "start-title"}));
    col.push_back(tk::SizedBox({.height = 6}));
    col.push_back(tk::Text(l.startHint(), {.style = text.bodyLarge.merge({.color = look.muted()})}));
    col.push_back(tk::SizedBox({.height = 20}));
    for (const auto& [code, name] : startLanguages()) {
        // The tap handler outlives this loop, so it captures a copy of the code of its own.
        const QString c = code;
        col.push_back(languageTile(ctx, code, name, code == current, [ref = ctx.ref(), c] {
            runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setLocaleChoice(c); });
        }));
        col.push_back(tk::SizedBox({.height = 10}));
    }
    col.push_back(tk::SizedBox({.height = 12}));
    // Enabled whenever the parent passed a callback; no tap on a tile is required, since the
    // active language is already a valid choice.
    col.push_back(tk::FilledButton({.onPressed = args.onContinue, .child = tk::Text(l.continueAction()), .key = "start-continue"}));

    return tk::Scaffold(
        {.body = narrowScroll(420, tk::EdgeInsets::symmetric(24, 24), tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)}))});
}

}  // namespace mer
