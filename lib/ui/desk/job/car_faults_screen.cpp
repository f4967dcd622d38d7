/*
 * Shows the fault history of the car behind one job: a head card, a summary for each code, then a
 * card for each visit. The state loads the whole history in one call and stores it through
 * setState, and the cards are rebuilt from that stored copy. The summary judges a code by how many
 * times it was seen, while a visit card looks at what happened to the code after that visit.
 * Widget keys are built from visit ids and codes, so the same code can appear in several cards
 * without its keys clashing.
 */
#include "lib/ui/desk/job/car_faults_screen.h"

#include "lib/core/desk/faults.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/faults_bits.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringList>

namespace mer {
namespace car_faults_impl {

tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6, tk::Key key = {}) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children),
                       .key = std::move(key)});
}

// One visit: its day, number and odometer, the complaint, the codes read and
// what was done.
tk::WidgetPtr visitCard(tk::BuildContext& context, const CarVisit& v) {
    // The rows follow the order of a visit: head line, complaint, codes, then work done. Missing
    // optional values leave out their piece, whereas an empty code or line list gets a muted note,
    // so the reader can tell "none recorded" from a gap.
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const tk::TextStyle small = theme.textTheme.bodySmall;
    const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});
    const QString id = QString::number(v.id);

    std::vector<tk::WidgetPtr> head{tk::Text(fmtDay(context, v.date), {.style = theme.textTheme.titleSmall}),
                                    tk::Text(ltrIsolate(v.no), {.style = small})};
    if (v.current) head.push_back(Pill({.text = l.fgThisVisit(), .strong = true, .key = tk::Key(QStringLiteral("fh-this-") + id)}));
    if (v.km) head.push_back(tk::Text(l.unitKm(fmtNumber(context, *v.km)), {.style = small}));
    std::vector<tk::WidgetPtr> rows{tk::Wrap({.spacing = 10, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(head)})};
    if (v.complaint) rows.push_back(tk::Text(*v.complaint));

    if (v.codes.empty()) rows.push_back(tk::Text(l.fgNoCodesRead(), {.style = muted}));
    for (const VisitCode& c : v.codes) {
        // Filled in only when the code came back, with the day and number of the visit in c.back;
        // otherwise the chip receives no text for it.
        std::optional<QString> when;
        if (c.back)
            when = l.fgBackOn(fmtDayIn(L10nX::lang(context), c.back->date), ltrIsolate(c.back->no));
        std::vector<tk::WidgetPtr> line{CodeLabel(c.code)};
        if (c.title) line.push_back(tk::Text(*c.title, {.style = small}));
        // Separates a code that did not return from one that could not have been seen again yet.
        // With no c.back and laterVisits 0, noLater is true; with no c.back and laterVisits 2, all
        // three flags are false. now is true when the visit it came back on is the current one.
        line.push_back(fgBackChip(context, {.back = c.back.has_value(),
                                            .noLater = !c.back && c.laterVisits == 0,
                                            .now = c.back && c.back->current,
                                            .when = when,
                                            .key = tk::Key(QStringLiteral("fh-v") + id + u'-' + c.code)}));
        rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(line)}));
    }

    rows.push_back(tk::Text(l.fgDoneOn(), {.style = theme.textTheme.titleSmall}));
    if (v.lines.empty()) rows.push_back(tk::Text(l.fgNoLines(), {.style = muted}));
    for (const VisitLine& line : v.lines) {
        // A line always has a name and quantity; the total is added when known. Quantity 2 gives
        // "name · × 2", with the amount as a third part.
        QStringList parts{autoIsolate(line.name), QStringLiteral("× ") + fmtNumberIn(L10nX::lang(context), line.qty)};
        if (line.total) parts << fmtMoney(line.total, line.currency);
        rows.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.style = small}));
    }

    // The current visit gets no tap even when it may be opened, since its job is the one marked as
    // this visit. onTap then stays an empty function.
    const bool mayOpen = v.mayOpen && !v.current;
    tk::VoidCallback onTap;
    if (mayOpen) {
        const tk::ContextRef ref = context.ref();
        onTap = [ref, id = v.id] {
            if (ref) openRoute(*ref, PlaceJobPage{.id = id});
        };
    }
    return SectionCard({.child = column(std::move(rows)), .onTap = std::move(onTap), .key = tk::Key(QStringLiteral("fh-visit-") + id)});
}

