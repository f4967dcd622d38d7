/*
 * Builds the film card and the folding tile of the training pages, and decides whether and how a
 * feature named by its id can be opened from there. The decision runs in three steps: the facades
 * are read into a plain set of facts, the facts and the id give a target, and the target becomes a
 * function that the tile's button calls. A missing target means the tile offers nothing to open,
 * while a target that is not ready means the feature needs a car first. Playing a film is
 * separate: its address is adjusted, the system is asked to open it, and the film counts as
 * watched only if that worked.
 */
#include "lib/ui/training/training_parts.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/core/training/training_desk.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/home_shell.h"
#include "lib/ui/shell/shell_services.h"
#include "toolkit/platform/services.h"

#include <QHash>
#include <algorithm>
#include <QUrlQuery>

namespace mer {
namespace training_parts_detail {

// The features that open a page of the route table; the conditions of
// "family", "sale", "shop", "request" and "vin" are checked apart ("family"
// opens the sharing of the current car).
const QHash<QString, AnyPage>& screens() {
    // Built on the first call and shared from then on, so the reference and the iterators taken
    // from it stay valid. Several ids may lead to one page, as "obd" and "verdict" do. An id that
    // is absent here and is no tab or vehicle picker has no target.
    static const QHash<QString, AnyPage> rows{
        {"themes", ThemesPage{}},
        {"notify", NotificationsPage{}},
        {"link", DevicesPage{}},
        {"family", ShareCarPage{}},
        {"transfer", TransferPage{}},
        {"obd", ObdPage<ObdMode::scan>{}},
        {"verdict", ObdPage<ObdMode::scan>{}},
        {"live", ObdPage<ObdMode::live>{}},
        {"battery12", ObdPage<ObdMode::battery>{}},
        {"catalyst", ObdPage<ObdMode::catalyst>{}},
        {"monitor", MonitorPage{}},
        {"symptoms", SymptomPage{}},
        {"lights", LightsPage{}},
        {"outlook", OutlookPage{}},
        {"anycar", AnyCarFaultsPage{}},
        {"visit", ScanVisitPage{}},
        {"tech", TechReportPage{}},
        {"smart", SmartAssistantPage{}},
        {"ask", AiAskPage{}},
        {"memory", AssistantPage{}},
        {"expenses", ExpensesPage{}},
        {"tank", TankPage{}},
        {"finance", FinancePage{}},
        {"year", YearPlanPage{}},
        {"summary", MonthlySummaryPage{}},
        {"records", ServiceRecordsPage{}},
        {"reminders", RemindersPage{}},
        {"season", SeasonPage{}},
        {"parking", ParkingPage{}},
        {"trips", TripsPage{}},
        {"travel", TravelPage{}},
        {"parts", PartsPage{}},
        {"tyres", TyresPage{}},
        {"documents", DocumentsPage{}},
        {"checkpoint", CheckpointPage{}},
        {"fines", FinesPage{}},
        {"loan", LoanPage{}},
        {"emergency", EmergencyPage{}},
        {"accident", AccidentPage{}},
        {"ideas", IdeasPage{}},
        {"resets", ProceduresPage{}},
        {"market", MarketPage{}},
        {"sale", SalePage{}},
        {"shop", ShopPage{}},
        {"request", AskPartPage{}},
        {"repairok", RepairOkPage{}},
        {"buyer", BuyerPage{}},
        {"vin", VinPage{}},
        {"shift", ShiftPage{}},
        {"shiftreport", ShiftPage{}},
        {"dashcam", DashCamPage{}},
        {"drive", DriveModePage{}},
        {"carweb", CarWaysPage{}},
        {"carhome", CarWaysPage{}},
        {"auto", CarWaysPage{}},
        {"inspection", InspectionPage{}},
        {"odometer", OdometerPage{}},
        {"passport", PassportPage{}},
        {"contract", ContractPage{}},
        {"battery", BatteryPage{}},
        {"twin", TwinPage{}},
        {"centers", CentersPage{}},
        {"quotes", WorkshopsPage{}},
        {"import", ImportPage{}},
    };
    return rows;
}

// Features that open without a car.
bool readyWithoutCar(const QString& id) {
    // Being listed here does not make a feature available; it just lets the target count as ready
    // with no current car. Ids such as "code" and "language" lead to a tab and not to a page of
    // the table above.
    static const QSet<QString> ids{"language", "themes",  "notify", "code",   "symptoms", "lights",  "anycar", "walkie",
                                   "emergency", "buyer",  "inspection", "contract", "centers", "shop", "request", "auto",
                                   "carhome",  "carweb",  "ideas",  "vehicle", "privacy", "link",    "resets"};
    return ids.contains(id);
}

// ---- the film card

constexpr double kLargeMost = 640;       // widest large film card

// True for an absolute http or https address with a host. A bare name such as "poster.jpg" has no
// scheme and fails, so no load is tried for it.
bool webAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// State of one film card. It holds the poster's bytes and draws the same card with or without
// them, so the layout does not jump when the picture arrives.
class FilmCardState : public tk::State<FilmCard> {
public:
    void initState() override { loadPoster(); }
    void didUpdateWidget(const FilmCard& old) override {
        // The widget is replaced whenever the parent rebuilds, for example when the film becomes
        // watched. Comparing the addresses avoids dropping and loading the same poster again.
        if (old.args.film.poster != widget().args.film.poster) loadPoster();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const FilmCardArgs& a = widget().args;
        const bool large = a.large;
        const QString clock = a.film.clock();

        // One sentence for screen readers: the watch label and the title, then the running time if
        // known, then the watched mark. It must carry all of this, because the texts inside the
        // card are hidden from them below.
        QString spoken = l.trnWatch() + l.labelColon() + a.film.title;
        if (!clock.isEmpty()) spoken += u' ' + clock;
        if (a.watched) spoken += QStringLiteral(", ") + l.trnWatched();

        // The film icon stands in while there are no bytes, and also when the bytes that came
        // cannot be decoded as a picture.
        tk::WidgetPtr picture =
            poster_ ? tk::WidgetPtr(tk::Image::memory(*poster_, {.fit = tk::BoxFit::cover,
                                                                  .errorBuilder = [](tk::BuildContext&) -> tk::WidgetPtr { return filmIcon(); }}))
                    : filmIcon();
        // The diameter of the play button; its icon takes 60 percent of it, about 31 of 52 on a
        // large card.
        const double play = large ? 52 : 36;
        // Later layers are drawn over earlier ones, so the picture has to come first and the
        // badges after it.
        std::vector<tk::WidgetPtr> layers{
            tk::Positioned::fill(picture),
            tk::Positioned({.right = 10, .bottom = 10,
                            .child = tk::Container({.decoration = tk::BoxDecoration{.color = look.vivid(), .shape = tk::BoxShape::circle},
                                                    .width = play, .height = play,
                                                    .alignment = tk::Alignment::center(),
                                                    .child = tk::Icon(merIcon(glyph::play_arrow), {.size = play * 0.6, .color = look.onVivid()})})}),
        };
        // A film without a known length gets no badge, as an empty dark box would remain
        // otherwise. The text runs left to right so that the digits keep their order in a
        // right-to-left language.
        if (!clock.isEmpty())
            layers.push_back(tk::Positioned({.left = 10, .bottom = 10,
                                             .child = tk::Container({.padding = tk::EdgeInsets::symmetric(6, 2),
                                                                     .decoration = tk::BoxDecoration{.color = tk::Color(0xB3000000u), .borderRadius = tk::BorderRadius::circular(6)},
                                                                     .child = tk::Text(clock, {.style = theme.textTheme.labelSmall.merge({.color = tk::Color(0xFFFFFFFFu)}),
                                                                                               .textDirection = tk::TextDirection::ltr}),
                                                                     .key = tk::Key(QStringLiteral("film-clock-") + a.film.key)})}));
        // Placed by the start edge, so the mark changes sides with the reading direction, while
        // the clock and the play button keep to fixed sides.
        if (a.watched)
            layers.push_back(tk::Positioned({.top = 8, .start = 8,
                                             .child = tk::Icon(merIcon(glyph::check_circle), {.size = large ? 28 : 22, .color = look.accent()}),
                                             .key = tk::Key(QStringLiteral("film-watched-") + a.film.key)}));

        // The height follows from the width the parent gives, at 16 to 9: a width of 640 gives
        // 360. The layers are captured by value because the builder runs after this method has
        // returned.
        const tk::WidgetPtr frame = tk::LayoutBuilder([layers](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            return tk::SizedBox({.width = c.maxWidth, .height = c.maxWidth * 9.0 / 16.0, .child = tk::Stack({.fit = tk::StackFit::expand, .children = layers})});
        });
        const tk::TextStyle titleStyle = large ? theme.textTheme.titleMedium : theme.textTheme.bodyMedium;
        // The picture and the title act as one button with the sentence built above; without the
        // exclusion the title and the clock would be read out a second time.
        const tk::WidgetPtr card = tk::Semantics({.label = spoken,
                              .button = true,
                              .excludeSemantics = true,
                              .child = tk::GestureDetector({.onTap = a.onTap,
                                                            .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                 .spacing = 6,
                                                                                 .children = {tk::DecoratedBox({.decoration = tk::BoxDecoration{.color = tk::Color(0xFF000000u), .borderRadius = tk::BorderRadius::circular(14)},
                                                                                                                .child = frame}),
                                                                                              tk::Text(a.film.title, {.style = titleStyle, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}})})});
        // Small cards take whatever width their parent gives them; the cap below is for the large
        // one.
        if (!large) return card;
        // The large film keeps a watchable size in a wide window.
        return tk::LayoutBuilder([card](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // At 900 wide the card takes 640 and sits at the start edge; at 400 it takes the full
            // 400.
            return tk::Align({.alignment = tk::Alignment::centerStart(), .child = tk::SizedBox({.width = std::min(c.maxWidth, kLargeMost), .child = card})});
        });
    }

private:
    static tk::WidgetPtr filmIcon() { return tk::Center(tk::Icon(merIcon(glyph::movie), {.size = 40, .color = tk::Color(0xB3FFFFFFu)})); }

