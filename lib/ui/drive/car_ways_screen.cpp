/*
 * Tells which kind of screen the current car has and lists the ways of showing the program in a
 * car, each as a card that opens to its steps. The car's make, model and possible years are put to
 * a guide that is loaded once and kept; its answer gives the kind, how sure that is, and which
 * ways come first. With no guide, no car or no years there is no answer, and the cards stand in
 * their standard order, all closed. Picking a year only stores it and rebuilds, and the answer is
 * worked out afresh in each build.
 */
#include "lib/ui/drive/car_ways_screen.h"

#include "l10n/web_site.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/drive/car_ways.h"
#include "lib/core/records/garage.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <set>

namespace mer {

// The site macro and the path are joined as adjacent string literals, so the macro must itself
// expand to a literal.
QString carWaysInstallPage() { return QStringLiteral(MER_WEB_SITE "/install"); }
QString carWaysCarPage() { return QStringLiteral(MER_WEB_SITE "/car"); }

// The keys are more than names: the guide's answer refers to ways by them, and wayCard picks its
// extra buttons by them, so a changed key has to change there too. The last value of each entry is
// `ready`; where it is false ("play", "carplay") the card gets the "soon" line and is not opened
// on its own.
std::vector<CarWay> carWays(const AppLocalizations& l) {
    return {
        {QStringLiteral("android"), l.wayAndroid(), l.wayAndroidWho(), {l.wayAndroid1(), l.wayAndroid2(), l.wayAndroid3(), l.wayScan()}, carWaysInstallPage(), glyph::sim_card, true},
        {QStringLiteral("browser"), l.wayBrowser(), l.wayBrowserWho(), {l.wayBrowser1(), l.wayScan(), l.wayBrowser3(), l.wayBrowser4()}, carWaysCarPage(), glyph::language, true},
        {QStringLiteral("auto"), l.wayAuto(), l.wayAutoWho(), {l.wayAuto1(), l.wayAuto2(), l.wayAuto3()}, std::nullopt, glyph::directions_car, true},
        {QStringLiteral("play"), l.wayPlay(), l.wayPlayWho(), {l.wayPlay1()}, std::nullopt, glyph::card_travel, false},
        {QStringLiteral("none"), l.wayNone(), l.wayNoneWho(), {l.wayNone1(), l.wayNone2()}, std::nullopt, glyph::smartphone, true},
        {QStringLiteral("box"), l.wayBox(), l.wayBoxWho(), {l.wayBox1(), l.wayBox2()}, std::nullopt, glyph::devices, true},
        {QStringLiteral("carplay"), l.wayCarplay(), l.wayCarplayWho(), {l.wayCarplay1()}, std::nullopt, glyph::phone_iphone, false},
    };
}

// Compares exact strings, so "Web" with a capital would not match "web" and would get the last
// text.
QString carWayKindText(const AppLocalizations& l, const QString& kind) {
    if (kind == u"google") return l.wayKindGoogle();
    if (kind == u"android") return l.wayKindAndroid();
    if (kind == u"harmony") return l.wayKindHarmony();
    if (kind == u"web") return l.wayKindWeb();
    if (kind == u"maker") return l.wayKindMaker();
    if (kind == u"auto") return l.wayKindAuto();
    if (kind == u"closed") return l.wayKindClosed();
    return l.wayKindOld();
}

namespace car_ways_screen_detail {

using Rows = std::vector<tk::WidgetPtr>;

// Wraps the text in a left-to-right isolate (U+2066) and its end mark (U+2069), so that digits
// keep their place inside right-to-left text.
QString isolated(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

// What the page knows of the current car for the guide.
struct CarFacts {
    // Either id can be empty while years is filled, as for a car known only by its snapshot or by
    // a year the user's record holds.
    std::optional<QString> makeId, modelId;
    std::vector<int> years;
};

// Takes the years from the first source that has them: the catalog variant, then the snapshot
// stored with the car if it has a first year, then the single year of an unknown variant. Only the
// catalog variant gives a model and make. Without a car all fields stay empty.
CarFacts factsOf(GarageFacade& app, int currentYear) {
    CarFacts f;
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return f;
    std::optional<qint64> first, last;
    if (const Variant* v = app.currentVariant()) {
        f.modelId = v->modelId;
        // A model that the catalog does not hold leaves makeId empty though modelId is set.
        if (const CarModel* m = app.catalog().bundle().model(v->modelId)) f.makeId = m->makeId;
        first = v->yearFrom;
        last = v->yearTo;
    } else if (car->variantSnapshot && car->variantSnapshot->yearFrom) {
        first = car->variantSnapshot->yearFrom;
        last = car->variantSnapshot->yearTo;
    } else if (car->unknownVariant) {
        // Only a first year is known here; `last` stays empty and carWaysYears gets it that way,
        // along with the current year.
        first = car->unknownVariant->year;
    }
    f.years = carWaysYears(first, last, currentYear);
    return f;
}

class CarWaysState : public tk::State<CarWaysScreen> {
public:
    // build reads guide_ and failed_ but does not set them; loadGuide, called from here, is the
    // one place that does.
    void didChangeDependencies() override {
        AppScope::of<GarageFacade>(context());
        loadGuide();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.waysTitle())}), .body = std::move(body)}); };
        // A local share of the guide keeps it alive through this build.
        const std::shared_ptr<const CarWaysGuide> guide = guide_;
        // Neither loaded nor failed yet: title and an empty body. After a failed load the build
        // goes on without a guide, so the cards still show.
        if (!guide && !failed_) return page(tk::SizedBox::shrink());
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const CarFacts facts = factsOf(app, rt::localParts(app.clock().now()).year);
        std::optional<CarWaysAnswer> answer;
        std::optional<int> year;
        Rows rows;
        if (guide && app.currentVehicle() && !facts.years.empty()) {
            // A picked year counts only if the present car has it, since picked_ outlives a change
            // of car. With years 2018, 2019 and 2020 and 2015 picked earlier, the first entry,
            // 2018, is used; -1 stands for nothing picked.
            year = std::find(facts.years.begin(), facts.years.end(), picked_.value_or(-1)) != facts.years.end() ? *picked_ : facts.years.front();
            answer = guide->of(facts.makeId, facts.modelId, *year);
            std::set<QString> kinds;
            // Asks the guide for every year, to learn whether the year makes a difference. Kinds
            // android, android and google for three years give a set of two, so all three chips
            // are shown; three times android gives one, and the question is left out.
            for (int y : facts.years) kinds.insert(guide->of(facts.makeId, facts.modelId, y).kind);
            Rows mine{tk::Text(l.wayYours(), {.style = theme.textTheme.labelLarge}),
                      tk::Text(vehicleTitle(ctx, app.catalog().bundle(), *app.currentVehicle()), {.style = theme.textTheme.titleMedium})};
            if (kinds.size() > 1) {
                Rows chips;
                // The callback ignores its bool, so tapping the selected year again keeps it
                // picked. Each callback holds its own copy of y, as the loop variable is gone by
                // the time of the tap.
                for (int y : facts.years)
                    chips.push_back(tk::ChoiceChip({.label = isolated(QString::number(y)),
                                                    .selected = y == *year,
                                                    .onSelected = [this, y](bool) { setState([&] { picked_ = y; }); },
                                                    .key = tk::Key(QStringLiteral("way-year-%1").arg(y))}));
                mine.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                           .mainAxisSize = tk::MainAxisSize::min,
                                           .spacing = 6,
                                           .children = {tk::Text(l.wayYear(), {.style = theme.textTheme.bodySmall}),
                                                        tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(chips)})},
                                           .key = tk::Key(QStringLiteral("way-year"))}));
            }
            mine.push_back(tk::Text(carWayKindText(l, answer->kind), {.key = tk::Key(QStringLiteral("way-kind"))}));
            // Any value other than "listed" and "likely" is worded as a guess.
            const QString sure = answer->sure == u"listed" ? l.waySureListed() : answer->sure == u"likely" ? l.waySureLikely() : l.waySureGuess();
            mine.push_back(tk::Text(sure, {.style = theme.textTheme.bodySmall, .key = tk::Key(QStringLiteral("way-sure"))}));
            rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(mine)}),
                                        .key = tk::Key(QStringLiteral("way-mine"))}));
        }
        rows.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 8, .right = 4, .bottom = 4}, .child = tk::Text(l.waysIntro(), {.style = theme.textTheme.titleSmall})}));

        // The answer's ways first, in its order, then the others in the standard order.
        const std::vector<CarWay> all = carWays(l);
        // Holds pointers into `all`, which therefore has to stay unchanged until the cards are
        // made. A key the answer repeats is taken once, and a key that no way has is passed over.
        std::vector<const CarWay*> ordered;
        if (answer)
            for (const QString& k : answer->ways)
                for (const CarWay& w : all)
                    if (w.key == k && std::find(ordered.begin(), ordered.end(), &w) == ordered.end()) ordered.push_back(&w);
        // Adds what the answer did not name. For the ways "browser" and "none" the full order is
        // browser, none, android, auto, play, box, carplay.
        for (const CarWay& w : all)
            if (std::find(ordered.begin(), ordered.end(), &w) == ordered.end()) ordered.push_back(&w);
        // The key of the one card that starts open: the answer's first way that is ready. For
        // "play" then "auto" the play card still stands first, but auto is the one opened. Without
        // an answer it stays empty.
        std::optional<QString> open;
        if (answer)
            for (const QString& k : answer->ways)
                if (std::any_of(all.begin(), all.end(), [&](const CarWay& w) { return w.key == k && w.ready; })) {
                    open = k;
                    break;
                }
        Rows cards;
        // `open` is tested before it is read, so with no way chosen each card starts closed.
        for (const CarWay* w : ordered) cards.push_back(wayCard(ctx, *w, open && *open == w->key));
        // Cards remember being open for the kind shown; another kind starts afresh.
        rows.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                   .mainAxisSize = tk::MainAxisSize::min,
                                   .spacing = 6,
                                   .children = std::move(cards),
                                   .key = tk::Key(QStringLiteral("ways-") + (answer ? answer->kind : QStringLiteral("-")))}));
        return page(tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = tk::Key(QStringLiteral("way-list"))}));
    }

