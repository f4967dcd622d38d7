/*
 * Waits for two books, settles which car is in effect, makes its map, and shows either the browse
 * page or the page of the item on top of the pick stack. Taps on rows, the map and sheets end in
 * pick, which changes the stack in setState; the next build works out map, scene and page anew.
 * Within the state the map comes from mapFor, which caches the last one and refreshes car_, so it
 * has to run before anything that reads car_. The functions after the class choose the start car,
 * keep the recent ones, guess the fuel and write car names.
 */
#include "lib/ui/wiring/wiring_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_choices.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/wiring/book_wait.h"
#include "lib/ui/wiring/car_diagrams_screen.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/fix_report_screen.h"
#include "lib/ui/wiring/wiring_actions.h"
#include "lib/ui/wiring/wiring_browse.h"
#include "lib/ui/wiring/wiring_car_sheet.h"
#include "lib/ui/wiring/wiring_details.h"
#include "lib/ui/wiring/wiring_picks.h"
#include "lib/ui/wiring/wiring_rows.h"
#include "lib/ui/wiring/wiring_sheets.h"
#include "runtime/time.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer {
namespace wiring_screen_detail {

using wiring::CircuitBook;
using wiring::WiringBook;
using wiring::WiringMap;
using wiring::WiringModule;
using wiring::WiringPart;
using wiring::WiringSymptom;
using wiring::WiringSystem;

// The year is that of the app's clock in local time, so year ranges in car names follow that
// clock.
int currentYear(GarageFacade& app) { return rt::localDate(app.clock().now()).year; }

const CatalogBundle& catalogOf(GarageFacade& app) { return app.catalog().bundle(); }

// No car maps to an empty key, so a diesel choice made without a car has a place of its own, both
// in the kept choices and in pendingDiesel_.
QString variantKey(const Variant* v) { return v ? v->id : QString(); }

// ------------------------------------------------------------------ the screen

// The wiring screen: the browse page of the car's map, or the item on top of
// the stack of those opened, over the car map with the item marked.
class ScreenState : public tk::State<WiringScreen>, public WiringActions {
public:
    void initState() override {
        // The map does not exist yet, so an id it lacks goes unnoticed here. The item then gets no
        // title in opened, and build shows the browse page.
        if (widget().args.system) picks_.openAtStart(WiringPick{.kind = WiringPickKind::system, .id = *widget().args.system});
        // A variant handed over whole is taken at once. One given by id has to wait for
        // didChangeDependencies, where the catalogue can be reached.
        chosen_ = widget().args.variant;
    }

    void didChangeDependencies() override {
        // This method can run many times, so the steps meant to happen once have flags of their
        // own. Without a scope above, app is null and only the books are asked for.
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        if (app) usageOpen(usage_, &app->usage(), QStringLiteral("owner.wiring"));
        if (app && !chosen_ && widget().args.variantId && !variantLooked_) {
            // Set before the lookup, so an id the catalogue does not know is not tried again at
            // each later change.
            variantLooked_ = true;
            if (const Variant* v = catalogOf(*app).variant(*widget().args.variantId)) chosen_ = *v;
        }
        // The kept choices are read once. Reading them again at a later change could undo a switch
        // whose write is still on its way.
        if (app && !prefsRead_) {
            prefsRead_ = true;
            const wiring::WiringChoices choices = app->wiringChoices();
            rightHand_ = choices.rightHand();
            lines_ = choices.lines();
            // The community's placement fixes: the stored ones at once, new
            // ones from the service when they are due.
            app->useKeptWiringFixes();
            run(refreshFixes());
        }
        // The books are asked for at each pass because the language may be what changed.
        const QString lang = L10nX::lang(context());
        books_.take(lang, *this);
        circuits_.take(lang, *this);
        bookArrived();
    }