    // Finds the picture for the current address: none for an address that is no web address, at
    // once if the image store holds it, otherwise by a load that ends in setState(). The callers
    // are the two lifecycle hooks, which is why the direct assignments here need no setState().
    void loadPoster() {
        // The old bytes go first, so that a card reused for another film does not show the
        // previous poster while the new one loads.
        poster_.reset();
        const QString address = widget().args.film.poster;
        if (!webAddress(address)) return;
        DirectoryImages& images = AppScope::read<HomeFacade>(context()).images();
        if (std::optional<QByteArray> held = images.cached(address)) {
            poster_ = std::move(held);
            return;
        }
        // The task gets the state's own token, which ties the load to the life of this card.
        run(fetch(&images, address, token(), this));
    }

    // Static, with the state passed as a pointer, so that the use of it stands out: after the wait
    // the card may be gone or may show another film.
    static rt::Task<void> fetch(DirectoryImages* images, QString address, rt::LiveToken alive, FilmCardState* self) {
        // Ties the coroutine to the card's token before the first real wait. The lines after the
        // load use the state's pointer without a check of their own and depend on this one.
        co_await rt::ownedBy(alive);
        std::optional<QByteArray> bytes = co_await images->load(address);
        // A failed load leaves the icon in place. Bytes that arrive after the card has moved to
        // another poster are dropped, since a slow first load could otherwise replace the newer
        // picture.
        if (!bytes || self->widget().args.film.poster != address) co_return;
        self->setState([&] { self->poster_ = std::move(bytes); });
    }

