/*
 * Leads from fault codes to the wiring screen: a button for one code, a card for the circuits
 * several codes share, and a builder that hands a car's map to other widgets. Both widget states
 * first wait for the wiring book in the current language, then ask wiringCarMap for the map of the
 * car in effect. The map's answers are copied into plain plan types, through PlanView or
 * planShared, before they are put into words. The taps on the button and on the card's rows end in
 * openWiringScreen, which tells the one shared watcher before it opens the route.
 */
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/wiring/wiring_button.h"
#include "lib/ui/wiring/wiring_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/wiring/book_wait.h"
#include "runtime/clock.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <QUrl>

namespace mer {
namespace wiring_button_detail {

using wiring::WiringBook;
using wiring::WiringCar;
using wiring::WiringMap;

// The one slot that the setter and openWiringScreen share, hence the returned reference. It is
// made on first use, so it does not depend on the order in which static objects are set up. It
// starts empty and must be tested before it is called.
std::function<void(const WiringOpen&)>& watcher() {
    static std::function<void(const WiringOpen&)> w;
    return w;
}

// The host of a web address without its first "www.", or the text itself.
QString sourceHost(const QString& source) {
    const QUrl url(source, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty()) return source;
    if (host.startsWith(u"www.")) host = host.mid(4);
    return host;
}

// Of the part only the id and name are carried over; PlanView::placesOf finds the rest again by
// that id.
WiringStep planStep(const wiring::WiringStep& s) {
    return {.part = {.id = s.part.id, .name = s.part.name}, .check = s.check};
}

WiringSystem planSystem(const wiring::WiringSystem& s) {
    WiringSystem out{.id = s.id, .name = s.name, .codes = s.codes, .steps = {}};
    for (const auto& step : s.steps) out.steps.push_back(planStep(step));
    return out;
}

// Answers in plan types, copied out of the map, so results stay valid after the view is gone. The
// methods use the map without a test, so it must not be null. The book may be null: how, busName
// and ui then give back the key they were asked for.
class PlanView final : public WiringMapView {
public:
    explicit PlanView(std::shared_ptr<const WiringMap> map) : map_(std::move(map)) {}
    std::vector<WiringSystem> forCode(const QString& code) const override {
        std::vector<WiringSystem> out;
        for (const auto& s : map_->forCode(code)) out.push_back(planSystem(s));
        return out;
    }
    std::vector<WiringShared> together(const QStringList& codes) const override {
        std::vector<WiringShared> out;
        for (const auto& g : map_->together(codes)) out.push_back(planShared(g));
        return out;
    }
    std::vector<WiringPlace> placesOf(const WiringPart& part) const override {
        std::vector<WiringPlace> out;
        // The plan's part has no places of its own, so it is looked up by id; an id the map does
        // not have gives an empty list. A place whose zone the map does not have is left out.
        if (const wiring::WiringPart* p = map_->part(part.id))
            for (const auto& place : p->places)
                if (map_->zone(place.zone)) out.push_back({.zone = place.zone, .how = place.how});
        return out;
    }
    QString zoneName(const QString& zone) const override { return map_->zoneName(zone); }
    QString how(const QString& key) const override { return map_->book ? map_->book->how(key) : key; }
    QString busName(const QString& bus) const override { return map_->book ? map_->book->busName(bus) : bus; }
    QString ui(const QString& key) const override { return map_->book ? map_->book->ui(key) : key; }

private:
    std::shared_ptr<const WiringMap> map_;
};

// Calls the builder on every build, also before the book is there, and then with a null map, so a
// builder must handle null.
class BuilderState : public tk::State<WiringMapBuilder> {
public:
    void didChangeDependencies() override { wait_.take(L10nX::lang(context()), *this); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<WiringFacade>(ctx);  // rebuilt with the controller
        std::shared_ptr<const WiringMap> map;
        if (wait_.book) map = wiringCarMap(wiringAreas(ctx), *wait_.book, widget().args.variant);
        tk::WidgetPtr child;
        if (widget().args.builder) child = widget().args.builder(ctx, std::move(map));
        // A builder may return nothing to show nothing, but a build has to yield a widget, so an
        // empty box takes its place.
        if (!child) return tk::SizedBox::shrink();
        return child;
    }
    BookWait<WiringBook> wait_;
};

// Unlike the map builder, this draws nothing at all until the book is there, and nothing when the
// map has no answer for the code.
class ButtonState : public tk::State<WiringButton> {
public:
    void didChangeDependencies() override {
        wait_.take(L10nX::lang(context()), *this);
        AppScope::read<WiringFacade>(context()).useKeptWiringFixes();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const WiringBook::Ptr book = wait_.book;
        if (!book) return tk::SizedBox::shrink();
        ShopFacade& shop = AppScope::of<ShopFacade>(ctx);
        const WiringButton::Args& a = widget().args;
        // Holds only if asked for, with no car given and the shop not at shop. With a variant set,
        // for example, it is false even if the argument is true, since the given car decides.
        const bool other = a.other && !a.variant && !shop.atShop();
        const std::shared_ptr<const WiringMap> map = wiringCarMap(wiringAreas(ctx), *book, a.variant, other);
        tk::WidgetPtr button = wiringCodeButton(ctx, *map, a.code, a.variant, other, tk::Key(QStringLiteral("wir-btn-") + a.code));
        if (!button) return tk::SizedBox::shrink();
        return button;
    }