class CarFaultsState : public Loads<CarFaultsScreen> {
public:
    // The calls object is fetched from the context before the wait. history_ is replaced whole
    // inside setState after the answer arrives, so a call that throws leaves the earlier value
    // untouched.
    rt::Task<void> load(RunContext run) override {
        const DeskFaultsCalls calls = deskFaults(context());
        CarFaults history = co_await calls.jobCarFaults(std::move(run), widget().args.job);
        setState([&] { history_ = std::move(history); });
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        // cards() dereferences history_, so it must not run before a history is stored;
        // has_value() tells body whether there is one.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.fgHistory())}),
                             .body = body([this, &context] { return djPageColumn(context, cards(context)); }, history_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> cards(tk::BuildContext& context) {
        const CarFaults& h = *history_;
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});

        std::vector<tk::WidgetPtr> car{tk::Text(autoIsolate(h.car), {.style = theme.textTheme.titleMedium, .key = "fh-car"})};
        if (h.plate) car.push_back(tk::Text(autoIsolate(*h.plate), {.key = "fh-plate"}));
        car.push_back(tk::Text(l.fgHistoryHint(), {.style = small}));
        std::vector<tk::WidgetPtr> out{SectionCard({.child = column(std::move(car)), .key = "fh-head"})};

        // This note replaces just the code summary. The visit cards below are added either way, so
        // a car with visits but no codes still shows its work.
        if (h.codes.empty()) {
            out.push_back(EmptyNote(merIcon(glyph::history), l.fgHistoryNone(), "fh-none"));
        } else {
            std::vector<tk::WidgetPtr> codes;
            for (const FaultEarlier& c : h.codes) {
                // The first sighting is not a return, so the threshold is two: one entry in seen
                // gives back = false and no text, three entries give the "back" word joined with
                // the count for 3.
                const int times = int(c.seen.size());
                const bool back = times >= 2;
                std::vector<tk::WidgetPtr> entry{tk::Wrap(
                    {.spacing = 8,
                     .runSpacing = 4,
                     .crossAxisAlignment = tk::CrossAxisAlignment::center,
                     .children = {CodeLabel(c.code), fgBackChip(context, {.back = back,
                                                                         .when = back ? std::optional<QString>(l.fgBack() + QStringLiteral(" · ") + l.fgTimes(times))
                                                                                      : std::nullopt,
                                                                         .key = tk::Key(QStringLiteral("fh-back-") + c.code)})}})};
                if (c.title) entry.push_back(tk::Text(*c.title));
                QStringList seen;
                // Lists the day of each sighting in the order received, marking the current visit
                // so that it is not taken for an earlier one.
                for (const FaultSeen& s : c.seen) seen << (s.current ? fmtDay(context, s.date) + u' ' + l.fgThisVisit() : fmtDay(context, s.date));
                entry.push_back(tk::Text(seen.join(QStringLiteral(" · ")), {.style = muted, .key = tk::Key(QStringLiteral("fh-seen-") + c.code)}));
                codes.push_back(column(std::move(entry), 4, tk::Key(QStringLiteral("fh-code-") + c.code)));
            }
            codes.push_back(tk::Text(l.fgNotBackNote(), {.style = small}));
            out.push_back(SectionCard({.child = column(std::move(codes), 12), .key = "fh-codes"}));
        }
        for (const CarVisit& v : h.visits) out.push_back(visitCard(context, v));
        return out;
    }

    // Empty until the first load has answered.
    std::optional<CarFaults> history_;
};

}  // namespace car_faults_impl

std::unique_ptr<tk::StateBase> CarFaultsScreen::createState() const { return std::make_unique<car_faults_impl::CarFaultsState>(); }

// ref is tested and used before the wait and not touched after it, so one test is enough.
rt::Task<void> openCarFaults(tk::ContextRef ref, qint64 job) {
    if (!ref) co_return;
    auto page = tk::Navigator::push(*ref, tk::pageRoute(CarFaultsScreen({.job = job}), QStringLiteral("CarFaultsScreen")));
    co_await std::move(page);
}

}  // namespace mer