    // Empty while loading, after a failure and for a film without a usable address; build() shows
    // the icon in each of these cases.
    std::optional<QByteArray> poster_;
};

// ---- a numbered step

tk::WidgetPtr stepLine(tk::BuildContext& ctx, int number, const QString& text) {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    // The number and the text are aligned at the top, so the circle stays beside the first line
    // when a long step wraps.
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 10,
                    .children = {tk::Container({.decoration = tk::BoxDecoration{.color = look.accent(), .shape = tk::BoxShape::circle},
                                                .width = 24, .height = 24,
                                                .alignment = tk::Alignment::center(),
                                                .child = tk::Text(QString::number(number), {.style = theme.textTheme.labelSmall.merge({.fontWeight = 700, .color = look.onAccent()})})}),
                                 tk::Expanded({.child = tk::Text(text)})}});
}

}  // namespace training_parts_detail

// The desk belongs to the home facade: the caller must not delete it, nor use the pointer after
// the app has gone.
TrainingDesk* trainingDeskOf(tk::BuildContext& context) {
    return &AppScope::of<HomeFacade>(context).training();
}

// Works from its arguments and fixed tables alone, so the same facts give the same answer. An
// empty result means the feature cannot be opened now; a result with ready unset means that it
// could be, once there is a car.
std::optional<TrainingTarget> trainingTarget(const TrainingFacts& facts, const QString& id) {
    using namespace training_parts_detail;
    // Checked first, so a feature that is switched off has no target, whatever the other facts
    // say.
    if (facts.control.isOff(id)) return std::nullopt;
    const bool ready = readyWithoutCar(id) || facts.vehicleId.has_value();
    TrainingTarget t;
    t.ready = ready;
    // Ids that lead to a tab of the home shell; two ids may share a tab, as "home" and "setup" do.
    static const QHash<QString, int> tabs{{"home", HomeShell::home}, {"setup", HomeShell::home}, {"code", HomeShell::code},
                                          {"language", HomeShell::settings}, {"privacy", HomeShell::settings}};
    if (tabs.contains(id) || id == u"vehicle") {
        // Tabs and the vehicle picker belong to the shell, so they need it to be running. They do
        // not need onboarding to be finished, which is checked for pages below.
        if (!facts.shellLive) return std::nullopt;
        t.kind = id == u"vehicle" ? TrainingTarget::Kind::vehiclePicker : TrainingTarget::Kind::tab;
        // For "vehicle" the lookup finds nothing and gives a default value; the picker ignores the
        // tab.
        t.tab = tabs.value(id);
        return t;
    }
    const auto row = screens().constFind(id);
    if (row == screens().constEnd() || !facts.onboarded) return std::nullopt;
    // True with no car at all, so "sale" keeps its target and the tile can say that a car is
    // needed. It is false for a car shared by someone else, and "sale" is then refused.
    const bool ownCar = !facts.vehicleId || !facts.vehicleShared;
    // Stricter than the rule for a sale: sharing needs a current car that is the user's own, so
    // without a car there is no target and no hint either.
    if (id == u"family" && !(facts.vehicleId && !facts.vehicleShared)) return std::nullopt;
    if (id == u"sale" && !ownCar) return std::nullopt;
    if (id == u"shop" && !facts.shopOpen) return std::nullopt;
    // Asking for a part needs the shop to be open and to accept requests; the shop page itself
    // needs just the first.
    if (id == u"request" && !(facts.shopOpen && facts.shopRequests)) return std::nullopt;
    if (id == u"vin" && !facts.vehicleData) return std::nullopt;
    t.kind = TrainingTarget::Kind::page;
    // The sharing page must name the car, so it is built here and not taken from the table, whose
    // row just marks the id as known. Reading the id is valid because the check above has refused
    // the case without a car.
    t.page = id == u"family" ? AnyPage(ShareCarPage{.vehicleId = *facts.vehicleId}) : *row;
    return t;
}

