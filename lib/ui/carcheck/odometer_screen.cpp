/*
 * Shows the odometer check page: dated readings from the log and from papers, the number on the
 * dashboard, and what a scan of the car brought back. The state keeps the inputs and the last
 * scan, and each build works the results out again through figures(), so the cards follow a change
 * as soon as setState runs. A read goes from readCar() to the scan page and back into read(),
 * which stores the scan and scrolls to the verdict. The shared text is made from the same
 * figures(), so it judges the same inputs as the page. VerdictCard and ModulesCard keep no state
 * and draw what they are given.
 */
#include "lib/ui/carcheck/odometer_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/odometer_check.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/tables/obd_assets.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/carcheck/mer_words.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/obd/obd_screen.h"
#include "runtime/clock.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <utility>

namespace mer {
namespace odometer_check_page {

// One set of three colours serves module shades, verdict words and reason weights, so a change
// here shows in the rows, the headline and the dots together.
constexpr tk::Color kBad{0xFFC2410C};
constexpr tk::Color kCaution{0xFFB7791F};
constexpr tk::Color kGood{0xFF2E9E5B};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a shade is added. No colour is returned for `none`, and the caller's text style then gets
// none set.
std::optional<tk::Color> shadeColour(MerShade shade) {
    switch (shade) {
        case MerShade::bad: return kBad;
        case MerShade::caution: return kCaution;
        case MerShade::good: return kGood;
        case MerShade::none: break;
    }
    return std::nullopt;
}

// An unlisted word gives no colour. VerdictCard then shows the info icon and the headline without
// a colour of its own.
std::optional<tk::Color> wordColour(const QString& word) {
    if (word == u"tampered") return kBad;
    if (word == u"suspect") return kCaution;
    if (word == u"clean") return kGood;
    return std::nullopt;
}

// Weights outside 2, 1 and -1 give no colour: a reason of weight 0 gets its dot in the theme's
// onSurface colour, through value_or in VerdictCard.
std::optional<tk::Color> weightColour(int weight) {
    if (weight == 2) return kBad;
    if (weight == 1) return kCaution;
    if (weight == -1) return kGood;
    return std::nullopt;
}

// "{km} km ({day})".
QString pointText(tk::BuildContext& ctx, const MerPoint& p) {
    return L10nX::l(ctx).merPoint(fmtDate(ctx, p.day), fmtNumber(ctx, p.km));
}

// The value of a module reading: an event's first value, else the nearer one.
QString readingValue(const AppLocalizations& l, const obd::MerReading& reading, std::optional<qint64> dashKm,
                     const std::function<QString(qint64)>& number) {
    // An event's distance is shown as it was stored, whatever the dashboard says. Other readings
    // go through merShownKm, which also gets the dashboard distance, and that may be absent.
    if (reading.event) return l.merEvent(number(reading.km));
    return l.unitKm(number(merShownKm(reading, dashKm)));
}

}  // namespace odometer_check_page

namespace ocp = odometer_check_page;

// ------------------------------------------------------------- verdict card

tk::WidgetPtr VerdictCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<tk::Color> colour = ocp::wordColour(verdict.verdict);
    // The icon tells the warning words from the rest but not from each other: "tampered" and
    // "suspect" share one sign and differ by colour and headline. Keep these tests in step with
    // wordColour when a verdict word is added.
    const char32_t icon = verdict.verdict == u"tampered" || verdict.verdict == u"suspect" ? glyph::warning
                          : verdict.verdict == u"clean"                                      ? glyph::check_circle
                                                                                             : glyph::info;
    std::vector<tk::WidgetPtr> rows{tk::Row(
        {.spacing = 12,
         .children = {tk::Icon(merIcon(icon), {.size = 30, .color = colour}),
                      tk::Expanded({.child = tk::Text(merSay(l, verdict.verdict),
                                                      {.style = theme.textTheme.titleLarge.merge({.color = colour})})})}})};
    // Reasons keep the order of the verdict; nothing is sorted by weight here.
    for (const MerReason& reason : verdict.reasons) {
        const tk::Color dot = ocp::weightColour(reason.weight).value_or(theme.colorScheme.onSurface);
        // The text is expanded so that a long sentence wraps beside its dot. The row is aligned to
        // the start and the dot pushed down by 6, which keeps it near the first line rather than
        // the middle of the paragraph.
        rows.push_back(tk::Row(
            {.crossAxisAlignment = tk::CrossAxisAlignment::start,
             .spacing = 10,
             .children = {tk::Padding({.padding = tk::EdgeInsets{.top = 6},
                                       .child = tk::Container({.decoration = tk::BoxDecoration{.color = dot, .shape = tk::BoxShape::circle},
                                                               .width = 8,
                                                               .height = 8})}),
                          tk::Expanded({.child = tk::Text(merWhy(ctx, reason), {.key = "mer-why-" + reason.key})})}}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 10,
                                             .children = std::move(rows)}),
                        .key = "mer-say-" + verdict.verdict});
}

