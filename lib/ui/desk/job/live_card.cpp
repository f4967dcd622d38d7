/*
 * Draws the live-data card of a job and keeps it current. A full load brings the sessions, the
 * comparison and the live view together; a repeating timer then asks for the live view alone and
 * falls back to a full load when the session shown has started, ended or changed. Every request
 * takes a number from one shared counter, and the numbers decide which answer may replace what is
 * on screen. Changes made from the card, a new mark, a removal or a visit to the recorder, end in
 * another full load. The trend lines, the figure format and the way into the recorder are defined
 * at the end.
 */
#include "lib/ui/desk/job/live_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/desk/live.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/live_page.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_screen.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>

namespace mer {
namespace job_live_card_impl {

// Local hours, minutes and seconds, each two digits.
QString hms(rt::Instant t) {
    const rt::DateTimeParts p = rt::localParts(t);
    return QStringLiteral("%1:%2:%3").arg(p.hour, 2, 10, QChar(u'0')).arg(p.minute, 2, 10, QChar(u'0')).arg(p.second, 2, 10, QChar(u'0'));
}

// The column takes only the height its children need, while each child is stretched to the full
// width.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// The value at `index` + 1 of a row, when the row is long enough and it is not null.
std::optional<double> cell(const LiveRow& row, std::size_t index) { return index + 1 < row.size() ? row[index + 1] : std::nullopt; }

// One live value: its name, a trend line when it has two values or more, and the value.
tk::WidgetPtr valueLine(tk::BuildContext& context, const QString& name, const QString& value, const QString& unit, std::vector<double> series,
                        bool dimmed, tk::Key key) {
    const auto& theme = tk::Theme::of(context);
    // Digits of equal width keep a figure from shifting sideways when a refresh changes it.
    tk::TextStyle figures = theme.textTheme.titleMedium;
    figures.tabularFigures = true;
    if (dimmed) figures.color = theme.colorScheme.onSurfaceVariant;
    std::vector<tk::WidgetPtr> row{tk::Expanded(tk::Text(name))};
    // A single reading gives no line, so the row then holds only name and value. The series is
    // moved into the painter and must not be read after this.
    if (series.size() >= 2)
        row.push_back(tk::CustomPaint({.painter = std::make_shared<LiveLines>(std::vector<std::vector<double>>{std::move(series)},
                                                                              std::vector<tk::Color>{theme.colorScheme.primary}),
                                       .width = 56,
                                       .height = 24}));
    // Value and unit are isolated as one left-to-right run, so the unit stays behind the number in
    // a right-to-left language too.
    row.push_back(tk::Text(ltrIsolate(unit.isEmpty() ? value : value + u' ' + unit), {.style = figures, .textAlign = tk::TextAlign::end}));
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .spacing = 8, .children = std::move(row), .key = std::move(key)});
}

// Holds the last full card and the last live view separately, because ticks replace only the live
// view. The two can therefore come from different requests.
class JobLiveCardState : public tk::State<JobLiveCard> {
public:
    void initState() override {
        // The load starts after the first frame, so the first build finds neither a card nor an
        // error and draws the progress circle. The token is tested before mounted(), since
        // mounted() already needs this object to exist.
        addPostFrameCallback([this, alive = token()] {
            if (alive && mounted()) run(loading());
        });
        timer_ = rt::Timer(context().clock(), widget().args.period, [this, alive = token()] {
            if (alive && mounted()) tick();
        }, true);
    }