// Takes a snapshot of the app's state, so that the rules in trainingTarget() need no facade. The
// snapshot does not follow later changes; it has to be taken again for each decision.
TrainingFacts trainingFactsOf(AccountFacade& app, HomeFacade& home, DiagnosisFacade& diagnosis) {
    TrainingFacts f;
    // Without control settings a default set is used, and the switch check then works on that.
    f.control = app.control().value_or(AppControl{});
    f.shellLive = HomeShell::live();
    f.onboarded = app.onboarded();
    // With no current car the id stays empty, which the rules read as "no car"; the shared flag
    // has no meaning then.
    if (const std::optional<Vehicle> car = app.currentVehicle()) {
        f.vehicleId = car->id;
        f.vehicleShared = car->shared;
    }
    const Shop& shop = home.shop().shop();
    f.shopOpen = shop.open;
    f.shopRequests = shop.requests;
    f.vehicleData = diagnosis.guide().vehicleData;
    return f;
}

// Joins the two steps above and wraps the target in a function to call on a tap. The choice of
// page is fixed here, so a change of car afterwards takes effect with the next call of this
// method.
std::optional<TrainingOpening> trainingPage(AccountFacade& app, HomeFacade& home, DiagnosisFacade& diagnosis,
                                            const QString& id) {
    const std::optional<TrainingTarget> target = trainingTarget(trainingFactsOf(app, home, diagnosis), id);
    if (!target) return std::nullopt;
    TrainingOpening page;
    page.ready = target->ready;
    // Copied so that the function owns its target; the local optional is gone by the time the
    // button is tapped.
    const TrainingTarget t = *target;
    page.open = [t](tk::BuildContext& context) {
        switch (t.kind) {
            case TrainingTarget::Kind::tab: HomeShell::goTo(context, t.tab); break;
            case TrainingTarget::Kind::vehiclePicker: {
                // Opening the picker is a task that can outlast this call, so it gets a reference
                // that can tell whether the widget is still there, and not the context itself.
                const tk::ContextRef ref = context.ref();
                runWhileMounted(ref, [&] { return openVehiclePicker(ref); });
                break;
            }
            case TrainingTarget::Kind::page: openRoute(context, t.page); break;
        }
    };
    return page;
}

