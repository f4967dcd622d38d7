/*
 * Draws a FullScan as one column of cards, top to bottom: simulation note, past clearings,
 * adapter, engine codes, freeze frame, readiness, self-tests, control unit data, modules and the
 * raw log. FullScanView::build at the end picks the cards from what the scan holds, and free
 * functions build the fixed ones straight from the const scan. The self-test, module and raw log
 * cards are stateful, because each has its own expanded flag that a tap flips through setState.
 * Trouble codes from the engine and from modules share one row widget, whose tap pushes the page
 * that explains the code. The otherCar flag travels from the view down to those rows, so that
 * title and page are looked up for the right vehicle.
 */
#include "lib/ui/pro/full_scan_view.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/obd/obd_report.h"
#include "lib/ui/pro/full_scan_report.h"
#include "lib/ui/pro/pro_words.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/task.h"
#include "toolkit/controls.h"

#include <QStringList>

namespace mer {
namespace full_scan_view_impl {

using obd::FullScan;

// The colours are 0xAARRGGBB and do not follow the theme. Green marks a passed test or a ready
// monitor, and amber marks a warning, a monitor still waiting and the chips of stored and
// permanent codes.
constexpr tk::Color kViewGreen = 0xFF2E9E5B;
constexpr tk::Color kViewAmber = 0xFFB7791F;
// Blue sets the chip of pending codes apart from the amber ones.
constexpr tk::Color kBlue = 0xFF2B6CB0;
// Used for the mark of a failed self-test.
constexpr tk::Color kOrangeRed = 0xFFC2410C;
// The most raw exchanges the opened raw card draws. Each becomes a widget of its own, so a long
// log would otherwise make the column very heavy.
constexpr int kRawShown = 250;

// A middle dot with a space on both sides, put between facts that share one line.
const QString kViewDot = QStringLiteral(u" \u00B7 ");

// Text styles of the cards.
struct Styles {
    tk::TextStyle small, body, title, strong, tiny;
    // The bare colour beside the styles, because icons take a colour and not a text style.
    tk::Color muted;