    // The timer repeats and its callback holds this object, so it must end with the state.
    void dispose() override { timer_.cancel(); }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        // Tested before everything else: once the job is gone the card takes no room, even if an
        // earlier card is still held.
        if (error_ && djJobGone(error_)) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});
        // Time since the live view arrived, on the same clock that stamped receivedAt_. Before the
        // first answer the stamp means nothing, but now_ is empty then and the next line doesn't
        // use it.
        const rt::Micros since = context.clock().now() - receivedAt_;
        const bool live = now_ && now_->liveAfter(since);

        tk::WidgetPtr pill;
        if (now_ && now_->session)
            pill = live ? Pill({.text = l.lvLive(), .strong = true, .key = "lv-live"}) : Pill({.text = l.lvStopped(), .key = "lv-stopped"});
        std::vector<tk::WidgetPtr> list{CardTitle({.icon = merIcon(glyph::timeline), .title = l.lvTitle(), .trailing = pill})};

        // An error is written out only while there is no card to show. When a later load fails,
        // the earlier card stays on screen without a message.
        if (error_ && !card_) {
            list.push_back(tk::Text(shopErrorText(l, error_), {.style = small, .key = "lv-error"}));
            // A retry leaves error_ in place until its answer arrives, so the text and the button
            // stay visible meanwhile.
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::TextButton({.onPressed = [this] { run(loading()); }, .child = tk::Text(l.retry()), .key = "lv-retry"})}));
        } else if (!card_) {
            list.push_back(tk::Center(tk::CircularProgressIndicator()));
        } else {
            const LiveCard& card = *card_;
            if (!now_ || !now_->session) {
                // The job's kept sessions show below: only a job without any has no readings.
                if (card.sessions.empty()) list.push_back(tk::Text(l.lvNone(), {.key = "lv-none"}));
                else list.push_back(tk::Text(l.lvNoneNow(), {.key = "lv-none-now"}));
            } else {
                const LiveSession& s = *now_->session;
                QStringList at{lvMoment(l, s.moment)};
                at << (s.lastAt ? l.lvLastAt(ltrIsolate(hms(*s.lastAt))) : l.lvWaiting());
                // Shown only once the session no longer counts as live. The time spent here is cut
                // to whole seconds and added to the age the answer carried: 3,700,000 microseconds
                // and an age of 12 give 3 + 12 = 15.
                if (now_->age && !live) at << l.lvAgo(fmtNumber(context, qint64(since.count() / 1000000) + *now_->age));
                if (s.by) at << l.lvBy(autoIsolate(*s.by));
                std::vector<tk::WidgetPtr> line;
                if (s.simulated) line.push_back(SimBadge());
                line.push_back(tk::Text(at.join(QStringLiteral(" · ")), {.style = small, .key = "lv-at"}));
                list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(line)}));
                for (std::size_t i = 0; i < s.columns.size(); ++i) {
                    const LiveColumn& c = s.columns[i];
                    // Columns and row entries are offset by one: column 0 is read from entry 1. A
                    // row of three entries thus serves columns 0 and 1, and column 2 gets no value
                    // and shows a dash.
                    const std::optional<double> value = now_->last ? cell(*now_->last, i) : std::nullopt;
                    std::vector<double> series;
                    // Null readings are left out, not drawn as gaps: 5, null, 7 becomes the series
                    // 5, 7, and the line joins the two directly.
                    for (const LiveRow& r : now_->tail)
                        if (const auto v = cell(r, i)) series.push_back(*v);
                    list.push_back(valueLine(context, c.name, lvFig(context, value, c.digits), c.unit, std::move(series), !live,
                                             tk::Key(QStringLiteral("lv-now-") + c.id)));
                }
            }
            if (card.open)
                list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::FilledButton::tonal({.onPressed = [this] { run(sending()); }, .child = tk::Text(l.lvStart()), .key = "lv-start"})}));
            if (!card.sessions.empty()) {
                list.push_back(tk::Divider());
                list.push_back(tk::Text(l.lvCompare(), {.style = theme.textTheme.titleSmall}));
                // Three cases: a side is missing, both sides exist but no row came of them, or
                // there are rows. The loop below tests both sides again, so rows are not drawn
                // beside the hint that a side is missing.
                if (!card.compare.before || !card.compare.after)
                    list.push_back(tk::Text(l.lvCompareNeed(), {.style = small, .key = "lv-compare-need"}));
                else if (card.compare.rows.empty())
                    list.push_back(tk::Text(l.lvCompareNone(), {.style = small, .key = "lv-compare-none"}));
                for (const LiveCompareRow& r : card.compare.rows)
                    if (card.compare.before && card.compare.after) list.push_back(compareRow(context, r));
                list.push_back(sessions(context, card));
            }
        }
        list.push_back(tk::Text(l.lvNote(), {.style = muted}));
        return SectionCard({.child = column(std::move(list), 8), .key = "job-live"});
    }