// ------------------------------------------------------------- modules card

namespace odometer_check_page {

// One line of the modules card. The label side is expanded and the value is not, so a long name or
// note wraps while the value keeps its own width. Without a note the column holds the label alone.
tk::WidgetPtr moduleRow(tk::BuildContext& ctx, const QString& label, const QString& value, std::optional<tk::Color> colour,
                        std::optional<QString> note = std::nullopt, tk::Key key = {}) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    std::vector<tk::WidgetPtr> words{tk::Text(label)};
    if (note) words.push_back(tk::Text(*note, {.style = text.bodySmall}));
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4),
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 12,
                                          .children = {tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                                                          .spacing = 2,
                                                                                          .children = std::move(words)})}),
                                                       tk::Text(value, {.style = text.titleMedium.merge({.color = colour})})}}),
                        .key = std::move(key)});
}

}  // namespace odometer_check_page

// Rows run from the general to the particular: remarks on the whole read, the dashboard distance
// to compare with, modules that gave a distance, modules that answered without one, modules that
// did not answer, and last the engine hours. The three remarks are independent, so more than one
// can show.
tk::WidgetPtr ModulesCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const QString lang = L10nX::lang(ctx);
    const auto number = [&lang](qint64 km) { return fmtNumberIn(lang, km); };
    std::vector<tk::WidgetPtr> rows{CardTitle({.icon = merIcon(glyph::computer), .title = l.merTable()})};
    if (modules.noMap) rows.push_back(tk::Text(l.merNoMap(), {.key = "mer-nomap"}));
    if (modules.oldBus) rows.push_back(tk::Text(l.merOldBus(), {.key = "mer-oldbus"}));
    if (modules.limited) rows.push_back(tk::Text(l.merLimited(), {.style = tk::TextStyle{.color = ocp::kCaution}, .key = "mer-limited"}));
    // The dashboard row is there for comparison, so it is left out when there is no reading to put
    // beside it, even if the dashboard distance is known.
    if (dashKm && !modules.readings.empty()) {
        rows.push_back(ocp::moduleRow(ctx, l.merDashRow(), l.unitKm(fmtNumber(ctx, *dashKm)), std::nullopt, std::nullopt, "mer-dash-row"));
        rows.push_back(tk::Divider({.height = 1}));
    }
    for (const obd::MerReading& reading : modules.readings) {
        std::optional<QString> note;
        const bool foreign = std::find(modules.foreign.begin(), modules.foreign.end(), reading.module) != modules.foreign.end();
        // There is room for one note, and doubt about the reading itself comes first: a module
        // that is both unsure and in the foreign list shows the unsure note. The foreign note is
        // for readings marked sure.
        if (!reading.sure) note = l.merUnsure();
        else if (foreign) note = l.merWhyForeign(merModuleName(l, reading.module));
        rows.push_back(ocp::moduleRow(ctx, merModuleName(l, reading.module), ocp::readingValue(l, reading, dashKm, number),
                                      ocp::shadeColour(merReadingShade(reading, dashKm)), note, "mer-mod-" + reading.module));
    }
    // Keeps a module from being listed twice. If `spoke` holds engine and brakes and there is a
    // reading for engine, the loop below adds a row for brakes alone.
    const auto hasReading = [this](const QString& key) {
        return std::any_of(modules.readings.begin(), modules.readings.end(), [&](const obd::MerReading& r) { return r.module == key; });
    };
    for (const QString& key : modules.spoke)
        if (!hasReading(key)) rows.push_back(ocp::moduleRow(ctx, merModuleName(l, key), l.merNoNumber(), std::nullopt));
    // A module can be in both lists; having spoken wins, so it is not shown as giving no answer
    // too.
    for (const QString& key : modules.silent)
        if (std::find(modules.spoke.begin(), modules.spoke.end(), key) == modules.spoke.end())
            rows.push_back(ocp::moduleRow(ctx, merModuleName(l, key), l.merNoAnswer(), std::nullopt));
    // The hours are worth showing without an average. When merAverageSpeed gives nothing, the
    // placeholder text stands where the speed would be.
    if (modules.hours) {
        const std::optional<qint64> speed = merAverageSpeed(dashKm, *modules.hours);
        rows.push_back(tk::Text(l.merHours(speed ? QString::number(*speed) : noValueText(), QString::number(*modules.hours)),
                                {.style = text.bodySmall, .key = "mer-hours"}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(rows)}),
                        .key = "mer-modules"});
}