    // Once both books are there: the module a code opens on (once), and at a
    // workshop with no car in effect the car chooser (once), after the frame.
    // Called where a build is due anyway (from didChangeDependencies, and
    // after the book's own setState), so the first pick needs none.
    void bookArrived() {
        // The two books arrive separately, so this may be called with one of them still missing;
        // the flags below are then left as they were and the next call tries again.
        if (!AppScope::maybeRead<WiringFacade>(context()) || !books_.book || !circuits_.book) return;
        const WiringAreas areas = wiringAreas(context());
        const Variant* variant = variantInEffect(areas);
        if (!variant && areas.shop.atShop() && !chooserOpened_) {
            // Set before the sheet is up, so closing it without a choice does not bring it back on
            // the next call.
            chooserOpened_ = true;
            addPostFrameCallback([this] { chooseCar(); });
        }
        if (codeOpened_) return;
        // Set even when there is no code or no module for it, so a later call cannot open a module
        // over what the user has done since.
        codeOpened_ = true;
        const std::optional<QString> code = plainCode();
        // A system named by the args or an item already open wins over the module of the code.
        if (!code || widget().args.system || !picks_.empty()) return;
        const auto silent = mapFor(areas, *books_.book, variant)->silent(*code);
        if (silent.empty()) return;
        // The first module found becomes the bottom of the stack, so back from it leaves the
        // screen. It carries the code along for its page.
        picks_.openAtStart(WiringPick{.kind = WiringPickKind::module, .id = silent.front().id, .code = *code});
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<WiringFacade>(ctx);  // rebuilt with the controller
        const WiringAreas areas = wiringAreas(ctx);
        // Both books are needed before anything is drawn: the map and most texts come from one,
        // and the wire colours that light puts in the scene from the other.
        if (!books_.book || !circuits_.book)
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(L10nX::l(ctx).wirTitle())}),
                                 .body = tk::Center(tk::CircularProgressIndicator(tk::ProgressArgs{})),
                                 .key = "wir-loading"});
        const Variant* variant = variantInEffect(areas);
        // This also sets car_, which browsePage and fixSection rely on further down, so it comes
        // before them.
        const auto map = mapFor(areas, *books_.book, variant);
        const std::optional<QString> carName =
            variant ? std::optional<QString>(wiringCarName(catalogOf(areas.wiring), *variant, L10nX::lang(ctx), currentYear(areas.wiring))) : std::nullopt;
        const std::optional<QString> code = plainCode();
        const std::vector<WiringSystem> codeSystems = code ? map->forCode(*code) : std::vector<WiringSystem>{};

        // The scene gathers what the map is to mark. An opened item fills it; with nothing open,
        // the first system of the code does, so the browse map shows that test path at once.
        WiringScene scene;
        std::optional<Opened> top;
        if (!picks_.empty())
            top = opened(ctx, map, carName, scene);
        else if (!codeSystems.empty())
            light(scene, codeSystems.front(), MerLook::of(ctx));
        tk::WidgetPtr page;
        // An item the map does not know has no title, and the browse page takes its place while
        // the stack stays as it is.
        if (top && top->title)
            page = detail(ctx, map, scene, *top->title, top->subline, std::move(top->sections));
        else
            page = browsePage(ctx, WiringBrowseArgs{.map = map,
                                                    .scene = &scene,
                                                    .variant = variant,
                                                    .carName = carName,
                                                    .code = code,
                                                    .codeSystems = &codeSystems,
                                                    .car = &car_,
                                                    .lines = lines_,
                                                    .rightHand = rightHand_,
                                                    .firstTab = code && !widget().args.system ? 2 : 0});
        // Above the base the route refuses to pop, didPop comes in false and back takes one item
        // off instead. With a base of 1 and two items, 2 <= 1 is false and back removes one; then
        // 1 <= 1 holds and the next back leaves the screen.
        return tk::PopScope({.canPop = picks_.mayClose(),
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     if (!didPop) back();
                                 },
                             .child = page});
    }

    // ---------------------------------------------------------- what the parts ask

    void change(const std::function<void()>& fn) override { setState(fn); }

    void pick(WiringPick p) override {
        // The focus is dropped before the check below, so a text field gives it up even when the
        // tapped item is already on top.
        if (tk::FocusNode* focused = static_cast<tk::Element&>(context()).binding().focusManager().primary()) focused->unfocus();
        // Without this, tapping the open item would stack it on itself, and back would seem to do
        // nothing the first time.
        if (picks_.onTop(p)) return;
        // The scroll offset belongs to the item still on top, so it is saved before push puts
        // another one there.
        keepOffset();
        setState([this, p] { picks_.push(p); });
    }

    void chooseCar() override {
        WiringFacade& app = AppScope::read<WiringFacade>(context());
        const QString lang = L10nX::lang(context());
        const auto& l = L10nX::l(context());
        const CatalogBundle& catalog = catalogOf(app);
        WiringCarSheetArgs a{.catalog = &catalog, .hint = l.outAnySearch(), .lang = lang, .year = currentYear(app)};
        // The book may still be on its way when the chooser is asked for; the text for an empty
        // list is then left blank.
        a.empty = books_.book ? books_.book->ui(QStringLiteral("no_car")) : QString();
        // Cars without a variant id, or with one the catalogue lacks, are left out, because the
        // sheet's answer is a Variant.
        for (const Vehicle& v : app.vehicles())
            if (v.variantId)
                if (const Variant* var = catalog.variant(*v.variantId)) a.garage.push_back({vehicleTitleIn(lang, l, catalog, v), *var});
        for (const Variant* v : wiringRecentCars(app)) a.recent.push_back({wiringCarName(catalog, *v, lang, currentYear(app)), *v});
        run(chosenCar(std::move(a)));
    }

    void showLegend(std::shared_ptr<const WiringMap> map) override {
        // The shared pointer keeps the map alive for as long as the sheet's builder is, even if
        // the screen moves on to another map.
        auto builder = [this, map](tk::BuildContext& c) -> tk::WidgetPtr { return wiringLegend(c, *books_.book, *map); };
        auto shown = tk::showModalBottomSheet(context(), builder, tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-legend")});
        // The task goes in as a parameter, not as a capture: parameters move into the coroutine's
        // frame, while the captures of this temporary lambda would be gone once it suspends. The
        // sheet gives no answer worth keeping.
        run([](rt::Task<std::optional<tk::NoResult>> t) -> rt::Task<void> { co_await std::move(t); }(std::move(shown)));
    }

    void setLines(bool on) override {
        // The switch shows at once and is stored afterwards. Without a scope above there is
        // nowhere to store it, and it holds for this screen alone.
        setState([this, on] { lines_ = on; });
        if (auto c = choices()) run(c->setLines(on));
    }

    void setRightHand(bool on) override {
        // Unlike the lines, this is part of the key in mapFor, so the build that follows makes
        // another map.
        setState([this, on] { rightHand_ = on; });
        if (auto c = choices()) run(c->setRightHand(on));
    }

    void setDiesel(const Variant* variant, bool diesel) override {
        const WiringAreas areas = wiringAreas(context());
        run(areas.wiring.wiringChoices().setDiesel(variantKey(variant), diesel));
        // mapFor replaces lastMap_, so the map shown so far is held here for keepOn, which
        // compares the steps of the two. Ticks of systems the fuel does not alter survive the
        // change.
        const auto old = lastMap_;
        // This screen's choice holds while the write is on its way.
        pendingDiesel_[variantKey(variant)] = diesel;
        // The pending choice is stored by now, so the map made here already follows it even if the
        // kept choices still give the old answer.
        setState([this, &areas, variant, old] {
            const auto now = mapFor(areas, *books_.book, variant);
            picks_.keepOn(old.get(), *now);
        });
    }

    tk::WidgetPtr carMap(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> map, const WiringScene& scene, std::optional<wiring::WiringView> view,
                         std::optional<double> height) override {
        // The tap handler holds the same map that is drawn, so the parts and the zone are looked
        // up in what the user saw.
        return std::make_shared<CarMap>(CarMapArgs{.map = map,
                                                   .scene = scene,
                                                   .lines = lines_,
                                                   .view = view,
                                                   .front = books_.book->ui(QStringLiteral("front")),
                                                   .direction = textDirectionOf(L10nX::lang(ctx)),
                                                   .onTap = [this, map](QStringList parts, QString zone) { tapMap(map, parts, zone); },
                                                   .height = height});
    }

    void openCircuit(const QString& system) override {
        // openSystem writes to the item on top and needs one to be there.
        if (picks_.empty()) return;
        setState([this, system] { picks_.openSystem(system); });
        // The item is the same one, so detail keeps its scroll controller and the page would stay
        // where it was; it is sent to the top by hand, if the list has been laid out.
        if (detailScroll_ && detailScroll_->hasExtent()) detailScroll_->jumpTo(0);
    }

    void toggleTick(const QString& system, int i) override {
        // Ticks are kept by system and not on the stack, so this needs no check for an empty
        // stack.
        setState([this, system, i] { picks_.toggleTick(system, i); });
    }

    void toggleFocus(const QString& part) override {
        if (picks_.empty()) return;
        setState([this, part] { picks_.toggleFocus(part); });
    }

    void openCode(const QString& code) override {
        const WiringAreas areas = wiringAreas(context());
        CodeTab::Args a{.code = code};
        // For the user's own car the args carry the code alone. Otherwise the page is told it is
        // another car and given the variant if known: the one chosen here, or else the start car,
        // unless the screen was itself opened for another car.
        if (!ownCar(areas.shop)) {
            a.otherCar = true;
            if (chosen_)
                a.variant = *chosen_;
            else if (!widget().args.other)
                if (const Variant* v = wiringStartCar(areas)) a.variant = *v;
        }
        pushPage(context(), tk::pageRoute(CodePage(a), QStringLiteral("CodePage")));
    }

    void openDrawing(const wiring::Circuit* circuit, std::shared_ptr<const CircuitBook> circuits) override {
        pushPage(context(), tk::pageRoute(CircuitScreen(circuit, circuits), QStringLiteral("CircuitScreen")));
    }

    void reportFix(std::shared_ptr<const WiringMap> map, WiringPart part, QString carName) override {
        run(fixReport(std::move(map), std::move(part), std::move(carName)));
    }

private:
    // ---------------------------------------------------------- the car and its map

    std::optional<QString> plainCode() const { return widget().args.code ? CircuitBook::plainCode(*widget().args.code) : std::nullopt; }

    const Variant* variantInEffect(const WiringAreas& areas) {
        // A choice made on this screen comes first; a screen opened for another car has none until
        // then. The pointer may lead into chosen_ itself, so it should not be kept across a change
        // of it.
        if (chosen_) return &*chosen_;
        if (widget().args.other) return nullptr;
        return wiringStartCar(areas);
    }

    std::shared_ptr<const WiringMap> mapFor(const WiringAreas& areas, const WiringBook& book, const Variant* variant) {
        // The key below includes the fix generation, so the stored fixes are put to use before it
        // is read.
        areas.wiring.useKeptWiringFixes();
        // Refreshed even when the cached map is returned, as other methods read car_ directly.
        car_ = wiringCarOf(areas, variant, widget().args.other, rightHand_);
        // The choice made here outranks the stored one for the rest of this screen's life, as
        // entries are not removed. It is applied to an "ice" powertrain only.
        if (const auto it = pendingDiesel_.find(variantKey(variant)); it != pendingDiesel_.end() && car_.powertrain == u"ice") car_ = car_.withDiesel(it->second);
        const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        // The key lists what the map depends on. A diesel "v7" of 2005 to 2012, left-hand drive,
        // at fix generation 3 gives the book's address and then "v7 ice 2005 2012 1 0 3". The
        // address tells one book from another. Anything new that affects the map has to be added
        // here, or a stale map is returned for it.
        const QString key = QStringList{QString::number(quintptr(&book)),
                                        variant ? variant->id : QStringLiteral("-"),
                                        car_.powertrain,
                                        QString::number(car_.yearFrom),
                                        QString::number(car_.yearTo),
                                        flag(car_.diesel),
                                        flag(rightHand_),
                                        QString::number(WiringBook::fixGeneration())}
                                .join(u' ');
        if (lastMap_ && lastMapKey_ == key) return lastMap_;
        lastMapKey_ = key;
        lastMap_ = book.forCar(car_);
        return lastMap_;
    }

    rt::Task<void> refreshFixes() {
        const bool fresh = co_await AppScope::read<WiringFacade>(context()).refreshWiringFixes();
        // An empty setState is enough: the rebuild asks mapFor again, and a new fix generation
        // changes its key.
        if (fresh) setState();
    }

    // The browser's kept choices, when a scope is above.
    std::optional<wiring::WiringChoices> choices() {
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        return app ? std::optional<wiring::WiringChoices>(app->wiringChoices()) : std::nullopt;
    }

    rt::Task<void> chosenCar(WiringCarSheetArgs a) {
        // The builder holds its own copy of the args, because it may run again while this
        // coroutine is suspended.
        auto shown = tk::showModalBottomSheet<Variant>(context(), [a](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<WiringCarSheet>(a); },
                                                         tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-car-sheet")});
        const std::optional<Variant> answer = co_await std::move(shown);
        // The sheet was closed without a choice, so car, map and stack stay as they are.
        if (!answer) co_return;
        // The scope is looked up again after the wait rather than carried over it.
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        if (!app) co_return;
        const QStringList recent = wiringRecentAfter(*app, answer->id);
        co_await app->wiringChoices().keepRecentCars(recent);
        if (!books_.book) co_return;
        // Taken after the last wait, so it is the map shown right before the change and not the
        // one from when the sheet opened; the fuel or the fixes may have altered it since.
        const auto old = lastMap_;
        setState([this, answer, old] {
            // chosen_ is set first because the map is made from a pointer into it. keepOn then
            // drops the items and ticks that do not fit the new car.
            chosen_ = *answer;
            const auto now = mapFor(wiringAreas(context()), *books_.book, &*chosen_);
            picks_.keepOn(old.get(), *now);
        });
    }

    bool ownCar(ShopFacade& app) {
        // Without a choice made here the screen stands for the current vehicle, so that counts as
        // the user's own. With one, the ids have to match, and a vehicle without a known variant
        // matches nothing.
        if (app.atShop() || widget().args.other || !app.currentVehicle()) return false;
        if (!chosen_) return true;
        const Variant* mine = app.currentVariant();
        return mine && mine->id == chosen_->id;
    }

    // ---------------------------------------------------------- the stack of items

    void keepOffset() {
        // The offset is stored in the item because detail replaces the controller when another
        // item comes on top.
        if (!picks_.empty() && detailScroll_) picks_.top().offset = detailScroll_->offset();
    }

    void back() {
        if (picks_.empty()) return;
        setState([this] { picks_.pop(); });
        // The page of the item below exists only after the coming frame, so the jump waits for it.
        // The offset is capped because the page may have become shorter: 900 saved on a page that
        // now scrolls to 700 goes to 700. An offset of 0 needs no jump, as a new controller starts
        // there.
        if (!picks_.empty() && picks_.top().offset > 0) {
            const double offset = picks_.top().offset;
            addPostFrameCallback([this, offset] {
                if (detailScroll_ && detailScroll_->hasExtent()) detailScroll_->jumpTo(std::min(offset, detailScroll_->maxScrollExtent()));
            });
        }
    }

    void wholeCar() {
        // The ticks are not part of the stack, so they are still there when a system is opened
        // again.
        setState([this] { picks_.clear(); });
    }

    // A tap on the map: the one part there, or a sheet of what sits there.
    void tapMap(std::shared_ptr<const WiringMap> map, QStringList parts, QString zone) {
        // Exactly one part opens directly. Several parts, or a zone with none, go to the sheet,
        // which also lists the modules of the zone.
        if (parts.size() == 1) {
            pick(WiringPick{.kind = WiringPickKind::part, .id = parts.front()});
            return;
        }
        run(nearSheet(map, parts, zone));
    }

    rt::Task<void> nearSheet(std::shared_ptr<const WiringMap> map, QStringList parts, QString zone) {
        // These are plain pointers into the map. The builder captures the shared map next to them,
        // which keeps them valid while the sheet is up.
        const std::vector<const WiringModule*> modules = wiringModulesIn(*map, zone);
        auto builder = [this, map, parts, zone, modules](tk::BuildContext& c) -> tk::WidgetPtr {
            return wiringNearSheet(c, rows_, *books_.book, *map, parts, zone, modules);
        };
        auto shown = tk::showModalBottomSheet<WiringPick>(context(), builder, tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-near-sheet")});
        const std::optional<WiringPick> answer = co_await std::move(shown);
        if (!answer) co_return;
        // The answer goes the same way as a tap on a row, so the scroll offset is saved and an
        // item already on top is not stacked again.
        pick(*answer);
    }

    // ---------------------------------------------------------- the pages

    tk::WidgetPtr browsePage(tk::BuildContext& ctx, const WiringBrowseArgs& a) {
        std::vector<tk::WidgetPtr> actions;
        // build sets carName exactly when there is a variant, so it can be read here without a
        // check of its own. Name and id are copied, as the button outlives the args.
        if (a.variant)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::schema)),
                                              .onPressed = [this, name = *a.carName, id = a.variant->id] {
                                                  pushPage(context(), tk::pageRoute(CarDiagramsScreen({.carLabel = name, .variantId = id}), QStringLiteral("CarDiagramsScreen")));
                                              },
                                              .tooltip = L10nX::l(ctx).dgTitle(),
                                              .key = "dg-open"}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(books_.book->ui(QStringLiteral("title"))), .actions = std::move(actions)}),
                             .body = browse_.build(ctx, books_.book, a),
                             .key = "wir-browse"});
    }

    // The test path of a system on the map: its parts numbered in step order.
    void light(WiringScene& scene, const WiringSystem& s, const MerLook& look) {
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const auto& step = s.steps[i];
            // Numbers start at 1, so the part of steps[0] gets 1. The route takes one entry for
            // each step in step order, so a part tested twice is passed twice, with the wire
            // colour of the step's role.
            scene.numbers.emplace(step.part.id, int(i) + 1);
            scene.route.emplace_back(step.part.id, wiringWireColour(*circuits_.book, step.role, look));
        }
    }

    // The item on top of the stack: its title and page, and what the map marks of it.
    struct Opened {
        // The title stays unset when the map has no such item, which build takes as the sign to
        // show the browse page.
        std::optional<QString> title, subline;
        std::vector<tk::WidgetPtr> sections;
    };
    Opened opened(tk::BuildContext& ctx, const std::shared_ptr<const WiringMap>& map, const std::optional<QString>& carName, WiringScene& scene) {
        const MerLook look = MerLook::of(ctx);
        // The caller has checked that the stack is not empty. This reference is for use within the
        // call only, as a push could move the items.
        const WiringPick& top = picks_.top();
        Opened out;
        switch (top.kind) {
            case WiringPickKind::part:
                if (const WiringPart* part = map->part(top.id)) {
                    // A single part is both lit and named on the map, while the systems below mark
                    // their parts by number.
                    scene.lit.insert(part->id);
                    scene.named = part->id;
                    out = {part->name, part->what, details_.partDetail(ctx, map, *part, fixSection(ctx, map, *part, carName))};
                }
                break;
            case WiringPickKind::system:
                if (const WiringSystem* s = map->system(top.id)) {
                    light(scene, *s, look);
                    out = {s->name, s->what, details_.systemBody(ctx, *map, *s, top)};
                }
                break;
            case WiringPickKind::symptom:
                for (const WiringSymptom& s : map->symptoms) {
                    if (s.id != top.id) continue;
                    // The system the user opened within the symptom, or the first one when none
                    // was opened or the symptom no longer has it. It stays null only for a symptom
                    // without systems, and then nothing is lit.
                    const WiringSystem* open = nullptr;
                    for (const WiringSystem& sys : s.systems)
                        if (top.system && sys.id == *top.system) open = &sys;
                    if (!open && !s.systems.empty()) open = &s.systems.front();
                    if (open) light(scene, *open, look);
                    out = {s.name, std::nullopt, details_.symptomDetail(ctx, *map, s, open, top)};
                    break;
                }
                break;
            case WiringPickKind::module:
                for (const WiringModule& m : map->modules) {
                    if (m.id != top.id) continue;
                    // A module is marked by its zones and not by parts, each with how the place is
                    // known.
                    for (const auto& place : m.places) scene.setZone(place.zone, place.how);
                    out = {m.name, m.what, details_.moduleDetail(ctx, *map, m, top.code)};
                    break;
                }
                break;
        }
        // The focus counts only for a part among the numbered steps, so in practice for a system
        // or a symptom. One that is not on the lit path would otherwise narrow the map to
        // something the page does not list.
        if (top.focus && scene.numbers.count(*top.focus)) scene.focus = scene.named = top.focus;
        return out;
    }

    // The page of the item on top: its title, the map with the item marked
    // (folded away on request), and its sections.
    tk::WidgetPtr detail(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> map, const WiringScene& scene, const QString& title,
                         const std::optional<QString>& subline, std::vector<tk::WidgetPtr> sections) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const WiringPick& top = picks_.top();

        const std::optional<wiring::WiringView> view = viewOf(*map, scene);
        const bool any = scene.any();
        // Until the user folds or unfolds the map, it is shown when the window is at least 560
        // high. After that the user's choice holds for the items opened later as well. A scene
        // that marks nothing has no map and no fold button.
        const bool mapShown = any && (mapShown_ ? *mapShown_ : tk::MediaQuery::of(ctx).height >= 560);
        std::vector<tk::WidgetPtr> actions;
        if (any)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(mapShown ? glyph::expand_less : glyph::map)),
                                              .onPressed = [this, mapShown] { setState([this, mapShown] { mapShown_ = !mapShown; }); },
                                              .tooltip = mapShown ? l.wirMapHide() : book.ui(QStringLiteral("show")),
                                              .key = "wir-fold"}));
        actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::directions_car)), .onPressed = [this] { wholeCar(); }, .tooltip = book.ui(QStringLiteral("back_map")), .key = "wir-home"}));

        // Another serial means another opening, which gets a fresh controller and starts at the
        // top. Rebuilds of the same opening keep theirs, so ticking a step does not move the page.
        if (!detailScroll_ || detailSerial_ != top.serial) {
            detailScroll_ = std::make_shared<tk::ScrollController>();
            detailSerial_ = top.serial;
        }
        std::vector<tk::WidgetPtr> list;
        if (subline && !subline->isEmpty()) list.push_back(tk::Text(*subline, {.style = theme.textTheme.bodyMedium}));
        for (auto& s : sections) list.push_back(std::move(s));
        list.push_back(tk::SizedBox({.height = 10}));
        list.push_back(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));

        // The builder runs at layout, after this method has returned, so what it needs is captured
        // by value.
        auto body = tk::LayoutBuilder([this, map, scene, view, mapShown, title, list, look](tk::BuildContext& c, const tk::BoxConstraints& box) {
            const auto& theme = tk::Theme::of(c);
            std::vector<tk::WidgetPtr> col;
            col.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 8},
                                       .child = tk::Text(title, {.style = theme.textTheme.titleLarge, .maxLines = 3, .overflow = tk::TextOverflow::ellipsis, .key = "wir-title"})}));
            if (mapShown) {
                // Falls back to the window's height when the box reports none.
                const double available = box.maxHeight > 0 ? box.maxHeight : tk::MediaQuery::of(c).height;
                // The map takes 0.4 of the height, held between 220 and 420 but to no more than
                // 0.7 of it: 800 gives 320, 1200 gives 480 cut to 420, and 300 gives 120, raised
                // to 220 and then cut to 210. The last limit leaves the list some room in a low
                // window.
                const double h = std::min(std::clamp(available * 0.4, 220.0, 420.0), available * 0.7);
                col.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .right = 16},
                                           .child = tk::SizedBox({.height = h, .child = carMap(c, map, scene, view, h)})}));
                col.push_back(tk::Container({.color = look.divider().withOpacity(0.6), .height = 1}));
            }
            // The serial in the key makes the list of another opening a new widget rather than the
            // old one with its scroll state. The list takes whatever height the title and the map
            // leave.
            col.push_back(tk::Expanded(tk::SizedBox({.child = tk::ListView({.controller = detailScroll_,
                                                                             .padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 28},
                                                                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                      .spacing = 10,
                                                                                                      .children = list})},
                                                                             .key = "wir-detail"}),
                                                     .key = tk::Key(QStringLiteral("wir-pick-%1").arg(detailSerial_))})));
            return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)});
        });
        // The arrow asks the navigator and so passes through the PopScope in build: it takes one
        // item off while there are items above the base, like the system's own back.
        return tk::Scaffold({.appBar = tk::AppBar({.leading = tk::IconButton({.icon = tk::Icon(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}),
                                                                              .onPressed = [this] { tk::Navigator::maybePop(context()); },
                                                                              .tooltip = tk::ToolkitLabels::of(ctx).backButtonTooltip,
                                                                              .key = "wir-back"}),
                                                   .title = tk::Text(book.ui(QStringLiteral("title"))),
                                                   .actions = std::move(actions)}),
                             .body = body,
                             .key = "wir-detail-page"});
    }

    // The window of the map onto what the scene marks (the part in focus
    // alone when there is one); none when it marks no zone the map has.
    static std::optional<wiring::WiringView> viewOf(const WiringMap& map, const WiringScene& scene) {
        QStringList zones;
        const auto addPlaces = [&](const QString& id) {
            if (const WiringPart* p = map.part(id))
                for (const auto& place : p->places) zones << place.zone;
        };
        // A focus narrows the view to that one part, even though the rest of the path is still
        // marked in the scene.
        if (!scene.focus) {
            for (const QString& id : scene.lit) addPlaces(id);
            for (const auto& [id, n] : scene.numbers) addPlaces(id);
            for (const auto& [z, how] : scene.zones) zones << z;
        } else {
            addPlaces(*scene.focus);
        }
        // One zone the map knows is enough for a view, and the full list is then handed on. When
        // none is known there is nothing to aim at.
        for (const QString& z : zones)
            if (map.zone(z)) return wiring::wiringView(map, zones);
        return std::nullopt;
    }

    // The offer to report where a part really sits: to members who may work
    // on the car, once a known car is chosen.
    std::vector<tk::WidgetPtr> fixSection(tk::BuildContext& ctx, const std::shared_ptr<const WiringMap>& map, const WiringPart& part,
                                          const std::optional<QString>& carName) {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const WiringBook& book = *books_.book;
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& user = app.user();
        const bool member = user && !user->isGuest;
        // At a workshop the section is missing altogether without the "work" right. Elsewhere a
        // guest does get the button, with the sign-in text on it, and fixReport then asks for an
        // account.
        if (app.atShop()) {
            const auto place = app.place();
            const bool may = member && place && place->may.contains(QStringLiteral("work"));
            if (!may) return {};
        }
        // A report needs a known car, so a hint takes the button's place until there is one. car_
        // was set by mapFor earlier in the same build.
        if (!car_.model || !carName)
            return {tk::Text(book.ui(QStringLiteral("fix_need_car")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "wir-fix-need-car"})};
        return {tk::Align({.alignment = tk::Alignment::centerStart(),
                           .child = tk::OutlinedButton({.onPressed = [this, map, part, name = *carName] { reportFix(map, part, name); },
                                                        .icon = tk::Icon(merIcon(glyph::flag)),
                                                        .child = tk::Text(book.ui(member ? QStringLiteral("fix_title") : QStringLiteral("fix_sign_in"))),
                                                        .key = "wir-fix"})})};
    }

    rt::Task<void> fixReport(std::shared_ptr<const WiringMap> map, WiringPart part, QString carName) {
        // The report page opens only after this answers yes. Map and part came in by value, so
        // they are still valid after the wait.
        const bool yes = co_await needAccount(context().ref());
        if (!yes) co_return;
        // The report needs the map and part as shown here, so it opens as this
        // screen's own page rather than from a name.
        auto shown = WiringFixScreen::open(context(), {.map = std::move(map), .part = std::move(part), .car = car_, .carName = std::move(carName)});
        co_await std::move(shown);
    }

    BookWait<WiringBook> books_;
    BookWait<CircuitBook> circuits_;
    bool rightHand_ = false;
    bool lines_ = true;
    bool prefsRead_ = false;
    bool codeOpened_ = false;
    bool chooserOpened_ = false;
    // A copy and not a pointer into the catalogue; unset means that the start car applies.
    std::optional<Variant> chosen_;
    bool variantLooked_ = false;
    // Written by mapFor alone and describes the car of the last map asked for.
    wiring::WiringCar car_;
    WiringPicks picks_;
    // Unset until the user presses the fold button, which is different from folded.
    std::optional<bool> mapShown_;
    std::shared_ptr<tk::ScrollController> detailScroll_;
    // Serials start at 1, so -1 matches no item and the first detail page makes its controller.
    int detailSerial_ = -1;
    std::shared_ptr<const WiringMap> lastMap_;
    QString lastMapKey_;
    // Diesel choices made on this screen, by variantKey.
    std::map<QString, bool> pendingDiesel_;
    UsageSlot usage_;
    // The last three members are built from references to those above them and to one another.
    // Members are initialised in the order of declaration, so these have to stay below books_,
    // circuits_ and picks_, with rows_ first.
    WiringRows rows_{books_, [this](WiringPick p) { pick(std::move(p)); }};
    WiringBrowse browse_{*this, rows_, token()};
    WiringDetails details_{*this, rows_, picks_, books_, circuits_};
};

}  // namespace wiring_screen_detail