    // Read anew in each build from the theme around ctx, so a Styles value should not be kept
    // between builds. The merges replace just the colour or the weight and leave the theme's size
    // and font as they are.
    static Styles of(tk::BuildContext& ctx) {
        const auto& t = tk::Theme::of(ctx).textTheme;
        const LookRoles r = lookRoles(ctx);
        return {.small = t.bodySmall.merge({.color = r.muted}),
                .body = t.bodyMedium,
                .title = t.titleSmall,
                .strong = t.bodyMedium.merge({.fontWeight = 600}),
                .tiny = t.labelSmall.merge({.color = r.muted}),
                .muted = r.muted};
    }
};

// Stretch gives the children the full width of the card, and the min size keeps the column as tall
// as its content. The children are taken by value and moved on, so callers hand over their vector
// with std::move.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 8) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

tk::WidgetPtr text(const QString& s, const tk::TextStyle& style, tk::Key key = {}) {
    return tk::Text(s, {.style = style, .key = std::move(key)});
}

// Needed where a side is named outright, as with chevrons and the alignment of left-to-right
// values. Layouts that speak of start and end turn by themselves.
bool rtl(tk::BuildContext& ctx) { return tk::Directionality::of(ctx) == tk::TextDirection::rtl; }

// Draws the state and handles no tap itself. The caller puts the tap on the whole card or on its
// header row, and passes its own flag here.
tk::WidgetPtr expandMark(tk::BuildContext& ctx, bool expanded) {
    return tk::Icon(merIcon(expanded ? glyph::expand_less : glyph::expand_more), {.size = 22, .color = Styles::of(ctx).muted});
}

// A card title whose trailing control is the expand or collapse mark.
tk::WidgetPtr cardTitle(char32_t icon, const QString& title, tk::WidgetPtr trailing = {}) {
    return CardTitle({.icon = merIcon(icon), .title = title, .trailing = std::move(trailing)});
}

// The arguments are taken by value because this is a coroutine: its frame needs its own copies,
// which must outlive the tap handler that started it.
rt::Task<void> openCode(tk::ContextRef ref, QString code, bool otherCar) {
    // The widget behind the reference may be gone by now, and then there is no navigator to push
    // on.
    if (!ref) co_return;
    auto page = tk::Navigator::push(*ref, tk::pageRoute(CodePage({.code = code, .otherCar = otherCar})));
    co_await std::move(page);
}

// ---------------------------------------------------------------- one line

struct LineArgs {
    QString label;
    QString value;
    // Without a value the label stands alone, with no empty line under it.
    std::optional<QString> sub;
    tk::Key key;
};

// A label (and a small left-to-right line under it) on three fifths of the
// width, its value on the other two, aligned to the end.
class Line : public tk::StatelessWidget {
public:
    // The base class is initialised before args, so the key is copied out of a before a is moved
    // from. The same order holds in the other widgets here that derive their key from their
    // arguments.
    explicit Line(LineArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const Styles s = Styles::of(ctx);
        std::vector<tk::WidgetPtr> left{text(args.label, s.body)};
        if (args.sub) left.push_back(LtrText(*args.sub, {.style = s.tiny}));
        // The value is forced to left-to-right so that numbers and units keep their order on a
        // right-to-left page. That also fixes what its text alignment means, so the side is chosen
        // by hand: left on a right-to-left page, where the end edge is on the left, else right.
        // Wrapped lines then keep to the same edge as the box from centerEnd.
        return tk::Row(
            {.crossAxisAlignment = tk::CrossAxisAlignment::start,
             .spacing = 8,
             .children = {tk::Expanded({.flex = 3, .child = column(std::move(left), 2)}),
                          tk::Expanded({.flex = 2,
                                        .child = tk::Align({.alignment = tk::Alignment::centerEnd(),
                                                            .child = tk::Text(args.value, {.style = s.strong,
                                                                                           .textAlign = rtl(ctx) ? tk::TextAlign::left
                                                                                                                 : tk::TextAlign::right,
                                                                                           .textDirection = tk::TextDirection::ltr})})})}});
    }
    LineArgs args;
};

// ---------------------------------------------------------------- a code

struct CodeRowArgs {
    // The plain code, used to look up the title and to open the page.
    QString code;
    // What the row prints and what its key is made of. It differs from the code when a module adds
    // a suffix: code P0301 with the suffix 11 is shown as P0301-11, while the lookup still uses
    // P0301. When it is not set, the plain code is shown.
    std::optional<QString> shown;
    std::optional<QString> detail;
    // True when the scan belongs to a car other than the current one; the title is then looked up
    // with no vehicle.
    bool otherCar = false;
};

// One trouble code: the code, its title (or why there is none), the detail
// and a chevron; a tap explains it.
class CodeRow : public tk::StatelessWidget {
public:
    explicit CodeRow(CodeRowArgs a) : tk::StatelessWidget(tk::Key{}), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto& l = L10nX::l(ctx);
        const Styles s = Styles::of(ctx);
        std::optional<QString> title;
        // Without a GarageFacade in the scope the title stays unset and the row falls back to the
        // sentence for a code without text. The row is still drawn and can still be tapped.
        if (GarageFacade* app = AppScope::maybeRead<GarageFacade>(ctx)) title = proCodeTitle(*app, args.code, args.otherCar);
        // An empty title counts as no title, so the row never shows a blank line in its place.
        std::vector<tk::WidgetPtr> words{title && !title->isEmpty() ? text(*title, s.body) : text(l.oxCodeNoText(), s.small)};
        if (args.detail && !args.detail->isEmpty()) words.push_back(text(*args.detail, s.small));
        // The tap handler gets copies of these two, so it does not depend on this widget object
        // still being there when the tap comes.
        const QString code = args.code;
        const bool otherCar = args.otherCar;
        return tk::InkWell(
            {.onTap = [ref = ctx.ref(), code, otherCar] {
                 runWhileMounted(ref, [&] { return openCode(ref, code, otherCar); });
             },
             .child = tk::Padding(
                 {.padding = tk::EdgeInsets::symmetric(0, 6),
                  .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                    .spacing = 10,
                                    .children = {CodeLabel(args.shown.value_or(args.code), {.style = s.strong}),
                                                 tk::Expanded(column(std::move(words), 2)),
                                                 tk::Icon(merIcon(rtl(ctx) ? glyph::chevron_left : glyph::chevron_right), {.size = 20, .color = s.muted})}})}),
             .key = QStringLiteral("pro-code-") + args.shown.value_or(args.code)});
    }
    CodeRowArgs args;
};

// ---------------------------------------------------------------- the cards

tk::WidgetPtr simulatedRow(tk::BuildContext& ctx) {
    // Tells the reader at the very top that the values below come from a simulation and not from a
    // car.
    const Styles s = Styles::of(ctx);
    return tk::Row({.spacing = 10,
                    .children = {SimBadge(), tk::Expanded(text(L10nX::l(ctx).obdSimNote(), s.small))}});
}