// ------------------------------------------------------------- the screen

namespace odometer_check_page {

// Holds the inputs, the last scan and the controllers of the page. Results are not stored as
// fields, so a method that changes an input has to do it in setState for the cards to follow.
class OdometerState : public tk::State<OdometerScreen> {
public:
    void initState() override {
        // paperDay_ has no starting value of its own, and build formats it for the day button, so
        // it is set here before the first build.
        paperDay_ = rt::localDate(AppScope::read<LogFacade>(context()).clock().now());
        run(loadMakes());
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        // The wait concerns the user's own car alone, whose logged points figures() asks for next.
        // Judging before records and expenses are loaded could show a result from part of the
        // history. For another car, or with no current car, the page is built at once.
        if (const std::optional<Vehicle> car = mine_ ? app.currentVehicle() : std::nullopt)
            if (tk::WidgetPtr loading = carLogLoadingPage(app, car->id, {CarLogPart::records, CarLogPart::expenses}, l.merTitle()))
                return loading;
        const Figures f = figures(app);

        std::vector<tk::WidgetPtr> rows;
        rows.push_back(tk::Text(l.merIntro()));
        rows.push_back(tk::SegmentedButton<bool>({.segments = {{.value = true, .label = l.merMine()}, {.value = false, .label = l.merOther()}},
                                                  .selected = {mine_},
                                                  .onSelectionChanged = [this](const std::set<bool>& s) {
                                                      // The set is tested before its first element is
                                                      // read, since begin() of an empty set must not be
                                                      // dereferenced. Switching cars leaves the paper
                                                      // entries, the typed dashboard number and the last
                                                      // scan as they are; what changes is whether the
                                                      // logged points and the logged odometer take part.
                                                      if (!s.empty()) setState([&] { mine_ = *s.begin(); });
                                                  },
                                                  .keyPrefix = "mer-mine",
                                                  .key = "mer-mine"}));
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Expanded({.child = NumberField({.controller = paperKm_, .label = l.expOdometer(), .key = "mer-km"})}),
                                             tk::OutlinedButton({.onPressed = [this] { pickDay(); },
                                                                 .child = tk::Text(fmtDate(ctx, rt::localStartOfDay(paperDay_))),
                                                                 .key = "mer-day"})}}));
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::TextButton({.onPressed = [this] { addPaper(); },
                                                           .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                           .child = tk::Text(l.merAdd()),
                                                           .key = "mer-add"})}));
        // The index serves as the row's key and as the place to erase. The bounds test covers a
        // tap handled after the list has become shorter: with two entries, a second tap on index 1
        // finds a size of 1 and does nothing.
        for (std::size_t i = 0; i < paper_.size(); ++i) {
            rows.push_back(tk::Row({.children = {tk::Expanded({.child = tk::Text(pointText(ctx, paper_[i]))}),
                                                 tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                                                 .onPressed = [this, i] { setState([&] { if (i < paper_.size()) paper_.erase(paper_.begin() + long(i)); }); },
                                                                 .tooltip = l.delete_(),
                                                                 .key = "mer-paper-" + QString::number(i)})}}));
        }
        rows.push_back(dateCard(ctx, f));

        rows.push_back(tk::Text(l.merFromCar(), {.style = text.titleMedium}));
        rows.push_back(tk::Text(l.merReadAllHint(), {.style = text.bodySmall}));
        // Typing here calls setState with nothing to change, because the number lives in the
        // controller and a rebuild is needed to judge it again. The paper field above has no such
        // handler, as its number counts only once it is added.
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Expanded({.child = NumberField({.controller = dash_,
                                                                                 .label = l.merDash(),
                                                                                 .onChanged = [this](const QString&) { setState(); },
                                                                                 .key = "mer-dash"})}),
                                             tk::SizedBox({.width = 200, .child = tk::SegmentedButton<bool>({.segments = {{.value = false, .label = l.kmShort()}, {.value = true, .label = l.merUnitMi()}},
                                                                        .selected = {miles_},
                                                                        .onSelectionChanged = [this](const std::set<bool>& s) {
                                                                            if (!s.empty()) setState([&] { miles_ = *s.begin(); });
                                                                        },
                                                                        .showSelectedIcon = false,
                                                                        .keyPrefix = "mer-unit",
                                                                        .key = "mer-unit"})})}}));
        // The choice is for another car; the make of the user's own car comes from ownMake(). It
        // also stays away until loadMakes() has filled the list.
        if (!mine_ && !makes_.empty()) {
            // The first item stands for automatic and carries an empty key, since the field works
            // on plain strings. The handler turns it back into nullopt, so make_ never holds an
            // empty key.
            std::vector<tk::DropdownItem<QString>> items{{QString(), l.merMakeAuto()}};
            for (const QString& key : makes_) items.push_back({key, merMakeLabel(key)});
            rows.push_back(tk::DropdownField<QString>({.items = std::move(items),
                                                       .value = make_.value_or(QString()),
                                                       .onChanged = [this](const QString& key) {
                                                           setState([&] { make_ = key.isEmpty() ? std::nullopt : std::optional<QString>(key); });
                                                       },
                                                       .label = l.fieldMakeText(),
                                                       .key = "mer-make"}));
        }
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton::tonal({.onPressed = [this] { readCar(); },
                                                                    .icon = tk::Icon(merIcon(glyph::wifi_lock), {.size = 18}),
                                                                    .child = tk::Text(l.merReadAll()),
                                                                    .key = "mer-read"})}));
        if (f.verdict) {
            // The place is taken just before the card is added, because the rows above vary. For
            // the user's own car without paper entries nine rows come first, so the index is 9;
            // two paper entries make it 11. For another car the make field adds one more.
            verdictIndex_ = int(rows.size());
            rows.push_back(std::make_shared<VerdictCard>(*f.verdict));
        } else {
            // Without this, a later read could jump to the row where an earlier verdict stood.
            verdictIndex_.reset();
        }
        if (distances_) rows.push_back(carCard(ctx, f));
        // ModulesCard gets the dashboard distance of these figures, the same one the verdict was
        // judged with, so shades and verdict compare against one number.
        if (modules_) rows.push_back(std::make_shared<ModulesCard>(*modules_, f.dashKm));
        // A scan's distances alone are enough to bring a verdict, so this condition covers them as
        // well.
        if (f.verdict || modules_) {
            rows.push_back(tk::Text(l.merLimits(), {.style = text.bodySmall}));
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = [this] { share(); },
                                                                   .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                   .child = tk::Text(l.merShare()),
                                                                   .key = "mer-share"})}));
            rows.push_back(tk::Text(l.merCredit(), {.style = text.bodySmall}));
        }

        // The list asks for rows after build has returned, so the builder holds a shared pointer
        // to them; a reference to the local vector would be left dangling.
        auto items = std::make_shared<std::vector<tk::WidgetPtr>>(std::move(rows));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.merTitle())}),
                             .body = tk::ListView::builder({.itemCount = int(items->size()),
                                                            .itemBuilder = [items](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6), .child = (*items)[std::size_t(i)]});
                                                            },
                                                            .measureRows = true,
                                                            .controller = scroll_,
                                                            .padding = historyPagePadding(ctx),
                                                            .key = "mer-list"})});
    }

