/*
 * Loads and shows the outlook of the current vehicle. The state starts a load after its first
 * frame, and pulling the list down runs the same load with force set. A load writes only the busy
 * and offline flags; the outlook itself is read from the facade's view on each build, so one that
 * is already kept shows while the load is still running. outlookBody and its helpers use no screen
 * state, which is what lets another screen lay out its own outlook with them.
 */
#include "lib/ui/diagnosis/outlook_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/all_faults_screen.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/outlook_pages.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QSet>
#include <exception>

namespace mer {

namespace {

// Skipped faults do not use up places: with a count of 6, eight faults of which three are skipped
// give the other five. The order of the input is kept.
std::vector<ExpectedFault> outlookFirstOf(const std::vector<ExpectedFault>& faults, std::size_t count, const QSet<QString>& skip = {}) {
    std::vector<ExpectedFault> out;
    for (const ExpectedFault& f : faults) {
        if (out.size() >= count) break;
        if (!skip.contains(f.id)) out.push_back(f);
    }
    return out;
}

void outlookAddIds(QSet<QString>& ids, const std::vector<ExpectedFault>& faults) {
    for (const ExpectedFault& f : faults) ids.insert(f.id);
}

}  // namespace

OutlookSections outlookSections(const FaultOutlook& outlook) {
    OutlookSections s;
    s.known = outlookFirstOf(outlook.known(), 6);
    // Ids already given a place. The order of the steps below matters: soon is filtered against
    // known, and danger against both. Wear is neither filtered nor recorded, so its faults may
    // repeat elsewhere.
    QSet<QString> shown;
    // Only faults that made it into the section are recorded, so a seventh known fault, cut by the
    // limit, can still appear under soon or danger.
    outlookAddIds(shown, s.known);
    s.soon = outlookFirstOf(outlook.soon(), 6, shown);
    s.wear = outlookFirstOf(outlook.wear(), 6);
    outlookAddIds(shown, s.soon);
    s.danger = outlookFirstOf(outlook.danger(), 5, shown);
    return s;
}

QString outlookCoverage(const AppLocalizations& l, const QString& lang, const FaultOutlook& outlook) {
    const auto n = [&lang](qint64 v) { return fmtNumberIn(lang, v); };
    // These two levels are settled first, whatever the counts say. Every other level is worded as
    // a model's outlook below.
    if (outlook.level == u"general") return l.outGeneral();
    if (outlook.level == u"make") return l.outMake(n(outlook.reports));
    // Picks the sentence by which sources have anything. With 1200 inspections and neither reports
    // nor bulletins, only the inspections are named; add 3 bulletins and all three counts appear.
    // Without inspections the last sentence is used, even if its counts are zero.
    if (outlook.inspections != 0) {
        if (outlook.reports + outlook.bulletins != 0)
            return l.outModel(n(outlook.bulletins), n(outlook.reports), n(outlook.inspections));
        return l.outModelUk(n(outlook.inspections));
    }
    return l.outModelUs(n(outlook.bulletins), n(outlook.reports));
}

std::vector<tk::WidgetPtr> outlookBody(tk::BuildContext& context, const FaultOutlook& outlook) {
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const OutlookSections s = outlookSections(outlook);

    std::vector<tk::WidgetPtr> out;
    // The coverage card is added without a condition, so even an outlook with no section to show
    // says what it rests on.
    out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                    .spacing = 8,
                                                    .children = {tk::Text(outlookCoverage(l, L10nX::lang(context), outlook)),
                                                                 tk::Text(l.outNote(), {.style = theme.textTheme.bodySmall})}}),
                               .key = "out-coverage"}));

    const auto section = [&](const std::vector<ExpectedFault>& faults, const QString& heading, const QString& prefix,
                             char32_t icon) {
        // An empty section leaves no heading behind.
        if (faults.empty()) return;
        out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 14, .end = 4, .bottom = 2},
                                   .child = tk::Row({.spacing = 8,
                                                     .children = {tk::Icon(merIcon(icon), {.size = 20, .color = theme.colorScheme.primary}),
                                                                  tk::Expanded({.child = tk::Text(heading, {.style = theme.textTheme.titleMedium})})}})}));
        // The prefix keeps keys apart when one fault stands in two sections, for example
        // "out-known-x" and "out-wear-x".
        for (const ExpectedFault& f : faults) out.push_back(FaultCard({.fault = f, .key = prefix + f.id}));
    };
    section(s.known, l.outKnown(), QStringLiteral("out-known-"), glyph::info);     // info
    section(s.soon, l.outSoon(), QStringLiteral("out-soon-"), glyph::schedule);        // schedule
    section(s.danger, l.outDanger(), QStringLiteral("out-danger-"), glyph::warning);  // warning
    section(s.wear, l.outWear(), QStringLiteral("out-wear-"), glyph::build);        // build

    // The button's handler runs long after this call, when the caller's outlook may be gone, so it
    // owns a copy.
    const FaultOutlook all = outlook;
    // The number on the button counts every item of the outlook, not just those shown in the
    // sections above.
    out.push_back(tk::Padding(
        {.padding = tk::EdgeInsets{.top = 12, .bottom = 8},
         .child = tk::OutlinedButton({.onPressed = [ref = context.ref(), all] {
                                          if (ref) openOutlookPage(*ref, AllFaultsScreen({.outlook = all}));
                                      },
                                      .icon = tk::Icon(merIcon(glyph::list)),  // list
                                      .child = tk::Text(l.outAll(fmtNumberIn(L10nX::lang(context), qint64(outlook.items.size())))),
                                      .key = "out-all"})}));
    return out;
}