tk::WidgetPtr clearedCard(tk::BuildContext& ctx, const obd::ClearedLine& line) {
    const Styles s = Styles::of(ctx);
    return SectionCard(
        {.child = tk::Row({.spacing = 12,
                           .children = {tk::Icon(merIcon(glyph::search_off), {.size = 22, .color = s.muted}),
                                        tk::Expanded(text(clearedLineText(L10nX::l(ctx), L10nX::lang(ctx), line), s.body,
                                                          QStringLiteral("pro-cleared-line")))}})});
}

// The kind from adapterKind steers the hints and ends up in the card's key, so the word itself
// must stay stable.
tk::WidgetPtr adapterCard(tk::BuildContext& ctx, const FullScan& scan) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    const obd::AdapterInfo& a = scan.adapter;
    const QString kind = adapterKind(a);
    // The name is put in first without a check, and the other facts follow just when the scan has
    // them, so the joined line has no doubled dots for missing ones.
    QStringList facts{a.name};
    if (a.stn) facts << *a.stn;
    if (a.device) facts << *a.device;
    if (scan.protocol) facts << *scan.protocol;
    std::vector<tk::WidgetPtr> children{cardTitle(glyph::cable, l.oxAdapterTitle()), LtrText(facts.join(kViewDot), {.style = s.small}),
                                        text(adapterKindText(l, a), s.body)};
    // The copy hint is left out for a basic adapter, which gets the sentence on what is needed two
    // lines further down. One adapter therefore never shows both hints.
    if (a.looksLikeCopy() && kind != u"basic") children.push_back(text(l.oxAdapterCopyHint(), s.small, QStringLiteral("pro-adapter-copy")));
    if (scan.cut) children.push_back(text(l.oxAdapterCut(), s.body, QStringLiteral("pro-adapter-cut")));
    if (kind == u"basic") children.push_back(text(l.oxAdapterNeed(), s.small));
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-adapter-") + kind});
}

// One block for one status: chip, count, help and the rows. It is drawn for an empty list too,
// with the count 0, so the reader sees that the status was looked at and still learns what it
// means.
tk::WidgetPtr codeGroup(tk::BuildContext& ctx, const FullScan& scan, obd::ObdCodeStatus status, const QString& label,
                        const QString& help, bool otherCar) {
    const Styles s = Styles::of(ctx);
    const std::vector<obd::ObdCode> codes = scan.of(status);
    std::vector<tk::WidgetPtr> children{
        tk::Row({.spacing = 10,
                 .children = {StateChip({.text = label, .colour = status == obd::ObdCodeStatus::pending ? kBlue : kViewAmber}),
                              LtrText(QString::number(qint64(codes.size())), {.style = s.strong}), tk::Spacer()}}),
        text(help, s.small)};
    // Neither shown nor detail is given, so the row prints the plain code and its title.
    for (const obd::ObdCode& c : codes) children.push_back(CodeRow({.code = c.code, .otherCar = otherCar}));
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 4},
                        .child = column(std::move(children), 6),
                        .key = QStringLiteral("pro-codes-") + obd::name(status)});
}

tk::WidgetPtr engineCodesCard(tk::BuildContext& ctx, const FullScan& scan, bool otherCar) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    using obd::ObdCodeStatus;
    std::vector<tk::WidgetPtr> children{cardTitle(glyph::error_outline, l.oxSecCodes())};
    // The lamp has three states. An unset value means the state is not known and must not be read
    // as off, so it is tested before the value is.
    children.push_back(text(!scan.lampOn ? l.obdLampUnknown() : *scan.lampOn ? l.obdLampOn() : l.obdLampOff(), s.title));
    // An empty list means no codes only if the car answered. With no answer the next line says so
    // instead, and with an answer and codes neither sentence appears.
    if (scan.answered && scan.codes.empty()) children.push_back(text(l.obdNoCodes(), s.body, QStringLiteral("pro-codes-none")));
    if (!scan.answered) children.push_back(text(l.obdSilent(), s.body, QStringLiteral("pro-codes-silent")));
    children.push_back(codeGroup(ctx, scan, ObdCodeStatus::stored, l.obdStatusStored(), l.oxStoredHelp(), otherCar));
    children.push_back(codeGroup(ctx, scan, ObdCodeStatus::pending, l.obdStatusPending(), l.oxPendingHelp(), otherCar));
    // The group for permanent codes is left out when the scan did not run over CAN, rather than
    // shown with a count of 0 that would look like a result.
    if (scan.can)
        children.push_back(codeGroup(ctx, scan, ObdCodeStatus::permanent, l.obdStatusPermanent(), l.oxPermanentHelp(), otherCar));
    // One decimal, with a point in every language, because QString::number ignores the locale:
    // 12.46 becomes 12.5.
    if (scan.voltage) children.push_back(text(l.obdVoltage(QString::number(*scan.voltage, 'f', 1)), s.small));
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-codes")});
}

