/*
 * Connects to the car through the adapter, finds which values it can read, and records the chosen
 * ones as a session of one job. One coroutine, reading with poll inside it, does the adapter work:
 * it fills latest_ and the other state, and setState makes build draw again. The same loop hands
 * each round's numbers to LiveRecording, which reaches the service through the two calls given to
 * it in initState. LiveRun is shared between page, loop and recording, so the link can be closed
 * and the start details read after the page is gone.
 */
#include "lib/ui/desk/job/live_page.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/live.h"
#include "lib/core/desk/live_send.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/pro/pro_engine.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/core/obd/records/obd_choices.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "lib/ui/pro/full_scan_view.h"
#include "lib/ui/pro/pro_live_screen.h"
#include "lib/ui/pro/pro_words.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace mer {
namespace job_live_impl {

using obd::PidValue;

constexpr int kNeverOffered = 0xA6;
constexpr int kPickedWithoutFavourites = 4;

int pidOfValue(const QString& id) { return obd::pidOfValueId(id); }

tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 8) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// What the reading loop shares with the page. The loop outlives the page
// only to close the link; the adapter session's identity goes with a start.
struct LiveRun {
    // Empty until poll has called the factory, so dispose and reading test it before closing.
    std::shared_ptr<obd::StreamObdLink> link;
    // Set first thing in dispose. Poll stops at its next check once this is true, and reading
    // drops an adapter error that arrives afterwards, because a link closed under a waiting read
    // can be expected to fail.
    bool closed = false;
    // Written by poll before it publishes readable_. start refuses to run without readable_, so
    // the recording's start call finds this and tool already filled in.
    bool simulated = false;
    std::optional<QString> tool;
};

class JobLiveState : public tk::State<JobLiveScreen> {
public:
    // The loop is started last because it uses favourites_ and rec_, which must exist by then.
    void initState() override {
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        favourites_.emplace(AppScope::read<ObdFacade>(context()).liveFavourites());
        clock_ = &context().clock();
        const qint64 job = widget().args.job;
        const DeskLiveCalls calls{deskCalls(context())};
        std::shared_ptr<LiveRun> shared = run_;
        // Both service calls capture copies and the shared LiveRun, not this: the recording can
        // outlive the page and may still have rows to send.
        rec_ = app.liveRecording(
            job, *clock_,
            [calls, job, shared](QString key, std::vector<LiveColumn> columns, QString moment) {
                return calls.liveStart(job, std::move(key), std::move(columns), std::move(moment), shared->simulated, shared->tool);
            },
            [calls, job](qint64 session, std::vector<LiveRow> rows, bool end) { return calls.liveSend(job, session, std::move(rows), end); });
        rec_->onChange = [this] { setState(); };
        tk::StateBase::run(reading(this, token(), run_, widget().args.links, clock_, widget().args.pollPause));
    }

    void dispose() override {
        // Marked before anything else, so that a read failing because of the close below is not
        // taken for an adapter failure.
        run_->closed = true;
        rec_->leave();
        if (run_->link) tk::StateBase::run(closeObdLink(run_->link));
    }

    // The checks run in order of precedence: failure, still looking, nothing readable, recording,
    // picking. A failure comes first so that an adapter lost after values were found, even in the
    // middle of a recording, shows the error instead of figures that no longer change.
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> list;
        if (session_ && session_->simulated) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        list.push_back(ProUntriedNote());
        if (failure_) {
            list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *failure_)), .key = "lv-error"}));
        } else if (!readable_) {
            list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(24, 8),
                                        .child = column({tk::Center(tk::CircularProgressIndicator()),
                                                         tk::Text(session_ ? l.oxLiveFinding() : l.obdStepVehicle(),
                                                                  {.textAlign = tk::TextAlign::center, .key = "lv-connecting"})},
                                                        12)}));
        } else if (readable_->empty()) {
            list.push_back(SectionCard({.child = tk::Text(l.lvNoValues()), .key = "lv-novalues"}));
        } else if (rec_->recording()) {
            list.push_back(sendingCard(context));
            for (const LiveColumn& c : rec_->session()->columns) {
                const auto it = latest_.find(c.id);
                if (it == latest_.end()) continue;
                tk::TextStyle figures = text.titleLarge;
                figures.tabularFigures = true;
                list.push_back(SectionCard({.child = column({tk::Text(c.name, {.style = text.bodyMedium}), LtrText(pidShown(l, it->second), {.style = figures})}, 4),
                                            .key = tk::Key(QStringLiteral("lv-value-") + c.id)}));
            }
        } else {
            // The previous session's end stays above the picker, so a new one can be started from
            // the same page. A session that is gone is reported before a refusal, and a refusal
            // before the closing reason.
            if (const auto& ended = rec_->ended()) {
                QString words;
                if (ended->gone)
                    words = l.lvGone();
                else if (ended->refusal)
                    words = shopErrorText(l, ended->refusal);
                else
                    words = l.lvEnded(lvWhy(l, ended->why));
                list.push_back(SectionCard({.child = tk::Text(words), .key = "lv-ended"}));
            }
            list.push_back(pickCard(context));
            list.push_back(startCard(context));
        }
        list.push_back(tk::Text(l.lvNote(), {.style = text.bodySmall}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.lvStart())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = {column(std::move(list), 10)}})});
    }