private:
    // The rule file is small: read at once. A file that cannot be read
    // leaves the ways listed and is tried again on the next rebuild.
    void loadGuide() {
        // A loaded guide is kept for the life of the state; only a failed load is repeated.
        if (guide_) return;
        try {
            guide_ = CarWaysGuide::loadNow();
            failed_ = false;
        } catch (const std::exception&) {
            // guide_ is still null here, and the flag is what lets build go past its empty page.
            failed_ = true;
        }
    }

    // Builds one card: the steps, then the copy button if the way has an address, then a button to
    // another page for some keys. `w` points into a list local to build, so the callbacks must not
    // hold on to it.
    tk::WidgetPtr wayCard(tk::BuildContext& ctx, const CarWay& w, bool open) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        Rows body;
        // Steps are numbered from 1 only when there are several; the single step of "play" stands
        // without a number.
        for (int i = 0; i < w.steps.size(); ++i)
            body.push_back(tk::Text(w.steps.size() > 1 ? isolated(QString::number(i + 1)) + QStringLiteral(". ") + w.steps[i] : w.steps[i]));
        // The callbacks run later than this build, when the card may be gone, so each tests this
        // reference before it uses the context.
        const tk::ContextRef ref = ctx.ref();
        // The address is copied into the callback because `w` does not outlive build.
        if (w.copy)
            body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = [ref, address = *w.copy] {
                                                                       if (!ref) return;
                                                                       // The button shows the bare address, while the
                                                                       // clipboard gets it with the scheme in front, ready
                                                                       // to paste into a browser.
                                                                       tk::PlatformScope::of(*ref).clipboard->setText(QStringLiteral("https://") + address);
                                                                       if (ref) showSnack(*ref, L10nX::l(*ref).wayCopied());
                                                                   },
                                                                   .icon = tk::Icon(merIcon(glyph::content_copy), {.size = 18}),
                                                                   .child = tk::Text(*w.copy, {.textDirection = tk::TextDirection::ltr}),
                                                                   .key = tk::Key(QStringLiteral("way-copy-") + w.key)})}));
        // Makes a tap handler that owns its page value and opens it if the context still stands.
        auto go = [ref](AnyPage page) {
            return tk::VoidCallback([ref, page = std::move(page)] {
                if (ref) openRoute(*ref, page);
            });
        };
        // These two ways share the button to the devices page, and the way's key in the button's
        // key tells the two apart.
        if (w.key == u"android" || w.key == u"browser")
            body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = go(DevicesPage{}), .child = tk::Text(l.pairTitle()), .key = tk::Key(QStringLiteral("way-link-") + w.key)})}));
        // This way leads to the drive mode screen instead.
        if (w.key == u"none")
            body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = go(DriveModePage{}), .child = tk::Text(l.driveTitle()), .key = tk::Key(QStringLiteral("way-drive"))})}));
        // A way that is not ready gets the "soon" text as a second line of its subtitle, so it
        // shows on a closed card too.
        const QString who = w.ready ? w.who : w.who + u'\n' + l.waySoon();
        return SectionCard({.child = tk::ExpansionTile({.leading = tk::Icon(merIcon(w.icon)),
                                                        .title = tk::Text(w.title, {.style = theme.textTheme.titleMedium}),
                                                        .subtitle = tk::Text(who, {.style = theme.textTheme.bodySmall}),
                                                        .children = {tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 0, .right = 16, .bottom = 12},
                                                                                  .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                                                       .spacing = 8,
                                                                                                       .children = std::move(body)})})},
                                                        .initiallyExpanded = open}),
                            .padding = tk::EdgeInsets::symmetric(4, 4),
                            .key = tk::Key(QStringLiteral("way-") + w.key)});
    }

    // The year last tapped; empty until then. It is not cleared when the car changes, so build
    // checks it against the car's years.
    std::optional<int> picked_;
    // Null until a load has succeeded.
    std::shared_ptr<const CarWaysGuide> guide_;
    // True after a load that threw, until one succeeds.
    bool failed_ = false;
};

}  // namespace car_ways_screen_detail

std::unique_ptr<tk::StateBase> CarWaysScreen::createState() const { return std::make_unique<car_ways_screen_detail::CarWaysState>(); }

}  // namespace mer