tk::WidgetPtr freezeCard(tk::BuildContext& ctx, const obd::ProFreeze& freeze) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    std::vector<tk::WidgetPtr> children{
        cardTitle(glyph::ac_unit, l.oxFreezeAll()),
        tk::Row({.spacing = 10, .children = {text(l.obdFreezeCause(), s.body), CodeLabel(freeze.code, {.style = s.strong}), tk::Spacer()}})};
    // A decoded value has its PID in hex as the small line under its label. An undecoded one goes
    // without that line.
    for (const obd::PidValue& v : freeze.v)
        children.push_back(Line({.label = pidLabel(l, v),
                                 .value = pidShown(l, v),
                                 .sub = v.undecoded() ? std::nullopt : std::optional<QString>(obd::hex2(v.pid))}));
    children.push_back(text(l.obdFreezeNote(), s.small));
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-freeze")});
}

// One cell of a readiness row: a mark over a word.
tk::WidgetPtr readyCell(const Styles& s, char32_t icon, std::optional<tk::Color> colour, const QString& word) {
    // Without a colour the mark is drawn muted, which is how a neutral state is told from a good
    // or a waiting one.
    return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 2,
                       .children = {tk::Icon(merIcon(icon), {.size = 20, .color = colour.value_or(s.muted)}),
                                    tk::Text(word, {.style = s.small, .textAlign = tk::TextAlign::center})}});
}

tk::WidgetPtr readinessCard(tk::BuildContext& ctx, const obd::ProReadiness& r) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    std::vector<tk::WidgetPtr> children{cardTitle(glyph::assignment_turned_in, l.oxReadyTitle())};
    // No monitors means the car did not say, which is not the same as all ready. The table is then
    // skipped, but the distances and times below the divider are still shown.
    if (r.m.empty()) {
        children.push_back(text(l.oxReadyNotSaid(), s.body, QStringLiteral("pro-ready-silent")));
    } else {
        // The number of waiting monitors picks the sentence and is also part of its key: 0 gives
        // the sentence that all are ready.
        const int waiting = r.waiting();
        children.push_back(text(waiting > 0 ? l.oxReadyWaiting(QString::number(waiting)) : l.oxReadyAll(), s.body,
                                QStringLiteral("pro-ready-") + QString::number(waiting)));
        const auto head = [&](const QString& t) {
            return tk::Expanded({.flex = 3, .child = tk::Text(t, {.style = s.small, .textAlign = tk::TextAlign::center})});
        };
        // The header and the rows below share the flex shares 4, 3 and 3, which is what lines the
        // columns up. At a width of 300 that is 120 for the name and 90 for each mark. Change the
        // shares in both places together.
        children.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::end,
                                    .children = {tk::Expanded({.flex = 4, .child = tk::SizedBox({})}), head(l.oxReadySince()),
                                                 head(l.oxReadyCycle())}}));
        for (const obd::MonitorState& m : r.m) {
            const tk::WidgetPtr since = m.r ? readyCell(s, glyph::check_circle, kViewGreen, l.monReady()) : readyCell(s, glyph::schedule, kViewAmber, l.monWaiting());
            // An unset m.c gives the switched-off mark, true the green one and false the waiting
            // one. Waiting is muted here but amber in the column before, so that the amber stands
            // out for the state since clearing.
            const tk::WidgetPtr cycle = !m.c  ? readyCell(s, glyph::remove_circle_outline, std::nullopt, l.oxCycleOff())
                                        : *m.c ? readyCell(s, glyph::check_circle, kViewGreen, l.monReady())
                                               : readyCell(s, glyph::schedule, std::nullopt, l.monWaiting());
            children.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                        .children = {tk::Expanded({.flex = 4, .child = text(monitorLabel(l, m.k), s.body)}),
                                                     tk::Expanded({.flex = 3, .child = tk::Center(since)}),
                                                     tk::Expanded({.flex = 3, .child = tk::Center(cycle)})},
                                        .key = QStringLiteral("pro-mon-") + m.k}));
        }
    }
    children.push_back(tk::Divider());
    const QString lang = L10nX::lang(ctx);
    // These three test for presence and not for a value, so a 0 is shown as well: 0 km since
    // clearing is just what the reader should notice.
    if (r.km) children.push_back(text(l.oxClearedKm(fmtNumberIn(lang, *r.km)), s.body, QStringLiteral("pro-cleared-km")));
    if (r.min) children.push_back(text(l.oxClearedMin(fmtNumberIn(lang, *r.min)), s.body));
    if (r.warm) children.push_back(text(l.oxWarmups(QString::number(*r.warm)), s.body));
    // With the lamp a 0 has nothing to tell, so these two lines need a value above 0.
    if (r.kmLamp && *r.kmLamp > 0) children.push_back(text(l.oxLampKm(fmtNumberIn(lang, *r.kmLamp)), s.body));
    if (r.minLamp && *r.minLamp > 0) children.push_back(text(l.oxLampMin(fmtNumberIn(lang, *r.minLamp)), s.body));
    // Said only when all three values since clearing are missing. The two lamp values do not
    // count, as they say nothing about the clearing.
    if (!r.km && !r.min && !r.warm) children.push_back(text(l.oxClearedNotSaid(), s.small));
    // One low value is enough, and missing values are skipped. With 5000 km and 90 minutes the
    // warning appears because of the minutes. The limits themselves are outside: 99 km warns, 100
    // km does not.
    if ((r.km && *r.km < 100) || (r.min && *r.min < 120) || (r.warm && *r.warm < 5))
        children.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                    .spacing = 10,
                                    .children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = kViewAmber}),
                                                 tk::Expanded(text(l.oxClearedLately(), s.body))},
                                    .key = QStringLiteral("pro-cleared-lately")}));
    children.push_back(text(l.oxReadyNote(), s.small));
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-ready")});
}