private:
    // Lists the readable values with their newest figures. Outside a recording only ticked ids are
    // polled, so an unticked row keeps its figure from the finding pass unless it shares a pid
    // with a ticked one.
    tk::WidgetPtr pickCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> rows{tk::Text(l.lvPick(QString::number(JobLiveScreen::kMostValues)), {.style = text.titleMedium}),
                                        tk::Text(l.lvPickHint(), {.style = text.bodySmall})};
        // At eight ticks the unticked rows lose their handler and are disabled, while ticked rows
        // keep theirs, so the user can still make room.
        const bool full = chosen_.size() >= JobLiveScreen::kMostValues;
        for (const PidValue& v : *readable_) {
            const auto it = latest_.find(v.id);
            const PidValue& shown = it == latest_.end() ? v : it->second;
            const bool ticked = chosen_.contains(v.id);
            const QString id = v.id;
            std::function<void(std::optional<bool>)> change;
            if (ticked || !full)
                change = [this, id](std::optional<bool> on) {
                    // Removing first covers unticking and prevents a duplicate. The size is
                    // checked again here because the handler was made for an earlier build: with
                    // seven chosen an eighth is added, with eight the tick is ignored.
                    setState([&] {
                        chosen_.removeAll(id);
                        if (on.value_or(false) && chosen_.size() < JobLiveScreen::kMostValues) chosen_.push_back(id);
                    });
                };
            rows.push_back(tk::ListTile({.leading = tk::Checkbox({.value = ticked, .onChanged = change, .focusable = false}),
                                         .title = tk::Text(pidLabel(l, shown)),
                                         .subtitle = LtrText(pidShown(l, shown)),
                                         .onTap = change ? tk::VoidCallback([change, ticked] { change(!ticked); }) : tk::VoidCallback(),
                                         .enabled = bool(change),
                                         .dense = true,
                                         .key = tk::Key(QStringLiteral("lv-pick-") + v.id)}));
        }
        return SectionCard({.child = column(std::move(rows), 4), .key = "lv-pick"});
    }

    tk::WidgetPtr startCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> chips;
        for (const QString& m : {QStringLiteral("watch"), QStringLiteral("before"), QStringLiteral("after")})
            chips.push_back(tk::ChoiceChip({.label = lvMoment(l, m),
                                            .selected = moment_ == m,
                                            .onSelected = [this, m](bool) { setState([&] { moment_ = m; }); },
                                            .key = tk::Key(QStringLiteral("lv-moment-") + m)}));
        // Disabled while a start is under way, so a second tap cannot open a second session; start
        // checks the same flag again.
        const bool may = !chosen_.isEmpty() && !starting_;
        tk::WidgetPtr go = starting_ ? tk::WidgetPtr(tk::SizedBox({.width = 24, .height = 24, .child = tk::CircularProgressIndicator()}))
                                     : tk::WidgetPtr(tk::Text(l.lvGo()));
        return SectionCard({.child = column({tk::Text(l.lvMomentAsk(), {.style = text.titleSmall}),
                                             tk::Wrap({.spacing = 8, .runSpacing = 6, .children = std::move(chips)}),
                                             tk::Align({.alignment = tk::Alignment::centerStart(),
                                                        .child = tk::FilledButton({.onPressed = may ? tk::VoidCallback([this] { start(); }) : tk::VoidCallback(),
                                                                                   .child = go,
                                                                                   .key = "lv-go"})}),
                                             tk::Text(l.lvLimit(QStringLiteral("20")), {.style = text.bodySmall})}),
                            .key = "lv-start"});
    }

    tk::WidgetPtr sendingCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const QString moment = rec_->session() ? rec_->session()->moment : moment_;
        // The elapsed time counts microseconds, so 425900000 becomes 425 whole seconds and is
        // shown as 07:05.
        std::vector<tk::WidgetPtr> rows{
            tk::Wrap({.spacing = 8,
                      .runSpacing = 4,
                      .crossAxisAlignment = tk::CrossAxisAlignment::center,
                      .children = {Pill({.text = rec_->offline() ? l.lvStopped() : l.lvLive(), .strong = !rec_->offline(), .key = "lv-state"}),
                                   tk::Text(lvMoment(l, moment))}}),
            tk::Text(l.lvSending(ltrIsolate(lvClock(rec_->elapsed().count() / 1000000)), fmtNumber(context, rec_->sent())), {.key = "lv-count"}),
            tk::Text(l.lvSeen(), {.style = theme.textTheme.bodySmall})};
        if (rec_->offline())
            rows.push_back(tk::Text(l.lvHeld(fmtNumber(context, qint64(rec_->held()))),
                                    {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "lv-held"}));
        rows.push_back(tk::Text(l.lvLimit(QStringLiteral("20")), {.style = theme.textTheme.bodySmall}));
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton({.onPressed = [this] { tk::StateBase::run(rec_->finish(QStringLiteral("stopped"))); },
                                                             .child = tk::Text(l.lvStop()),
                                                             .key = "lv-stop"})}));
        return SectionCard({.child = column(std::move(rows)), .key = "lv-sending"});
    }

    // The columns are the chosen readable values in readable order.
    void start() {
        if (starting_ || !readable_) return;
        const auto& l = L10nX::l(context());
        // Filtering the readable list rather than walking chosen_ makes the order independent of
        // tick order: ticking c and then a out of a, b, c gives columns a, c. Digits are held to 0
        // to 3, so -1 becomes 0 and 5 becomes 3.
        std::vector<LiveColumn> columns;
        for (const PidValue& v : *readable_)
            if (chosen_.contains(v.id))
                columns.push_back({.id = v.id, .name = pidLabel(l, v), .unit = v.unit, .digits = std::clamp(v.digits, 0, 3)});
        if (columns.empty()) return;
        setState([&] { starting_ = true; });
        tk::StateBase::run(starting(std::move(columns)));
    }

    rt::Task<void> starting(std::vector<LiveColumn> columns) {
        std::shared_ptr<LiveRecording> rec = rec_;
        std::exception_ptr failed;
        try {
            co_await rec->start(std::move(columns), moment_);
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
        if (failed) showSnack(context(), shopErrorText(L10nX::l(context()), failed));
        // Reached after success and after a caught failure alike, so the button comes back and the
        // user can try again.
        setState([&] { starting_ = false; });
    }

    // The latest number of each column, or none.
    std::vector<std::optional<double>> rowValues() const {
        // One entry per column, in column order: a value not read yet takes its place as none, so
        // later numbers stay under their own column. With columns a and b and only b read, as 3.5,
        // the row is none, 3.5.
        std::vector<std::optional<double>> out;
        if (!rec_->session()) return out;
        for (const LiveColumn& c : rec_->session()->columns) {
            const auto it = latest_.find(c.id);
            out.push_back(it == latest_.end() ? std::nullopt : it->second.value);
        }
        return out;
    }

    // The ids to read in a round: the session's columns while recording, else the chosen.
    QStringList roundIds() const {
        // During a recording the session's columns decide, so what is polled matches what is
        // recorded, whatever chosen_ holds.
        if (!rec_->recording() || !rec_->session()) return chosen_;
        QStringList ids;
        for (const LiveColumn& c : rec_->session()->columns) ids << c.id;
        return ids;
    }

    // Connects, finds which values the car offers and reads each once, picks
    // by default, then polls until the page goes or the adapter fails.
    static rt::Task<void> reading(JobLiveState* self, rt::LiveToken alive, std::shared_ptr<LiveRun> run, LinkFactory links, rt::Clock* clock,
                                  rt::Micros pause) {
        co_await rt::ownedBy(alive);
        // co_await is not allowed inside a catch block, so the handlers only note what happened,
        // and the finishing and closing follow after them.
        std::exception_ptr other;
        bool failed = false;
        try {
            co_await poll(self, alive, run, std::move(links), clock, pause);
        } catch (const obd::ObdException& e) {
            if (!run->closed) {
                self->setState([&] { self->failure_ = e; });
                failed = true;
            }
        } catch (...) {
            // Any other error waits until the link is closed and is then thrown on, so it does not
            // leave the adapter open.
            other = std::current_exception();
        }
        // The adapter failed while the page is there: a running session is finished.
        if (failed && self->rec_->recording()) {
            // The copy keeps the recording alive while it finishes. No reason word is given,
            // unlike the stop button, which passes "stopped".
            std::shared_ptr<LiveRecording> rec = self->rec_;
            co_await rec->finish(std::nullopt);
        }
        if (run->link) {
            co_await closeObdLink(run->link);
        }
        if (other) std::rethrow_exception(other);
    }

    // A co_await can outlast the page, so shown is tested after it before self is used again. A
    // new step with a wait in it needs the same test.
    static rt::Task<void> poll(JobLiveState* self, rt::LiveToken alive, std::shared_ptr<LiveRun> run, LinkFactory links, rt::Clock* clock,
                               rt::Micros pause) {
        // alive comes first: once it is false, the test ends without touching self.
        const auto shown = [&] { return alive && self->mounted() && !run->closed; };
        // Stored in run before opening, so dispose can close the link even while open is still
        // waiting.
        run->link = std::shared_ptr<obd::StreamObdLink>(links());
        co_await run->link->open();
        if (!shown()) co_return;
        obd::VadUze engine(*run->link, *clock);
        const obd::ObdSession session = co_await engine.elm().start(true);
        if (!shown()) co_return;
        co_await engine.attach();
        if (!shown()) co_return;
        run->simulated = session.simulated;
        run->tool = session.banner.isEmpty() ? std::nullopt : std::optional<QString>(session.banner);
        self->setState([&] { self->session_ = session; });

        std::set<int> offered = co_await engine.supported(1);
        if (!shown()) co_return;
        offered.erase(kNeverOffered);
        std::vector<PidValue> readable;
        // Each pid is read once, and only values that came with a number become readable, so one
        // the car claims to support but does not deliver is not offered. One pid can give several
        // values.
        for (int pid : liveOrder(offered)) {
            if (!shown()) co_return;
            const std::vector<PidValue> values = co_await engine.now(pid);
            if (!shown()) co_return;
            for (const PidValue& v : values)
                if (v.value) {
                    readable.push_back(v);
                    self->latest_[v.id] = v;
                }
        }
        if (!shown()) co_return;
        // Favourites are taken in readable order, up to eight. Only when none is readable does the
        // default apply: the first four of ten values, or both of two.
        const QStringList favourites = self->favourites_->ids();
        QStringList picked;
        for (const PidValue& v : readable)
            if (favourites.contains(v.id) && picked.size() < JobLiveScreen::kMostValues) picked << v.id;
        if (picked.isEmpty())
            for (const PidValue& v : readable)
                if (picked.size() < kPickedWithoutFavourites) picked << v.id;
        self->setState([&] {
            self->readable_ = std::move(readable);
            self->chosen_ = picked;
        });

        while (shown()) {
            // The ids are collected anew for each round, so a changed tick or a started session
            // takes effect in the next one.
            std::vector<int> pids;
            // Values that share a pid need one request, so each pid is listed once, and ids
            // without a pid are skipped.
            for (const QString& id : self->roundIds())
                if (const int pid = pidOfValue(id); pid >= 0 && std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
            if (pids.empty()) {
                // With nothing ticked the loop waits four pauses, 480 ms at the default 120 ms.
                // Without the wait it would spin and not give the thread back.
                co_await clock->delay(pause * 4);
                continue;
            }
            for (int pid : pids) {
                const std::vector<PidValue> values = co_await engine.now(pid);
                if (!shown()) co_return;
                // Unlike the finding pass this also stores values without a number, so a reading
                // that drops out becomes empty instead of staying at its old figure.
                for (const PidValue& v : values) self->latest_[v.id] = v;
            }
            if (!shown()) co_return;
            self->rec_->poll(self->rowValues());
            self->setState();
            co_await clock->delay(pause);
        }
    }

    std::shared_ptr<LiveRun> run_ = std::make_shared<LiveRun>();
    std::shared_ptr<LiveRecording> rec_;
    std::optional<obd::LiveFavourites> favourites_;
    rt::Clock* clock_ = nullptr;
    std::optional<obd::ObdSession> session_;
    // Not cleared once set: the loop has ended by then, so trying again means opening the page
    // anew.
    std::optional<obd::ObdException> failure_;
    // Unset while the finding pass runs; an empty list means it ended with nothing to show.
    std::optional<std::vector<PidValue>> readable_;
    std::map<QString, PidValue> latest_;
    QStringList chosen_;
    QString moment_ = QStringLiteral("watch");
    bool starting_ = false;
};

}  // namespace job_live_impl

// A missing word compares unequal to each of the texts, so it needs no check of its own.
QString lvWhy(const AppLocalizations& l, const std::optional<QString>& word) {
    if (word == u"time") return l.lvWhyTime();
    if (word == u"size") return l.lvWhySize();
    if (word == u"new") return l.lvWhyNew();
    return l.lvWhyStopped();
}

QString lvMoment(const AppLocalizations& l, const QString& word) {
    if (word == u"before") return l.lvMomentBefore();
    if (word == u"after") return l.lvMomentAfter();
    return l.lvMomentWatch();
}

QString lvClock(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    // Minutes are not carried into hours: 3725 seconds give 62:05.
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

std::unique_ptr<tk::StateBase> JobLiveScreen::createState() const { return std::make_unique<job_live_impl::JobLiveState>(); }

}  // namespace mer