namespace {

class OutlookScreenState : public tk::State<OutlookScreen> {
public:
    void initState() override {
        // load calls setState as soon as it starts, so it waits until the first frame has been
        // built.
        addPostFrameCallback([this] { run(load(false)); });
    }

    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<DiagnosisFacade>(context()).usage(), QStringLiteral("owner.faults"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);

        std::optional<FaultOutlook> outlook;
        if (const auto car = app.currentVehicle()) outlook = app.outlookView().of(car->id);

        std::vector<tk::WidgetPtr> list;
        if (busy_) list.push_back(tk::LinearProgressIndicator(tk::ProgressArgs{.key = "out-busy"}));
        if (offline_) list.push_back(SectionCard({.child = tk::Text(l.shareCarNeedsOnline()), .key = "out-offline"}));
        // The kept outlook is listed below the progress bar and the offline card and does not
        // replace them; all three can be on screen together.
        if (outlook)
            for (tk::WidgetPtr& w : outlookBody(ctx, *outlook)) list.push_back(std::move(w));

        // alwaysScrollable keeps the pull gesture working when the list is short or, before
        // anything is kept, empty.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.outTitle())}),
                             .body = tk::RefreshIndicator({.onRefresh = [this] { return load(true); },
                                                           .child = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                                                  .alwaysScrollable = true,
                                                                                  .children = std::move(list)}),
                                                           .key = "out-refresh"})});
    }

private:
    rt::Task<void> load(bool force) {
        // One load at a time: a pull during the first load returns at once and does not queue a
        // forced one.
        if (busy_ || !mounted()) co_return;
        // Fetched before the await, so the context is not touched after the task resumes.
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        setState([this] { busy_ = true; });
        enum class Outcome { ok, offline, refused, other } outcome = Outcome::other;
        // An exception of another kind is held here and not let through at once, so the state
        // update below runs first.
        std::exception_ptr unexpected;
        try {
            co_await app->refreshOutlook(force);
            outcome = Outcome::ok;
        } catch (const NetworkException&) {
            outcome = Outcome::offline;
        } catch (const ApiException&) {
            outcome = Outcome::refused;
        } catch (...) {
            unexpected = std::current_exception();
        }
        // busy_ is cleared on every outcome. offline_ changes only when the load proves it one way
        // or the other; after a refusal or an unknown failure the offline card stays as it was.
        setState([this, outcome] {
            busy_ = false;
            if (outcome == Outcome::ok) offline_ = false;
            if (outcome == Outcome::offline) offline_ = true;
        });
        // Thrown only after busy_ is reset. The other way round, the flag would stay set and block
        // each later load.
        if (unexpected) std::rethrow_exception(unexpected);
    }

    bool busy_ = false;
    bool offline_ = false;
    UsageSlot usage_;
};

}  // namespace

std::unique_ptr<tk::StateBase> OutlookScreen::createState() const { return std::make_unique<OutlookScreenState>(); }

}  // namespace mer