// With no control unit in the list the card still appears and gives a reason: nothing was reported
// over CAN, or the bus is an old one.
tk::WidgetPtr infoCard(tk::BuildContext& ctx, const FullScan& scan) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    std::vector<tk::WidgetPtr> children{cardTitle(glyph::info, l.oxInfoTitle())};
    if (scan.ecus.empty()) children.push_back(text(scan.can ? l.oxInfoNone() : l.oxOldBus(), s.body, QStringLiteral("pro-info-none")));
    for (const obd::EcuInfo& e : scan.ecus) {
        children.push_back(LtrText(e.name ? e.e + kViewDot + *e.name : e.e, {.style = s.title}));
        if (e.vin) children.push_back(Line({.label = l.oxVin(), .value = *e.vin}));
        for (const QString& cal : e.cal) children.push_back(Line({.label = l.oxCalId(), .value = cal}));
        for (const QString& cvn : e.cvn) children.push_back(Line({.label = l.oxCvn(), .value = cvn}));
        // The heading and the note go with the counters, so a unit without them shows neither. The
        // counters flow in a Wrap, as their number and width vary.
        if (!e.ipt.empty()) {
            children.push_back(text(l.oxCounters(), s.title));
            std::vector<tk::WidgetPtr> counters;
            for (const auto& [name, value] : e.ipt) counters.push_back(LtrText(name + QLatin1Char(' ') + fmtNumberIn(l.localeTag(), value), {.style = s.small}));
            children.push_back(tk::Wrap({.spacing = 14, .runSpacing = 4, .children = std::move(counters)}));
            children.push_back(text(l.oxCountersNote(), s.small));
        }
    }
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-info")});
}

// ------------------------------------------------------------ self-tests

struct TestsCardArgs {
    std::vector<obd::MonitorTest> tests;
    // Read just when there are no tests, to choose between the sentence for none reported and the
    // one for an old bus.
    bool can = true;
};
class TestsCard : public tk::StatefulWidget {
public:
    explicit TestsCard(TestsCardArgs a) : tk::StatefulWidget(tk::Key{}), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    TestsCardArgs args;
};