// Named one by one: a whole namespace brought in here would meet the names
// of the files built after this one in the same unity batch.
using wiring_screen_detail::catalogOf;
using wiring_screen_detail::currentYear;
using wiring_screen_detail::ScreenState;
using wiring_screen_detail::variantKey;

std::unique_ptr<tk::StateBase> WiringScreen::createState() const { return std::make_unique<ScreenState>(); }

// ------------------------------------------------------------------ car choice

WiringAreas wiringAreas(tk::BuildContext& context) {
    return {AppScope::of<WiringFacade>(context), AppScope::of<ShopFacade>(context), AppScope::of<LogFacade>(context)};
}

const Variant* wiringStartCar(const WiringAreas& app) {
    // A workshop starts with the car it looked at last. An owner gets the variant of the current
    // vehicle, and a recent car only when there is no vehicle at all. A vehicle whose variant is
    // unknown gives null, since a recent car's map would pass for that vehicle's.
    if (app.shop.atShop()) {
        const auto recent = wiringRecentCars(app.wiring);
        return recent.empty() ? nullptr : recent.front();
    }
    if (const Variant* v = app.wiring.currentVariant()) return v;
    if (!app.wiring.currentVehicle()) {
        const auto recent = wiringRecentCars(app.wiring);
        return recent.empty() ? nullptr : recent.front();
    }
    return nullptr;
}