private:
    // The results of one pass over the inputs. `quick` is the word from comparing the dashboard
    // with the car's distances, and `verdict` the full judgement; both are absent when there is
    // nothing to judge.
    struct Figures {
        std::vector<MerPoint> points;
        std::vector<MerProblem> problems;
        std::optional<qint64> dashKm;
        std::optional<QString> quick;
        std::optional<MerVerdict> verdict;
    };

    // Everything worked out again from the present state.
    Figures figures(LogFacade& app) {
        // Logged points come first and paper entries after them in the order they were added, so
        // the list is not in date order at this point. For another car it holds paper entries
        // alone.
        Figures f;
        const std::optional<Vehicle> car = mine_ ? app.currentVehicle() : std::nullopt;
        if (car) f.points = app.ownerLog().odometerPoints(car->id);
        f.points.insert(f.points.end(), paper_.begin(), paper_.end());
        f.problems = odometerProblems(f.points);
        // The typed number, its unit and the logged odometer go in together. For another car the
        // last is passed as absent, so the user's own distance can't slip into a judgement of
        // someone else's car.
        f.dashKm = merDashboardKm(intOf(*dash_), miles_, car ? car->odometerKm : std::nullopt);
        if (distances_ && f.dashKm) f.quick = engineCheck(*f.dashKm, *distances_);
        // Needs a scan or at least one problem in the dates. Two paper entries that agree, with no
        // scan, give no verdict: the date card reports them and the share button stays hidden.
        if (distances_ || modules_ || !f.problems.empty()) f.verdict = judgeOdometer(f.dashKm, modules_, distances_, f.problems);
        return f;
    }

    // Judges the dated points alone, without the scan, so it is on the page from the start. One
    // point has nothing to be compared with, hence the limit of two; an empty problem list means
    // something only from there on.
    tk::WidgetPtr dateCard(tk::BuildContext& ctx, const Figures& f) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> lines;
        if (f.points.size() < 2) {
            lines.push_back(tk::Text(l.merFew(), {.key = "mer-few"}));
        } else if (f.problems.empty()) {
            lines.push_back(tk::Row({.spacing = 8,
                                     .children = {tk::Icon(merIcon(glyph::check_circle), {.size = 20, .color = kGood}),
                                                  tk::Expanded({.child = tk::Text(l.merNoProblem(qint64(f.points.size())), {.key = "mer-ok"})})}}));
        } else {
            for (const MerProblem& p : f.problems) {
                // `p.point` is the reading complained about and `p.reference` the one it is held
                // against. With a point of 90,000 km and a reference of 120,000 km, the sentence
                // names 90,000 first. A kind other than "went_back" is told as too fast.
                const QString later = pointText(ctx, p.point), earlier = pointText(ctx, p.reference);
                const QString sentence = p.kind == u"went_back" ? l.merWentBack(later, earlier) : l.merTooFast(later, earlier);
                lines.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                         .spacing = 8,
                                         .children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = kBad}),
                                                      tk::Expanded({.child = tk::Text(sentence, {.key = "mer-problem-" + p.kind})})}}));
            }
        }
        lines.push_back(tk::Text(l.merProof(), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(lines)}),
                            .key = "mer-result"});
    }

    // Call it only when distances_ is set, as it is dereferenced without a test; build checks this
    // first.
    tk::WidgetPtr carCard(tk::BuildContext& ctx, const Figures& f) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const obd::CarDistances& d = *distances_;
        std::vector<tk::WidgetPtr> lines;
        if (simulated_) lines.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        // The car counts as silent when none of the three distances came and no module gave a
        // reading either. A distance since the codes were cleared is enough to drop this line,
        // even without an odometer value.
        if (!d.odometer && !d.cleared && !d.lamp && (!modules_ || modules_->readings.empty()))
            lines.push_back(tk::Text(l.merCarSilent(), {.key = "mer-car-silent"}));
        if (d.odometer) lines.push_back(tk::Text(l.merCarMer(fmtNumber(ctx, qint64(*d.odometer)))));
        if (d.cleared) lines.push_back(tk::Text(l.merCarCleared(fmtNumber(ctx, qint64(*d.cleared)))));
        if (d.lamp) lines.push_back(tk::Text(l.merCarLamp(fmtNumber(ctx, qint64(*d.lamp)))));
        // The quick word is shown when the scan brought no modules; with them, the modules card
        // and the verdict carry the comparison. "unknown" is left out because the chain below
        // would word it as a fit.
        if (!modules_ && f.quick && *f.quick != u"unknown") {
            const QString& word = *f.quick;
            const QString sentence = word == u"higher"    ? l.merVerdictHigher()
                                     : word == u"differs" ? l.merVerdictDiffers()
                                     : word == u"cleared" ? l.merVerdictCleared()
                                                          : l.merVerdictFits();
            // "fits" gets no colour and the three other sentences get the colour of a bad sign.
            lines.push_back(tk::Text(sentence, {.style = text.titleSmall.merge({.color = word == u"fits" ? std::nullopt : std::optional(kBad)}),
                                                .key = "mer-verdict-" + word}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(lines)}),
                            .key = "mer-car"});
    }

    // Started from initState without holding up the page, which works without the list.
    rt::Task<void> loadMakes() {
        std::vector<QString> makes;
        try {
            obd::FolderAssetReader assets;
            const obd::MerMap map = co_await obd::MerMap::load(assets);
            makes = map.makes();
        } catch (const std::exception&) {
            co_return;  // no table: the make choice stays hidden
        }
        setState([&] { makes_ = std::move(makes); });
    }

    void addPaper() {
        // Text that gives no number leaves everything as it is, so the typed text stays in the
        // field to be corrected.
        const std::optional<qint64> km = intOf(*paperKm_);
        if (!km) return;
        setState([&] {
            // The entry is dated to the start of the chosen local day. The day itself is kept
            // after adding while the field is cleared, so a second entry starts from the same day.
            paper_.push_back(MerPoint{rt::localStartOfDay(paperDay_), *km});
            paperKm_->clear();
        });
    }

    void pickDay() {
        // `today` is the day chosen so far, on which the picker opens; the current day is `now`.
        // That one is read from the clock at each tap, so a page left open past midnight offers
        // the new day, and a future day can't be picked.
        const QDate today = QDate(paperDay_.year, paperDay_.month, paperDay_.day);
        const rt::LocalDate now = rt::localDate(AppScope::read<LogFacade>(context()).clock().now());
        tk::DatePickerArgs args{.initialDate = today, .firstDate = QDate(1995, 1, 1), .lastDate = QDate(now.year, now.month, now.day)};
        run(pickDayFrom(std::move(args)));
    }

    rt::Task<void> pickDayFrom(tk::DatePickerArgs args) {
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(args));
        // Closing the picker without a choice keeps the earlier day.
        if (!day) co_return;
        setState([&] { paperDay_ = rt::LocalDate{day->year(), day->month(), day->day()}; });
    }

    // The make the read looks for: the current car's, or the chosen one.
    std::optional<QString> ownMake(LogFacade& app) {
        // The catalogue is tried first: variant, then its model, then the make's key. If a link is
        // missing or merMake knows no key for the make, the English make name saved with the car
        // is tried. A car that yields neither gives nullopt, the same value as the automatic
        // choice.
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!car) return std::nullopt;
        if (const Variant* variant = app.currentVariant())
            if (const CarModel* model = app.catalog().bundle().model(variant->modelId))
                if (std::optional<QString> key = obd::merMake(model->makeId)) return key;
        if (car->variantSnapshot) return obd::merMake(car->variantSnapshot->make.of(u"en"));
        return std::nullopt;
    }

    void readCar() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        // make_ keeps its value while the user's own car is selected, so the choice between the
        // two is made here and not by clearing it.
        const std::optional<QString> make = mine_ ? ownMake(app) : make_;
        run(read(make));
    }

    rt::Task<void> read(std::optional<QString> make) {
        // The context is used to open the route before the first suspension; afterwards the task
        // needs only the scan that the page hands back.
        auto opening = pushRoute(context().ref(), ObdPage<ObdMode::odometer>{.make = make});
        const std::optional<obd::ObdScan> scan = co_await std::move(opening);
        // Leaving the scan page without a result keeps the previous scan and its verdict on the
        // page.
        if (!scan) co_return;
        // The three fields are replaced together, so that distances, modules and the simulated
        // mark come from one scan. A mark left from an earlier scan would label real values as
        // simulated, or the reverse.
        setState([&] {
            distances_ = scan->distances;
            modules_ = scan->modules;
            simulated_ = scan->simulated;
        });
        // The jump waits for the frame because verdictIndex_ is set in build: before it, the index
        // is missing or belongs to the rows of the previous build.
        addPostFrameCallback([this] {
            if (verdictIndex_) scroll_->jumpToIndex(*verdictIndex_);
        });
    }

    // Does nothing where the platform offers no share service. The text is finished before the
    // task starts, so changes made on the page while sharing don't alter it.
    void share() {
        const auto services = tk::PlatformScope::of(context()).share;
        if (!services) return;
        const QString text = report(context());
        run(shareReport(services, text));
    }

    // Static, with the service and the text taken by value: the coroutine keeps both for its whole
    // run and doesn't touch the page's state.
    static rt::Task<void> shareReport(std::shared_ptr<tk::ShareService> services, QString text) {
        co_await services->shareText(std::move(text));
    }

    // The page as plain lines, with the scan's simulated mark near the top so the numbers below
    // are not taken for a real car's. Modules without a number and the engine hours are left out,
    // and problems in the dates appear through the verdict's reasons.
    QString report(tk::BuildContext& ctx) {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const Figures f = figures(app);
        // Numbers are isolated left to right, since they stand inside sentences that may run the
        // other way.
        const auto number = [&](qint64 km) { return ltrIsolate(fmtNumber(ctx, km)); };
        QStringList lines{QStringLiteral("Mervane · ") + l.merTitle(), fmtDate(ctx, app.clock().now())};
        if (simulated_) lines << l.simBadge();
        if (mine_)
            if (const std::optional<Vehicle> car = app.currentVehicle()) lines << vehicleTitle(ctx, app.catalog().bundle(), *car);
        if (f.dashKm) lines << l.merDashRow() + l.labelColon() + l.unitKm(number(*f.dashKm));
        if (distances_ && distances_->odometer) lines << l.merCarMer(number(*distances_->odometer));
        if (distances_ && distances_->cleared) lines << l.merCarCleared(number(*distances_->cleared));
        if (modules_)
            for (const obd::MerReading& reading : modules_->readings) {
                QString line = merModuleName(l, reading.module) + l.labelColon() + readingValue(l, reading, f.dashKm, number);
                if (!reading.sure) line += QStringLiteral(" (") + l.merUnsure() + u')';
                lines << line;
            }
        if (f.verdict) {
            // The empty string makes a blank line when the lines are joined, which sets the
            // verdict apart from the readings.
            lines << QString() << merSay(l, f.verdict->verdict);
            for (const MerReason& reason : f.verdict->reasons) lines << QStringLiteral("• ") + merWhyIn(l, lang, reason);
        }
        lines << QString() << l.merLimits();
        return lines.join(u'\n');
    }

    bool mine_ = true;
    std::vector<MerPoint> paper_;
    std::shared_ptr<tk::TextEditingController> paperKm_ = std::make_shared<tk::TextEditingController>();
    // Date for the next paper entry, filled by initState and then by the picker.
    rt::LocalDate paperDay_;
    std::shared_ptr<tk::TextEditingController> dash_ = std::make_shared<tk::TextEditingController>();
    // Says how the digits in dash_ are meant and never rewrites them: 100000 typed as km stays
    // 100000 after switching to miles, and figures() then passes it on as miles.
    bool miles_ = false;
    // nullopt stands for the automatic choice.
    std::optional<QString> make_;
    std::vector<QString> makes_;
    // Both this and modules_ are empty until a scan returns. They are tested separately
    // throughout, as the cards and the report can work with one of them.
    std::optional<obd::CarDistances> distances_;
    std::optional<obd::MerModules> modules_;
    bool simulated_ = false;
    // Row of the verdict card in the latest build, or empty when that build had none. It is
    // written by build and read by the callback in read().
    std::optional<int> verdictIndex_;
    std::shared_ptr<tk::ScrollController> scroll_ = std::make_shared<tk::ScrollController>();
};

}  // namespace odometer_check_page

std::unique_ptr<tk::StateBase> OdometerScreen::createState() const {
    return std::make_unique<odometer_check_page::OdometerState>();
}

}  // namespace mer