// Reads the tests from widget().args in each build instead of keeping a copy, so the state holds
// the flag alone and cannot fall behind the scan.
class TestsCardState : public tk::State<TestsCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const Styles s = Styles::of(ctx);
        const TestsCardArgs& scan = widget().args;
        const bool any = !scan.tests.empty();
        std::vector<tk::WidgetPtr> children{cardTitle(glyph::assessment, l.oxTestsTitle(), any ? expandMark(ctx, expanded_) : tk::WidgetPtr())};
        if (!any) {
            children.push_back(text(scan.can ? l.oxTestsNone() : l.oxOldBus(), s.body, QStringLiteral("pro-tests-none")));
        } else {
            // Counted over the whole list before the rows are made, so the headline is the same
            // whether the card is open or not.
            int failed = 0;
            for (const obd::MonitorTest& t : scan.tests)
                if (!t.passed()) ++failed;
            const QString total = QString::number(qint64(scan.tests.size()));
            children.push_back(text(failed > 0 ? l.oxTestsFailed(QString::number(failed), total) : l.oxTestsAllPass(total), s.title,
                                    QStringLiteral("pro-tests-failed-") + QString::number(failed)));
            for (const obd::MonitorTest& t : scan.tests) {
                // Failed tests are shown even when the card is collapsed. With 20 tests of which 2
                // failed, the collapsed card has 2 rows and the open one 20.
                if (!expanded_ && t.passed()) continue;
                children.push_back(row(ctx, s, t));
            }
            children.push_back(text(l.oxTestsNote(), s.small));
        }
        // Stays empty when there are no tests. The card then takes no tap, which matches the
        // missing expand mark in its title.
        tk::VoidCallback flip;
        if (any) flip = [this] { setState([this] { expanded_ = !expanded_; }); };
        return SectionCard({.child = column(std::move(children)), .onTap = std::move(flip), .key = QStringLiteral("pro-tests")});
    }

private:
    tk::WidgetPtr row(tk::BuildContext& ctx, const Styles& s, const obd::MonitorTest& t) const {
        const auto& l = L10nX::l(ctx);
        const bool pass = t.passed();
        const auto scaled = testScaledText(t, QStringLiteral("  "));
        // The main line is the scaled value, or the raw bytes when the unit id is not known, so a
        // result is never left without its numbers.
        std::vector<tk::WidgetPtr> lines{text(proMonitorName(l, t.m), s.body), text(proTestName(l, t.t), s.small),
                                         LtrText(scaled.value_or(testBytesText(t)), {.style = s.strong})};
        // The bytes are added under a scaled value just in the open card. Without a scaled value
        // they are already the main line and would appear twice.
        if (expanded_ && scaled) lines.push_back(LtrText(testBytesText(t), {.style = s.tiny}));
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 10,
                        .children = {tk::Icon(merIcon(pass ? glyph::check_circle : glyph::warning), {.size = 20, .color = pass ? kViewGreen : kOrangeRed}),
                                     tk::Expanded(column(std::move(lines), 2))},
                        .key = QStringLiteral("pro-test-") + obd::hex2(t.m) + QLatin1Char('-') + obd::hex2(t.t)});
    }

    // Starts collapsed, so a long list opens with its failures.
    bool expanded_ = false;
};

// Defined down here because make_unique needs the complete state class, which itself needs the
// widget class first. The other two stateful cards do the same.
std::unique_ptr<tk::StateBase> TestsCard::createState() const { return std::make_unique<TestsCardState>(); }

// ---------------------------------------------------------------- modules