std::vector<const Variant*> wiringRecentCars(WiringFacade& app) {
    std::vector<const Variant*> out;
    const CatalogBundle& catalog = catalogOf(app);
    // Ids the catalogue does not know are skipped and the stored order is kept. wiringRecentAfter
    // puts the newest first, so the front is the car chosen last.
    for (const QString& id : app.wiringChoices().recentCars())
        if (const Variant* v = catalog.variant(id)) out.push_back(v);
    return out;
}

QStringList wiringRecentAfter(WiringFacade& app, const QString& variantId) {
    QStringList out{variantId};
    int n = 0;
    for (const Variant* v : wiringRecentCars(app)) {
        if (v->id == variantId) continue;
        // The new id and at most four others make five. With a, b, c, d, e stored, choosing f
        // gives f, a, b, c, d and drops e. Choosing c gives c, a, b, d, e: the skip above comes
        // before the count, so moving a car up loses none.
        if (n++ >= 4) break;
        out << v->id;
    }
    return out;
}

bool wiringDiesel(const WiringAreas& app, const Variant* variant, bool other) {
    // The sources are asked from the surest to the weakest: the user's own choice, the trim's
    // name, then the fuel bought for the car.
    if (const std::optional<bool> chosen = app.wiring.wiringChoices().diesel(variantKey(variant))) return *chosen;
    // The English trim name is searched whatever language is shown. The word has to stand alone:
    // "2.0 Diesel" matches, "Turbodiesel" does not.
    if (variant && QRegularExpression(QStringLiteral("\\bdiesel\\b"), QRegularExpression::CaseInsensitiveOption).match(variant->trim.of(u"en")).hasMatch())
        return true;
    if (other) return false;
    const auto vehicle = app.log.currentVehicle();
    if (app.shop.atShop() || !vehicle) return false;
    // The expenses belong to the current vehicle, so they tell something about a given variant
    // only when it is that vehicle's own.
    if (variant) {
        const Variant* mine = app.log.currentVariant();
        if (!mine || mine->id != variant->id) return false;
    }
    // The car's expenses are read off the window's thread the first time;
    // their landing notifies and the guess is made again.
    if (!app.log.carLogLoaded(vehicle->id, {CarLogPart::expenses})) return false;
    // The first real fuel entry with a type decides, in the order the log gives them. Other
    // expenses, simulated entries and entries without a type are passed over.
    for (const Expense& e : app.log.ownerLog().expensesView().entries(vehicle->id)) {
        if (e.category != u"fuel" || !e.fuelType || e.simulated) continue;
        return *e.fuelType == u"diesel";
    }
    return false;
}