    BookWait<WiringBook> wait_;
};

// One group of the shared-circuit card.
tk::WidgetPtr groupRow(tk::BuildContext& ctx, const WiringMap& map, const wiring::WiringShared& g, int i,
                       const std::optional<Variant>& variant) {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const MerLook look = MerLook::of(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // The map outlives this build; the view only borrows it.
    const std::shared_ptr<const WiringMap> borrowed(std::shared_ptr<const WiringMap>(), &map);
    // The borrowed pointer has no owner, so it neither counts nor frees the map: the view must not
    // be kept beyond this call. The tap handler below therefore captures only a copied request.
    const PlanView view(borrowed);
    const SharedLine line = sharedLine(l, lang, &view, planShared(g));

    // Only used in the sentence's key. A group with a bus takes the bus; one without takes its
    // part ids, so kind "part" with parts a and b gives "wire-part-a+b". Kind "buses" without a
    // bus leaves it empty.
    QString id;
    if (g.bus) id = *g.bus;
    else if (g.kind != u"buses") {
        QStringList ids;
        for (const auto& p : g.parts) ids << p.id;
        id = ids.join(u'+');
    }
    const tk::IconData icon = merIcon(g.kind == u"part" ? glyph::settings_input_component : g.kind == u"watch" ? glyph::warning : glyph::device_hub);
    std::optional<tk::Color> tint;
    if (g.kind == u"watch") tint = look.accent();

    std::vector<tk::WidgetPtr> col;
    col.push_back(tk::Text(line.sentence, {.key = QStringLiteral("wire-") + g.kind + u'-' + id}));
    if (!line.advice.isEmpty()) col.push_back(tk::Text(line.advice, {.style = text.bodyMedium.merge({.fontWeight = 700})}));
    if (g.kind == u"watch" && g.part()) {
        QStringList seen;
        for (const QString& source : g.part()->watchSources) {
            const QString host = sourceHost(source);
            // Compared after the host is cut out, so two pages of one site give a single line, at
            // the place of the first.
            if (seen.contains(host)) continue;
            seen << host;
            col.push_back(tk::Text(map.book->ui(QStringLiteral("source")) + l.labelColon() + ltrIsolate(host),
                                   {.style = text.bodySmall.merge({.color = look.muted()})}));
        }
    }
    // The screen is opened for a code, so a group without codes gets no button. With several, the
    // first code and the first system are taken.
    if (!g.codes.isEmpty()) {
        WiringOpen open{.code = g.codes.front(),
                        .system = g.systems.empty() ? std::nullopt : std::optional(g.systems.front().id),
                        .variant = variant ? std::optional(variant->id) : std::nullopt,
                        .other = false};
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [ref = ctx.ref(), open] {
                                                              // A tap can come after this build is over, so the
                                                              // handler holds a ref, tested before use, instead of
                                                              // the context itself.
                                                              if (ref) openWiringScreen(*ref, open);
                                                          },
                                                          .icon = tk::Icon(merIcon(glyph::map), {.size = 18}),
                                                          .child = tk::Text(map.book->ui(QStringLiteral("show"))),
                                                          .key = QStringLiteral("wire-map-") + QString::number(i)})}));
    }
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 10,
                    .children = {tk::Icon(icon, {.size = 20, .color = tint}),
                                 tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                          .spacing = 4,
                                                          .children = std::move(col)}))}});
}

}  // namespace wiring_button_detail

using namespace wiring_button_detail;

// The watcher runs before the route opens, so it sees the request even if opening it changes the
// screen.
void openWiringScreen(tk::BuildContext& context, const WiringOpen& open) {
    if (watcher()) watcher()(open);
    openRoute(context, open);
}

// Replaces the watcher set before; an empty function turns watching off.
void watchWiringOpensForTests(std::function<void(const WiringOpen&)> w) { watcher() = std::move(w); }

std::shared_ptr<const wiring::WiringMap> wiringCarMap(const WiringAreas& app, const wiring::WiringBook& book,
                                                      const std::optional<Variant>& variant, bool other) {
    // Comes before forCar, so that the map is asked for with the kept fixes already in use.
    app.wiring.useKeptWiringFixes();
    // A given variant wins, even when other is set. Without one, other means no car at all, and
    // otherwise the start car is taken.
    const Variant* car = variant ? &*variant : other ? nullptr : wiringStartCar(app);
    return book.forCar(wiringCarOf(app, car, other, false));
}