tk::WidgetPtr modulesSummary(tk::BuildContext& ctx, const obd::ModulesScan& mods) {
    const auto& l = L10nX::l(ctx);
    const Styles s = Styles::of(ctx);
    std::vector<tk::WidgetPtr> children{cardTitle(glyph::memory, l.oxModsTitle())};
    // On an old bus there are no counts worth giving, so this sentence replaces the whole summary,
    // including the maker note.
    if (mods.oldBus) {
        children.push_back(text(l.oxOldBus(), s.body, QStringLiteral("pro-modules-oldbus")));
    } else {
        const std::vector<obd::ModuleResult> answered = mods.answered();
        // Counts the modules that answered and whose address came from the search and not from a
        // table. The search sentences below give this number.
        int found = 0;
        for (const auto& m : answered)
            if (m.addr.src == u"found") ++found;
        QStringList silent;
        for (const auto& m : mods.m)
            if (m.state == u"silent") {
                const QString name = proModuleName(l, m.addr.k);
                // Several addresses can share one name. Each name is listed once, in the order of
                // its first appearance, so two silent addresses with the same name give one entry.
                if (!silent.contains(name)) silent << name;
            }
        children.push_back(text(l.oxModsSummary(QString::number(qint64(answered.size())), QString::number(mods.codeCount())), s.title,
                                QStringLiteral("pro-modules-summary")));
        if (mods.adapterIsTheLimit()) children.push_back(text(l.oxAdapterLimit(), s.body, QStringLiteral("pro-adapter-limit")));
        if (mods.noTable) children.push_back(text(l.oxModsNoTable(), s.small, QStringLiteral("pro-modules-notable")));
        // The result of the search and the note that no search was possible exclude each other:
        // with noSearch set only the latter appears. A stopped search has its own sentence, since
        // its count may be incomplete.
        if (mods.searched && !mods.noSearch)
            children.push_back(text(mods.stopped ? l.oxModsSearchStopped(QString::number(found)) : l.oxModsSearched(QString::number(found)),
                                    s.small, QStringLiteral("pro-modules-searched")));
        if (mods.noSearch) children.push_back(text(l.oxModsNoSearch(), s.small, QStringLiteral("pro-modules-nosearch")));
        if (!silent.isEmpty())
            children.push_back(text(l.oxModSilent() + l.labelColon() + silent.join(QStringLiteral(u"\u060C ")), s.small,
                                    QStringLiteral("pro-modules-silent")));
        children.push_back(text(l.oxModsMakerNote(), s.small));
    }
    return SectionCard({.child = column(std::move(children)), .key = QStringLiteral("pro-modules")});
}

struct ModuleCardArgs {
    obd::ModuleResult module;
    bool otherCar = false;
};
class ModuleCard : public tk::StatefulWidget {
public:
    // The key is built from addr.tx, so the open or closed state belongs to one module and not to
    // a place in the list.
    explicit ModuleCard(ModuleCardArgs a) : tk::StatefulWidget(QStringLiteral("pro-mod-") + a.module.addr.tx), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ModuleCardArgs args;
};

class ModuleCardState : public tk::State<ModuleCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const Styles s = Styles::of(ctx);
        const obd::ModuleResult& m = widget().args.module;
        const QString tx = m.addr.tx;
        QString address = tx + QStringLiteral(u" \u2192 ") + m.addr.rx;
        if (m.p) address += kViewDot + m.p->toUpper();
        // Only the header row takes the tap that opens the card, unlike the self-test and raw
        // cards. The code rows below have taps of their own that lead to another page.
        std::vector<tk::WidgetPtr> children{tk::InkWell(
            {.onTap = [this] { setState([this] { expanded_ = !expanded_; }); },
             .child = tk::Row({.spacing = 10,
                               .children = {tk::Expanded(column({text(proModuleName(l, m.addr.k), s.title), LtrText(address, {.style = s.small})}, 2)),
                                            expandMark(ctx, expanded_)}}),
             .key = QStringLiteral("pro-mod-open-") + tx})};
        QString state;
        // A state other than answered or cut is worded as a refusal, from m.why. An answer without
        // codes gets its own sentence instead of a count of 0.
        if (m.state == u"answered")
            state = m.codes.empty() ? l.oxModNoCodes() : l.oxModCodes(QString::number(qint64(m.codes.size())));
        else if (m.state == u"cut")
            state = l.oxModCut();
        else
            state = refusalText(l, m.why);
        children.push_back(text(state, s.body, QStringLiteral("pro-mod-state-") + tx));
        if (m.addr.src == u"found") children.push_back(text(l.oxModsFound(), s.small));
        // The codes are drawn whether or not the card is open. The suffix d.k goes into the shown
        // text alone, so the title lookup still gets the plain d.c.
        for (const obd::ModuleDtc& d : m.codes)
            children.push_back(CodeRow({.code = d.c,
                                        .shown = d.k ? d.c + QLatin1Char('-') + *d.k : d.c,
                                        .detail = dtcStatusText(l, d),
                                        .otherCar = widget().args.otherCar}));
        // Needs an explicit false. An unset value means that it is not known, and then nothing is
        // claimed.
        if (m.own.has_value() && !*m.own)
            children.push_back(text(l.oxModForeign(), s.body.merge({.color = kViewAmber}), QStringLiteral("pro-mod-foreign-") + tx));
        if (expanded_) {
            if (m.part) children.push_back(Line({.label = l.oxModPart(), .value = *m.part}));
            if (m.serial) children.push_back(Line({.label = l.oxModSerial(), .value = *m.serial}));
            if (m.sw) children.push_back(Line({.label = l.oxModSoftware(), .value = *m.sw}));
            // The pairs are wrapped in a ProRaw to borrow its toString, so they read the same as
            // the lines of the raw log card.
            for (const auto& [ask, answer] : m.raw)
                children.push_back(LtrText(obd::ProRaw{.ask = ask, .ans = answer}.toString(), {.style = s.tiny}));
        }
        return SectionCard({.child = column(std::move(children))});
    }