wiring::WiringCar wiringCarOf(const WiringAreas& app, const Variant* variant, bool other, bool rightHand) {
    wiring::WiringCar car;
    if (variant) {
        car = wiring::WiringCar::of(catalogOf(app.wiring), *variant, rightHand, currentYear(app.wiring));
    } else {
        // Without a variant only the drive side and the powertrain are known. The powertrain comes
        // from the current vehicle when the user is an owner looking at their own car, and is
        // "ice" whenever that gives nothing.
        car.rightHand = rightHand;
        if (!app.shop.atShop() && !other) car.powertrain = app.wiring.currentPowertrain().value_or(QStringLiteral("ice"));
        if (car.powertrain.isEmpty()) car.powertrain = QStringLiteral("ice");
    }
    // The fuel is looked into for an "ice" powertrain only. withDiesel returns the changed car, so
    // its result has to be assigned.
    if (car.powertrain == u"ice") car = car.withDiesel(wiringDiesel(app, variant, other));
    return car;
}

std::shared_ptr<const wiring::WiringMap> wiringMapOf(const WiringAreas& app, const wiring::WiringBook& book, const Variant* variant) {
    // The start car may be null as well, and wiringCarOf then works from the powertrain alone. The
    // drive side is passed as false, and the map is made anew at each call, without the screen's
    // cache.
    if (!variant) variant = wiringStartCar(app);
    return book.forCar(wiringCarOf(app, variant, false, false));
}