// Returns the address with "app=1" in its query exactly once and keeps the other items in their
// order. A query of "v=abc&app=0&app=2" becomes "v=abc&app=1".
QUrl filmAddress(const QString& watch) {
    QUrl url(watch);
    QUrlQuery query(url);
    QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QList<std::pair<QString, QString>> out;
    bool set = false;
    for (const auto& [key, value] : items) {
        // The first "app" item keeps its place but gets the value 1, whatever it had; further ones
        // are dropped.
        if (key == u"app") {
            if (!set) out.append({key, QStringLiteral("1")});
            set = true;
            continue;
        }
        out.append({key, value});
    }
    // An address without the item gets it at the end, so "v=abc" becomes "v=abc&app=1".
    if (!set) out.append({QStringLiteral("app"), QStringLiteral("1")});
    QUrlQuery next;
    next.setQueryItems(out);
    url.setQuery(next);
    return url;
}

// Opens the film and then either marks it as watched or shows a message. All that is needed
// afterwards is fetched from the context before the wait, because the page may be closed by the
// time the system answers.
rt::Task<void> watchFilm(tk::ContextRef context, TrainingFilm film) {
    if (!context) co_return;
    TrainingDesk* desk = trainingDeskOf(*context);
    const std::shared_ptr<tk::LinkOpener> links = tk::PlatformScope::of(*context).links;
    auto* messenger = tk::ScaffoldMessenger::maybeOf(*context);
    // Without a messenger the token stays a default one; the message step tests both, so the
    // pointer is not used once its owner has gone.
    const rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
    const QString failed = L10nX::l(*context).centerOpenFailed();
    // A weak reference, so that this task can see the end of the app's objects without keeping
    // them alive.
    const std::weak_ptr<const void> appAlive = AppScope::read<GarageFacade>(*context).appLifetime();

    bool opened = false;
    const QUrl address = filmAddress(film.watch);
    const QString scheme = address.scheme().toLower();
    // Anything but a valid http or https address is not handed to the system; it counts as not
    // opened and leads to the message.
    if (links && address.isValid() && (scheme == u"https" || scheme == u"http")) {
        try {
            // This build has no browser view inside the program: the film
            // opens in the system's browser.
            opened = co_await links->open(address);
        } catch (...) {
            // A failure to open is handled like a refusal: the user gets the message below and the
            // film stays unwatched.
            opened = false;
        }
    }
    if (opened) {
        // The desk is a plain pointer into the app's objects, which may have ended while the
        // browser was opening. The lifetime check must come before the pointer is used.
        if (desk && !appAlive.expired()) {
            co_await desk->markWatched(film.key);
        }
        co_return;
    }
    if (messenger && messengerAlive) {
        // Hiding the current message first lets the new one appear at once, so repeated taps do
        // not build up a queue.
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(tk::SnackBar({.content = tk::Text(failed)}));
    }
}