// Returns null when the map has neither a system nor a silent module for the code; the caller has
// to put something in its place.
tk::WidgetPtr wiringCodeButton(tk::BuildContext& ctx, const wiring::WiringMap& map, const QString& code,
                               const std::optional<Variant>& variant, bool other, tk::Key key) {
    const std::vector<wiring::WiringSystem> systems = map.forCode(code);
    const std::vector<wiring::WiringModule> silent = map.silent(code);
    if (systems.empty() && silent.empty()) return nullptr;
    // A system is preselected only when it is the sole answer: one system and no silent module.
    // Two systems, or one system and one silent module, leave it unset.
    WiringOpen open{.code = code,
                    .system = silent.empty() && systems.size() == 1 ? std::optional(systems.front().id) : std::nullopt,
                    .variant = variant ? std::optional(variant->id) : std::nullopt,
                    .other = other};
    // The plain form is for the label only; the request keeps the code as it was passed in.
    const QString shown = wiring::CircuitBook::plainCode(code).value_or(code);
    const QString label = map.book ? map.book->ui(QStringLiteral("for_code"), {{QStringLiteral("code"), ltrIsolate(shown)}}) : shown;
    return tk::OutlinedButton({.onPressed = [ref = ctx.ref(), open] {
                                   if (ref) openWiringScreen(*ref, open);
                               },
                               .icon = tk::Icon(merIcon(glyph::map), {.size = 18}),
                               .child = tk::Text(label),
                               .style = codeActionStyle(ctx),
                               .key = std::move(key)});
}

// Null in gives null out, which keeps PlanView's rule that its map is never null.
std::unique_ptr<WiringMapView> wiringPlanView(std::shared_ptr<const wiring::WiringMap> map) {
    if (!map) return nullptr;
    return std::make_unique<PlanView>(std::move(map));
}

// Flattens a group: modules become names, systems become ids, and a missing bus becomes an empty
// string, so readers of the plan type test for empty.
WiringShared planShared(const wiring::WiringShared& g) {
    WiringShared out{.kind = g.kind, .bus = g.bus.value_or(QString()), .modules = {}, .parts = {}, .systems = {}, .codes = g.codes};
    for (const auto& m : g.modules) out.modules << m.name;
    for (const auto& p : g.parts) out.parts.push_back({.id = p.id, .name = p.name});
    for (const auto& s : g.systems) out.systems << s.id;
    return out;
}

std::unique_ptr<tk::StateBase> WiringMapBuilder::createState() const { return std::make_unique<BuilderState>(); }
std::unique_ptr<tk::StateBase> WiringButton::createState() const { return std::make_unique<ButtonState>(); }

tk::WidgetPtr WiringTogetherCard::build(tk::BuildContext&) const {
    // The builder runs later, from the map builder's own build, so it captures a copy of the
    // arguments rather than this widget.
    const Args a = args;
    return WiringMapBuilder(
        {.variant = a.variant,
         .builder = [a](tk::BuildContext& ctx, std::shared_ptr<const wiring::WiringMap> map) -> tk::WidgetPtr {
             // Null until the book is there. Returning null, here or for codes that share nothing,
             // leaves an empty box instead of a card with only a title.
             if (!map) return nullptr;
             const std::vector<wiring::WiringShared> groups = map->together(a.codes);
             if (groups.empty()) return nullptr;
             const auto& l = L10nX::l(ctx);
             const MerLook look = MerLook::of(ctx);
             const auto& text = tk::Theme::of(ctx).textTheme;
             std::vector<tk::WidgetPtr> col;
             col.push_back(CardTitle({.icon = merIcon(glyph::device_hub), .title = l.wireTogetherTitle()}));
             // The map parameter holds the map until the builder returns, which groupRow's
             // borrowed pointer relies on. The index keeps the rows' button keys apart.
             for (std::size_t i = 0; i < groups.size(); ++i) col.push_back(groupRow(ctx, *map, groups[i], int(i), a.variant));
             col.push_back(tk::Text(map->book->ui(QStringLiteral("not_factory")),
                                    {.style = text.bodySmall.merge({.color = look.muted()})}));
             tk::WidgetPtr content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .spacing = 10,
                                                 .children = std::move(col),
                                                 .key = QStringLiteral("wire-together")});
             // Unframed, the same content gets only a gap above it, for use inside something that
             // already has a frame.
             if (a.framed) return SectionCard({.child = content});
             return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 8}, .child = content});
         },
         .key = {}});
}

}  // namespace mer