QString wiringYears(const Variant& v, int currentYear) {
    // No first year means no range at all, and wiringCarName then leaves the piece out.
    if (!v.yearFrom) return {};
    if (v.yearTo && *v.yearTo == *v.yearFrom) return QString::number(*v.yearFrom);
    QString out = QString::number(*v.yearFrom) + QChar(0x2013);
    // A last year still ahead counts as open. In 2024 a car of 2005 to 2012 gives "2005–2012", one
    // of 2020 to 2026 or without a last year gives "2020–", and one of 2015 to 2015 has already
    // returned "2015".
    if (v.yearTo && *v.yearTo <= currentYear) out += QString::number(*v.yearTo);
    return out;
}

QString wiringCarName(const CatalogBundle& catalog, const Variant& variant, const QString& lang, int currentYear) {
    const CarModel* model = catalog.model(variant.modelId);
    // The make is reached through the model, so a model the catalogue lacks leaves out both names,
    // and the years and the trim remain.
    const Make* make = model ? catalog.make(model->makeId) : nullptr;
    QStringList pieces;
    if (make) pieces << make->names.of(lang);
    if (model) pieces << model->names.of(lang);
    const QString years = wiringYears(variant, currentYear);
    if (!years.isEmpty()) pieces << ltrIsolate(years);
    pieces << variant.trim.of(lang);
    // Empty names are taken out before joining, as they would leave double spaces. QString()
    // compares equal to any empty string, so this catches them all.
    pieces.removeAll(QString());
    return pieces.join(u' ');
}

}  // namespace mer