std::unique_ptr<tk::StateBase> FilmCard::createState() const { return std::make_unique<training_parts_detail::FilmCardState>(); }

// Builds a fold with the feature's title; inside are its words, the numbered steps, an optional
// note and the way to open it. The opening is worked out again on each build, so the button
// follows the state of the app.
tk::WidgetPtr TrainingTile::build(tk::BuildContext& ctx) const {
    using namespace training_parts_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    AccountFacade& app = AppScope::of<AccountFacade>(ctx);

    std::vector<tk::WidgetPtr> open;
    open.push_back(tk::Text(item.words, {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()})}));
    // Steps are stored from 0 and shown from 1.
    for (int i = 0; i < item.steps.size(); ++i) open.push_back(stepLine(ctx, i + 1, item.steps[i]));
    if (item.extra) open.push_back(tk::Text(*item.extra, {.style = theme.textTheme.bodyMedium.merge({.color = tk::Color(0xFFC2410Cu)}),
                                                          .key = tk::Key(QStringLiteral("training-note-") + item.id)}));
    // There are three outcomes: a button when the feature can be opened, a line saying that a car
    // is needed, or nothing when there is no target.
    if (const std::optional<TrainingOpening> page = trainingPage(app, AppScope::of<HomeFacade>(ctx), AppScope::of<DiagnosisFacade>(ctx), item.id)) {
        if (page->ready) {
            // The page exists only inside this condition, so the button keeps its own copy of the
            // function. On a tap it checks that the tile is still there before it uses the
            // context.
            const auto go = page->open;
            const tk::ContextRef ref = ctx.ref();
            open.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = [go, ref] {
                                                                     if (ref) go(*ref);
                                                                 },
                                                                 .child = tk::Text(l.trnOpen()),
                                                                 .key = tk::Key(QStringLiteral("training-open-") + item.id)})}));
        } else {
            open.push_back(tk::Text(l.trnNeedsCar(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}),
                                                      .key = tk::Key(QStringLiteral("training-needs-car-") + item.id)}));
        }
    }
    return tk::Container({.margin = tk::EdgeInsets::symmetric(0, 4),
                          .decoration = tk::BoxDecoration{.color = look.tile(),
                                                          .border = tk::BorderSide{.color = look.divider().withOpacity(0.6), .width = 1},
                                                          .borderRadius = tk::BorderRadius::circular(16)},
                          .child = tk::ExpansionTile({.title = tk::Text(item.title, {.style = theme.textTheme.titleSmall}),
                                                      .children = {tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 0, .right = 16, .bottom = 14},
                                                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                     .spacing = 10,
                                                                                                     .children = std::move(open)})})},
                                                      .key = tk::Key(QStringLiteral("training-fold-") + item.id)})});
}

}  // namespace mer