private:
    bool expanded_ = false;
};

std::unique_ptr<tk::StateBase> ModuleCard::createState() const { return std::make_unique<ModuleCardState>(); }

// ---------------------------------------------------------------- raw log

struct RawCardArgs {
    std::vector<obd::ProRaw> log;
};
class RawCard : public tk::StatefulWidget {
public:
    explicit RawCard(RawCardArgs a) : tk::StatefulWidget(tk::Key{}), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    RawCardArgs args;
};

class RawCardState : public tk::State<RawCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& log = widget().args.log;
        // An empty log takes no room at all, which lets FullScanView add this card without a
        // check.
        if (log.empty()) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(ctx);
        const Styles s = Styles::of(ctx);
        std::vector<tk::WidgetPtr> children{cardTitle(glyph::code, l.oxRawTitle(), expandMark(ctx, expanded_)), text(l.oxRawNote(), s.small)};
        if (expanded_) {
            // The type is named for std::min because size() and the int limit differ in type. The
            // first entries are kept: a log of 600 shows entries 0 to 249, and one of 40 shows
            // them all.
            const std::size_t n = std::min<std::size_t>(log.size(), kRawShown);
            for (std::size_t i = 0; i < n; ++i) children.push_back(LtrText(log[i].toString(), {.style = s.tiny}));
        }
        return SectionCard({.child = column(std::move(children), 6),
                            .onTap = [this] { setState([this] { expanded_ = !expanded_; }); },
                            .key = QStringLiteral("pro-raw")});
    }

private:
    bool expanded_ = false;
};

std::unique_ptr<tk::StateBase> RawCard::createState() const { return std::make_unique<RawCardState>(); }

}  // namespace full_scan_view_impl

namespace fsv = full_scan_view_impl;

// The order of the blocks is the order on the page. A part that was part of the scan gets its card
// even when it came back empty, and the card then says why; freeze frame, readiness and modules
// appear just when the scan holds them.
tk::WidgetPtr FullScanView::build(tk::BuildContext& ctx) const {
    const obd::FullScan& scan = args.scan;
    std::vector<tk::WidgetPtr> children;
    if (scan.simulated) children.push_back(fsv::simulatedRow(ctx));
    for (const obd::ClearedLine& line : scan.cleared) children.push_back(fsv::clearedCard(ctx, line));
    children.push_back(fsv::adapterCard(ctx, scan));
    if (scan.has(obd::ProPart::codes)) children.push_back(fsv::engineCodesCard(ctx, scan, args.otherCar));
    if (scan.freeze) children.push_back(fsv::freezeCard(ctx, *scan.freeze));
    if (scan.readiness) children.push_back(fsv::readinessCard(ctx, *scan.readiness));
    if (scan.has(obd::ProPart::tests)) children.push_back(fsv::TestsCard({.tests = scan.tests, .can = scan.can}));
    // Control unit data is also shown when it is there without its part being marked, so that
    // nothing read is hidden.
    if (scan.has(obd::ProPart::info) || !scan.ecus.empty()) children.push_back(fsv::infoCard(ctx, scan));
    if (scan.modules) {
        children.push_back(fsv::modulesSummary(ctx, *scan.modules));
        // Moves the modules out of the list that answered() hands back for this loop, which saves
        // a second copy of their codes and raw answers. The scan itself is const and stays whole
        // for the next build.
        for (obd::ModuleResult& m : scan.modules->answered()) children.push_back(fsv::ModuleCard({.module = std::move(m), .otherCar = args.otherCar}));
    }
    children.push_back(fsv::RawCard({.log = scan.log}));
    return fsv::column(std::move(children), 6);
}

// Uses the same small muted style as the notes in the cards, with a smaller icon to match, and is
// aligned to the top so the icon stays at the first line when the text wraps.
tk::WidgetPtr ProUntriedNote::build(tk::BuildContext& ctx) const {
    const fsv::Styles s = fsv::Styles::of(ctx);
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 8,
                    .children = {tk::Icon(merIcon(glyph::info_outline), {.size = 16, .color = s.muted}),
                                 tk::Expanded(fsv::text(L10nX::l(ctx).oxUntried(), s.small))}});
}

}  // namespace mer