private:
    tk::WidgetPtr compareRow(tk::BuildContext& context, const LiveCompareRow& r) {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        // All three figures of a side use the row's digits, so before and after are written with
        // the same number of decimals.
        const auto three = [&](const LiveStat& s) {
            return QStringList{l.lvMin() + u' ' + ltrIsolate(lvFig(context, s.min, r.digits)), l.doDaysAvg() + u' ' + ltrIsolate(lvFig(context, s.avg, r.digits)),
                               l.lvMax() + u' ' + ltrIsolate(lvFig(context, s.max, r.digits))}
                .join(QStringLiteral(" · "));
        };
        std::vector<tk::WidgetPtr> rows{tk::Text(r.unit.isEmpty() ? r.name : autoIsolate(r.name) + QStringLiteral(" (") + ltrIsolate(r.unit) + u')'),
                                        tk::Text(l.djBefore() + l.labelColon() + three(r.before), {.style = theme.textTheme.bodySmall}),
                                        tk::Text(l.djAfter() + l.labelColon() + three(r.after),
                                                 {.style = theme.textTheme.bodySmall.merge({.fontWeight = 600})})};
        // One drawable side is enough. A side with a single value gets no line but still counts
        // towards the shared vertical scale. The after series goes last because the painter gives
        // the last one the wider stroke and draws it on top.
        if (r.beforeSeries.size() >= 2 || r.afterSeries.size() >= 2)
            rows.push_back(tk::CustomPaint({.painter = std::make_shared<LiveLines>(std::vector<std::vector<double>>{r.beforeSeries, r.afterSeries},
                                                                                   std::vector<tk::Color>{theme.colorScheme.onSurfaceVariant.withOpacity(0.5),
                                                                                                          theme.colorScheme.primary}),
                                            .height = 40}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 2,
                           .children = std::move(rows),
                           .key = tk::Key(QStringLiteral("lv-cmp-") + r.id)});
    }

    tk::WidgetPtr sessions(tk::BuildContext& context, const LiveCard& card) {
        const auto& l = L10nX::l(context);
        ShopFacade& app = AppScope::of<ShopFacade>(context);
        // While the job is open the menu is there for everyone; otherwise it depends on the "undo"
        // permission.
        const bool mayChange = card.open || djMay(app, QStringLiteral("undo"));
        std::vector<tk::WidgetPtr> rows;
        for (const LiveSession& s : card.sessions) {
            const QString id = QString::number(s.id);
            QStringList sub{fmtDateTime(context, s.startedAt),
                            l.lvSessionRow(fmtNumberIn(L10nX::lang(context), s.seconds), fmtNumberIn(L10nX::lang(context), s.received))};
            if (s.by) sub << autoIsolate(*s.by);
            if (s.simulated) sub << l.simBadge();
            if (s.endedWhy) sub << lvWhy(l, s.endedWhy);
            tk::WidgetPtr menu;
            // Without permission the menu stays null and the row has no trailing button. The
            // button's callback keeps its own copy of the session, because card_ may be replaced
            // by a later load before it is pressed.
            if (mayChange)
                menu = tk::IconButton({.icon = tk::Icon(merIcon(glyph::more_vert)),
                                       .onPressed = [this, s] { run(marking(s)); },
                                       .tooltip = l.lvMarkAs(),
                                       .key = tk::Key(QStringLiteral("lv-menu-") + id)});
            rows.push_back(tk::ListTile({.title = tk::Text(lvMoment(l, s.moment)),
                                         .subtitle = tk::Text(sub.join(QStringLiteral(" · "))),
                                         .trailing = menu,
                                         .dense = true,
                                         .key = tk::Key(QStringLiteral("lv-session-") + id)}));
        }
        return tk::ExpansionTile({.title = tk::Text(l.lvSessions() + QStringLiteral(" (") + fmtNumber(context, qint64(card.sessions.size())) + u')'),
                                  .children = std::move(rows),
                                  .key = "lv-sessions"});
    }

    // Reads the whole card. Loads and ticks may overlap: an answer is shown
    // only when no request sent after it was answered first.
    rt::Task<void> loading() {
        const DeskLiveCalls calls{deskCalls(context())};
        // Numbered before the wait, so the numbers follow the order of sending and not that of the
        // answers.
        const quint64 asked = ++asked_;
        std::optional<LiveCard> card;
        std::exception_ptr failed;
        try {
            card = co_await calls.liveCard(widget().args.job);
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
        // If loads 1 and 2 are under way and 2 is answered first, cardShown_ is 2 and the late
        // answer 1 is dropped. A failed load also moves cardShown_ forward.
        if (asked < cardShown_) co_return;
        setState([&] {
            cardShown_ = asked;
            if (card) {
                // A tick sent after this load may have been answered already. With load 4 and tick
                // 5, nowShown_ is 5, so the card is taken but its older live part is not. This has
                // to come before card_ takes over the contents of card.
                if (asked > nowShown_) {
                    nowShown_ = asked;
                    now_ = card->now;
                    receivedAt_ = context().clock().now();
                }
                card_ = std::move(card);
                error_ = nullptr;
            } else {
                error_ = failed;
            }
        });
    }

    // In front: mounted, its page the current one, and the window shown.
    bool inFront() {
        // mounted() comes first because the route lookup needs a context that is still in the
        // tree.
        if (!mounted() || !tk::ModalRoute::isOnTop(context())) return false;
        // A state's context is its element.
        return static_cast<const tk::Element&>(context()).binding().visible();
    }

    void tick() {
        // One tick at a time: if an answer takes longer than the period, the timer calls in
        // between do nothing. Without a first card there is no ticking either, so a failed first
        // load waits for the retry button.
        if (ticking_ || !card_ || !inFront()) return;
        ticking_ = true;
        run(ticking());
    }

    rt::Task<void> ticking() {
        const DeskLiveCalls calls{deskCalls(context())};
        const quint64 asked = ++asked_;
        std::optional<LiveNow> fresh;
        std::exception_ptr failed;
        try {
            fresh = co_await calls.liveNow(widget().args.job);
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
        // A failed tick leaves nowShown_ alone, so an answer to an earlier load can still supply
        // the live view.
        if (!fresh) {
            ticking_ = false;
            // Only a job that is gone shows; other failures keep the last view,
            // which is drawn again to show its age.
            setState([&] {
                if (djJobGone(failed)) error_ = failed;
            });
            co_return;
        }
        // A load sent after this tick has already brought a newer live view, for instance the one
        // that follows a new mark.
        if (asked < nowShown_) {
            ticking_ = false;
            co_return;
        }
        // The session's id and end time tell whether the list and the comparison may be out of
        // date. For example, session 8 without an end and then session 8 with one counts as a
        // change. The comparison must be made before setState below, which overwrites now_ and
        // empties fresh.
        const auto idOf = [](const std::optional<LiveNow>& n) { return n && n->session ? std::optional<qint64>(n->session->id) : std::nullopt; };
        const auto endOf = [](const std::optional<LiveNow>& n) { return n && n->session ? n->session->endedAt : std::nullopt; };
        const bool changed = idOf(now_) != idOf(fresh) || endOf(now_) != endOf(fresh);
        setState([&] {
            nowShown_ = asked;
            now_ = std::move(fresh);
            receivedAt_ = context().clock().now();
        });
        // ticking_ stays true during this load, so the timer starts no tick beside it. The load
        // takes a higher number than this tick, so its live part may replace the one just set.
        if (changed) {
            co_await loading();
        }
        ticking_ = false;
    }

    // The session is passed by value because the coroutine waits for the sheet and for the call,
    // and card_ may be replaced during either wait.
    rt::Task<void> marking(LiveSession s) {
        const auto& l = L10nX::l(context());
        const QString id = QString::number(s.id);
        tk::WidgetBuilder make = [s, id](tk::BuildContext& c) -> tk::WidgetPtr {
            const auto& t = L10nX::l(c);
            // The tap handlers run later than this builder, so they hold a reference that can turn
            // empty and test it before closing the sheet.
            const tk::ContextRef ref = c.ref();
            std::vector<tk::WidgetPtr> items;
            // These words are both the sheet's answers and the values handed to liveMark, so they
            // must match what LiveSession::moment holds for the check mark to appear. "drop"
            // travels the same way and must stay distinct from them.
            for (const QString& word : {QStringLiteral("watch"), QStringLiteral("before"), QStringLiteral("after")})
                items.push_back(tk::ListTile({.title = tk::Text(lvMoment(t, word)),
                                              .trailing = s.moment == word ? tk::WidgetPtr(tk::Icon(merIcon(glyph::check))) : tk::WidgetPtr(),
                                              .onTap = [ref, word] {
                                                  if (ref) tk::Navigator::pop<QString>(*ref, word);
                                              },
                                              .selected = s.moment == word,
                                              .key = tk::Key(QStringLiteral("lv-mark-") + id + u'-' + word)}));
            items.push_back(tk::Divider());
            items.push_back(tk::ListTile({.title = tk::Text(t.lvDrop()),
                                          .onTap = [ref] {
                                              if (ref) tk::Navigator::pop<QString>(*ref, QStringLiteral("drop"));
                                          },
                                          .textColor = tk::Theme::of(c).colorScheme.error,
                                          .key = tk::Key(QStringLiteral("lv-drop-") + id)}));
            return column({tk::Text(t.lvMarkAs(), {.style = tk::Theme::of(c).textTheme.titleMedium}), column(std::move(items), 0)});
        };
        const std::optional<QString> choice = co_await djSheet<QString>(context(), std::move(make));
        // A sheet closed without a choice sends nothing. Tapping the mark the session already has
        // does send it again.
        if (!choice) co_return;
        const DeskLiveCalls calls{deskCalls(context())};
        std::exception_ptr failed;
        try {
            if (*choice == u"drop") {
                auto t = calls.liveDrop(widget().args.job, s.id);
                co_await std::move(t);
            } else {
                co_await calls.liveMark(widget().args.job, s.id, *choice);
            }
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
        // After a failure the card stays as it was and only the message appears; the reload below
        // follows a success.
        if (failed) {
            showSnack(context(), shopErrorText(l, failed));
            co_return;
        }
        co_await loading();
    }

    rt::Task<void> sending() {
        // Resumes when the recorder is closed. Ticks are held back while another page is on top,
        // so the full load fetches what was recorded in the meantime.
        co_await openJobLive(context().ref(), widget().args.job);
        co_await loading();
    }

    // Empty until the first successful load, and never emptied afterwards; ticks depend on it.
    std::optional<LiveCard> card_;
    // Comes from a load or a tick, whichever was sent last among those answered. It is set
    // together with receivedAt_ and nowShown_, and the three must stay in step.
    std::optional<LiveNow> now_;
    rt::Instant receivedAt_;
    // The last load's failure, or a tick's failure when the job is gone. Only a successful load
    // clears it.
    std::exception_ptr error_;
    rt::Timer timer_;
    // Set in tick() and cleared on each way out of ticking(); a path that left it set would stop
    // the refresh for good.
    bool ticking_ = false;
    quint64 asked_ = 0;      // requests sent (loads and ticks)
    quint64 cardShown_ = 0;  // the request whose card is shown
    quint64 nowShown_ = 0;   // the request whose live view is shown
};

}  // namespace job_live_card_impl

void LiveLines::paint(tk::Canvas& canvas, tk::Size size) const {
    std::vector<double> all;
    // The values of all series are pooled, so one minimum and maximum scale every line and their
    // heights can be compared.
    for (const auto& s : series) all.insert(all.end(), s.begin(), s.end());
    if (all.size() < 2 || colours.empty()) return;
    const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
    const double low = *lo, high = *hi;
    // Equal values would make the span zero. It becomes 1 instead, and the fraction below is fixed
    // at 0.5, which puts a flat line at mid-height.
    const double span = high == low ? 1.0 : high - low;
    for (std::size_t j = 0; j < series.size(); ++j) {
        const auto& s = series[j];
        if (s.size() < 2) continue;
        tk::Path path;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The size check above keeps the divisor at 1 or more. Five points over a width of 56
            // fall at 0, 14, 28, 42 and 56.
            const double x = double(i) * size.width / double(s.size() - 1);
            const double f = high == low ? 0.5 : (s[i] - low) / span;
            // Canvas y grows downwards, so the fraction is subtracted. At height 24 the lowest
            // value lies at 22, the highest at 2 and the middle at 12.
            const double y = size.height - 2 - f * (size.height - 4);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        // Colours repeat when there are fewer of them than series. A lone series is also the last
        // one and gets the wider stroke.
        tk::Paint stroke = tk::Paint::stroke(colours[j % colours.size()], j + 1 == series.size() ? 2.0 : 1.5);
        stroke.join = tk::StrokeJoin::round;
        canvas.drawPath(path, stroke);
    }
}

QString lvFig(tk::BuildContext& context, std::optional<double> value, qint64 digits) {
    if (!value) return QStringLiteral("—");
    // Minimum and maximum are the same, so trailing zeros stay: 3.5 with two digits keeps both
    // decimals.
    if (digits > 0) return fmtNumber(context, *value, {.maxDecimals = int(digits), .minDecimals = int(digits)});
    // A value for which realToWhole gives no whole number is shown as a dash, like a missing one.
    const std::optional<qint64> whole = realToWhole(*value);
    return whole ? fmtNumber(context, *whole) : QStringLiteral("—");
}

std::unique_ptr<tk::StateBase> JobLiveCard::createState() const { return std::make_unique<job_live_card_impl::JobLiveCardState>(); }

rt::Task<void> openJobLive(tk::ContextRef ref, qint64 job) {
    if (!ref) co_return;
    // The job id is captured by value, since the page calls this builder later, when it has links
    // to hand over.
    auto build = [job](LinkFactory links) -> tk::WidgetPtr {
        return std::make_shared<JobLiveScreen>(JobLiveScreenArgs{.job = job, .links = std::move(links), .pollPause = rt::milliseconds(120)});
    };
    auto page = pushRoute(ref, ObdPage<ObdMode::record>{.recordScreen = build});
    co_await std::move(page);
}

}  // namespace mer
