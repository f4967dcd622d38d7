#include "lib/ui/pro/pro_live_screen.h"

#include "lib/controller/facades/obd_facade.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/pro/pro_engine.h"
#include "lib/core/obd/pro/recordings.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/core/obd/records/obd_choices.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "lib/ui/pro/full_scan_view.h"
#include "lib/ui/pro/pro_words.h"
#include "runtime/json.h"
#include "toolkit/controls.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <vector>

namespace mer {

namespace pro_live_impl {

using obd::PidValue;
using obd::RecInfo;

constexpr int kFastWhenNoneStarred = 6;
constexpr std::array<int, 14> kPriority{0x0C, 0x0D, 0x05, 0x04, 0x06, 0x07, 0x11, 0x0F, 0x10, 0x0B, 0x0E, 0x14, 0x15, 0x42};

int pidOf(const QString& id) { return obd::pidOfValueId(id); }

// Mm:ss, minutes not capped, left to right.
QString clockText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return ltrIsolate(QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0')));
}

QString withDigits(const QString& lang, double number, int digits) {
    const int d = std::clamp(digits, 0, PidValue::kMaxDigits);
    return fmtNumberIn(lang, number, {.maxDecimals = d, .minDecimals = d});
}

tk::WidgetPtr liveColumn(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

}  // namespace pro_live_impl

// The supported PIDs as the screen polls them: the bit maps and bit fields
// left out, the priority list first, then the rest in ascending order.
std::vector<int> liveOrder(const std::set<int>& supported) {
    using namespace pro_live_impl;
    std::vector<int> out;
    for (int pid : kPriority)
        if (supported.contains(pid) && !obd::pidIsPlumbing(pid)) out.push_back(pid);
    for (int pid : supported)
        if (!obd::pidIsPlumbing(pid) && std::find(kPriority.begin(), kPriority.end(), pid) == kPriority.end()) out.push_back(pid);
    return out;
}

// The PIDs read in every cycle: those of the starred ids that the car
// offers, in starring order, each once; else the first six offered.
std::vector<int> fastPids(const QStringList& starred, const std::vector<int>& supported) {
    using namespace pro_live_impl;
    std::vector<int> out;
    for (const QString& id : starred) {
        const int pid = pidOf(id);
        if (std::find(supported.begin(), supported.end(), pid) == supported.end()) continue;
        if (std::find(out.begin(), out.end(), pid) == out.end()) out.push_back(pid);
    }
    if (out.empty())
        out.assign(supported.begin(), supported.begin() + std::min<std::ptrdiff_t>(kFastWhenNoneStarred, std::ssize(supported)));
    return out;
}

void ValueTrack::add(double x) {
    lowest = lowest ? std::min(*lowest, x) : x;
    highest = highest ? std::max(*highest, x) : x;
    samples.push_back(x);
    if (samples.size() > kSamples) samples.erase(samples.begin());
}

void SparkPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    const std::size_t n = samples.size();
    if (n < 2) return;
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    const double low = *lo;
    const double range = *hi == *lo ? 1.0 : *hi - *lo;
    tk::Path path;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i) * size.width / double(n - 1);
        const double f = *hi == *lo ? 0.5 : (samples[i] - low) / range;
        const double y = size.height - 2 - f * (size.height - 4);
        if (i == 0) path.moveTo(x, y);
        else path.lineTo(x, y);
    }
    tk::Paint stroke = tk::Paint::stroke(colour, 2, tk::StrokeCap::round);
    stroke.join = tk::StrokeJoin::round;
    canvas.drawPath(path, stroke);
}

bool SparkPainter::shouldRepaint(const tk::CustomPainter&) const { return true; }

namespace pro_live_impl {

// ------------------------------------------------------------ value row

struct ValueRowArgs {
    PidValue value;
    ValueTrack track;
    bool starred = false;
    bool graph = false;
    tk::VoidCallback onStar;
};

class ValueRow : public tk::StatelessWidget {
public:
    explicit ValueRow(ValueRowArgs a) : tk::StatelessWidget(QStringLiteral("prolive-") + a.value.id), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const PidValue& v = args.value;
        tk::TextStyle figures = theme.textTheme.titleMedium;
        figures.tabularFigures = true;
        const QString shown = pidShown(l, v);
        const bool leftToRight = v.value.has_value() || v.undecoded();
        std::vector<tk::WidgetPtr> texts{
            tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                     .spacing = 8,
                     .children = {tk::Expanded({.child = tk::Text(pidLabel(l, v))}),
                                  leftToRight ? tk::WidgetPtr(LtrText(shown, {.style = figures}))
                                              : tk::WidgetPtr(tk::Text(shown, {.style = figures}))}})};
        if (args.track.lowest && args.track.highest)
            texts.push_back(tk::Text(l.oxLiveMinMax(/*highest=*/ltrIsolate(withDigits(l.localeTag(), *args.track.highest, v.digits)),
                                                    /*lowest=*/ltrIsolate(withDigits(l.localeTag(), *args.track.lowest, v.digits))),
                                     {.style = theme.textTheme.bodySmall, .key = "prolive-minmax"}));
        std::vector<tk::WidgetPtr> row{tk::Expanded({.child = liveColumn(std::move(texts), 2)})};
        if (args.graph && args.track.samples.size() >= 2) {
            auto painter = std::make_shared<SparkPainter>();
            painter->samples = args.track.samples;
            painter->colour = theme.colorScheme.primary;
            row.push_back(tk::CustomPaint({.painter = painter, .width = 84, .height = 36, .key = "prolive-spark"}));
        }
        row.push_back(tk::IconButton({.icon = tk::Icon(args.starred ? merIconFill(glyph::star) : merIcon(glyph::star_border),
                                                       {.color = args.starred ? std::optional<tk::Color>(theme.colorScheme.primary)
                                                                              : std::nullopt}),
                                      .onPressed = args.onStar,
                                      .tooltip = l.oxLiveFav(),
                                      .isSelected = args.starred,
                                      .key = QStringLiteral("prolive-star-") + v.id}));
        return tk::Padding({.padding = tk::EdgeInsets::symmetric(6, 4),
                            .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .spacing = 8, .children = std::move(row)})});
    }
    ValueRowArgs args;
};

// ------------------------------------------------------------ the screen

class ProLiveState : public tk::State<ProLiveScreen> {
public:
    void initState() override {
        ObdFacade& app = AppScope::read<ObdFacade>(context());
        app_ = &app;
        filter_ = std::make_shared<tk::TextEditingController>();
        for (const QString& id : app.liveFavourites().ids())
            if (!starred_.contains(id)) starred_ << id;
        recs_ = book().list();
        if (widget().args.links) link_ = std::shared_ptr<obd::StreamObdLink>(widget().args.links());
        if (link_) tk::StateBase::run(run(this, token(), link_, &app.clock(), widget().args.interval));
    }

    void dispose() override {
        recording_.reset();
        if (link_) tk::StateBase::run(closeLink(link_));
        tk::State<ProLiveScreen>::dispose();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> list;
        if (session_ && session_->simulated) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        list.push_back(ProUntriedNote());
        if (failure_) {
            list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *failure_)), .key = "prolive-error"}));
        } else if (!supported_) {
            list.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(24, 8),
                 .child = liveColumn({tk::Center(tk::CircularProgressIndicator()),
                                  tk::Text(session_ ? l.oxLiveFinding() : l.obdStepVehicle(),
                                           {.textAlign = tk::TextAlign::center, .key = "prolive-connecting"})},
                                 12)}));
        } else {
            list.push_back(recordCard(ctx));
            list.push_back(tk::TextField({.controller = filter_,
                                          .decoration = {.labelText = l.oxLiveSearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                          .onChanged = [this](const QString&) { setState([] {}); },
                                          .key = "prolive-search"}));
            if (starred_.isEmpty())
                list.push_back(tk::Text(l.oxLiveNoFav(), {.style = theme.textTheme.bodySmall, .key = "prolive-nofav"}));
            std::vector<tk::WidgetPtr> top, rest;
            for (const PidValue* v : ordered()) {
                if (!matches(*v)) continue;
                const bool isStarred = starred_.contains(v->id);
                const auto track = tracks_.find(v->id);
                const QString id = v->id;
                (isStarred ? top : rest)
                    .push_back(ValueRow({.value = *v,
                                         .track = track == tracks_.end() ? ValueTrack{} : track->second,
                                         .starred = isStarred,
                                         .graph = isStarred,
                                         .onStar = [this, id] { star(id); }}));
            }
            for (auto& w : top) list.push_back(std::move(w));
            if (!top.empty() && !rest.empty()) list.push_back(tk::Divider());
            list.push_back(tk::Text(l.oxLiveCount(fmtNumber(ctx, qint64(values_.size()))),
                                    {.style = theme.textTheme.bodySmall, .key = "prolive-count"}));
            for (auto& w : rest) list.push_back(std::move(w));
            if (values_.empty()) list.push_back(tk::Text(l.obdSilent(), {.key = "prolive-silent"}));
        }
        if (!recs_.empty()) {
            list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12},
                                        .child = tk::Text(l.oxRecList(), {.style = theme.textTheme.titleMedium, .key = "prolive-recs"})}));
            for (const RecInfo& r : recs_) list.push_back(keptCard(ctx, r));
        }
        list.push_back(tk::Text(l.liveNote(), {.style = theme.textTheme.bodySmall, .key = "prolive-note"}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.oxRecord())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    obd::RecBook book() const { return app_->recordings(); }

    // ---- cards ----

    tk::WidgetPtr recordCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> rows;
        if (!recording_) {
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = values_.empty() ? tk::VoidCallback()
                                                                                              : tk::VoidCallback([this] { startRec(); }),
                                                                 .icon = tk::Icon(merIcon(glyph::fiber_manual_record), {.size = 18}),
                                                                 .child = tk::Text(l.oxRecStart()),
                                                                 .key = "prolive-rec-start"})}));
        } else {
            rows.push_back(tk::Text(l.oxRecRunning(/*lines=*/fmtNumber(ctx, qint64(recording_->rows().size())),
                                                   /*elapsed=*/clockText(recording_->length().count() / 1000000)),
                                    {.style = theme.textTheme.titleSmall, .key = "prolive-rec-running"}));
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = [this] { stopRec(); },
                                                                 .icon = tk::Icon(merIcon(glyph::stop), {.size = 18}),
                                                                 .child = tk::Text(l.oxRecStop()),
                                                                 .key = "prolive-rec-stop"})}));
        }
        rows.push_back(tk::Text(l.oxRecWhat(), {.style = theme.textTheme.bodySmall}));
        if (limit_) rows.push_back(tk::Text(l.oxRecFull(), {.key = "prolive-rec-full"}));
        if (lastKept_) {
            const RecInfo kept = *lastKept_;
            rows.push_back(tk::Text(l.oxRecKept(ltrIsolate(kept.file)), {.key = "prolive-rec-kept"}));
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = [this, kept] { share(kept); },
                                                                   .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                   .child = tk::Text(l.oxRecShare()),
                                                                   .key = "prolive-rec-share"})}));
        }
        return SectionCard({.child = liveColumn(std::move(rows), 8), .key = "prolive-rec"});
    }

    tk::WidgetPtr keptCard(tk::BuildContext& ctx, const RecInfo& r) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString slot = QString::number(r.slot);
        return SectionCard(
            {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                               .spacing = 4,
                               .children = {tk::Expanded({.child = liveColumn({tk::Text(fmtDateTime(ctx, r.at), {.style = theme.textTheme.titleSmall}),
                                                                           tk::Text(l.oxRecRow(/*values=*/fmtNumber(ctx, qint64(r.cols)), /*when=*/clockText(r.s),
                                                                                               /*lines=*/fmtNumber(ctx, qint64(r.rows))),
                                                                                    {.style = theme.textTheme.bodySmall})},
                                                                          2)}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::share)),
                                                            .onPressed = [this, r] { share(r); },
                                                            .tooltip = l.oxRecShare(),
                                                            .key = QStringLiteral("prolive-kept-share-") + slot}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                            .onPressed = [this, r] { remove(r); },
                                                            .tooltip = l.delete_(),
                                                            .key = QStringLiteral("prolive-kept-del-") + slot})}}),
             .padding = tk::EdgeInsetsDirectional{.start = 16, .top = 8, .end = 4, .bottom = 8},
             .key = QStringLiteral("prolive-kept-") + slot});
    }

    // ---- values ----

    // The values in supported-list order of their PIDs, first seen first within one PID.
    std::vector<const PidValue*> ordered() const {
        std::vector<const PidValue*> out;
        for (const PidValue& v : values_) out.push_back(&v);
        const auto rank = [this](const PidValue* v) {
            const auto at = std::find(supported_->begin(), supported_->end(), v->pid);
            return at - supported_->begin();
        };
        std::stable_sort(out.begin(), out.end(), [&](const PidValue* a, const PidValue* b) { return rank(a) < rank(b); });
        return out;
    }

    bool matches(const PidValue& v) const {
        const QString f = toLatinDigits(filter_->text().trimmed()).toLower();
        if (f.isEmpty()) return true;
        const auto& l = L10nX::l(const_cast<ProLiveState*>(this)->context());
        return pidLabel(l, v).toLower().contains(f) || v.id.toLower().contains(f) || v.unit.toLower().contains(f);
    }

    void take(const std::vector<PidValue>& batch) {
        for (const PidValue& v : batch) {
            auto at = std::find_if(values_.begin(), values_.end(), [&](const PidValue& o) { return o.id == v.id; });
            if (at == values_.end()) values_.push_back(v);
            else *at = v;
            if (v.value) tracks_[v.id].add(*v.value);
        }
    }

    // One polling cycle's values: stored, and a row of the recording.
    void takeCycle(const std::vector<PidValue>& cycle, rt::Instant now) {
        setState([&] {
            take(cycle);
            if (recording_ && recStart_) {
                std::map<QString, double> numbers;
                for (const PidValue& v : cycle)
                    if (v.value) numbers[v.id] = *v.value;
                recording_->add(now - *recStart_, numbers);
                if (recording_->rows().size() >= std::size_t(obd::DriveRec::kMaxRows)) limit_ = true;
            }
        });
    }

    // ---- actions ----

    void star(const QString& id) {
        if (!mounted()) return;
        setState([&] {
            if (starred_.contains(id)) starred_.removeAll(id);
            else starred_ << id;
        });
        tk::StateBase::run(app_->liveFavourites().keep(starred_));
    }

    void startRec() {
        if (!mounted() || recording_ || !supported_) return;
        const auto& l = L10nX::l(context());
        const std::vector<int> firstSix(supported_->begin(),
                                        supported_->begin() + std::min<std::ptrdiff_t>(kFastWhenNoneStarred, std::ssize(*supported_)));
        std::vector<obd::RecColumn> columns;
        for (const PidValue& v : values_) {
            if (!v.value) continue;
            const bool take = starred_.isEmpty() ? std::find(firstSix.begin(), firstSix.end(), v.pid) != firstSix.end()
                                                 : starred_.contains(v.id);
            if (take) columns.push_back({v.id, pidLabel(l, v), v.unit, v.digits});
        }
        if (columns.empty()) return;
        const rt::Instant now = app_->clock().now();
        setState([&] {
            lastKept_.reset();
            limit_ = false;
            recStart_ = now;
            recording_ = std::make_unique<obd::DriveRec>(now, session_ && session_->simulated, std::move(columns));
        });
    }

    void stopRec() {
        if (!recording_ || !mounted()) return;
        std::unique_ptr<obd::DriveRec> rec = std::move(recording_);
        recStart_.reset();
        setState([] {});
        tk::StateBase::run(save(this, token(), book(), std::move(rec), L10nX::l(context()).oxRecTime()));
    }

    static rt::Task<void> save(ProLiveState* self, rt::LiveToken alive, obd::RecBook book, std::unique_ptr<obd::DriveRec> rec,
                               QString timeTitle) {
        co_await rt::ownedBy(alive);
        const std::optional<RecInfo> info = co_await book.save(*rec, timeTitle);
        self->setState([&] {
            if (info) self->lastKept_ = info;
            self->recs_ = book.list();
        });
    }

    void share(RecInfo info) {
        if (!mounted()) return;
        tk::StateBase::run(shareFile(book(), tk::PlatformScope::of(context()).share, std::move(info)));
    }

    static rt::Task<void> shareFile(obd::RecBook book, std::shared_ptr<tk::ShareService> service, RecInfo info) {
        const std::optional<QByteArray> bytes = co_await book.file(info);
        if (!bytes || bytes->isEmpty() || !service) co_return;
        co_await service->shareFile(info.file, *bytes, QStringLiteral("text/csv"));
    }

    void remove(RecInfo info) {
        if (!mounted()) return;
        tk::StateBase::run(removeRec(this, token(), book(), std::move(info)));
    }

    static rt::Task<void> removeRec(ProLiveState* self, rt::LiveToken alive, obd::RecBook book, RecInfo info) {
        co_await rt::ownedBy(alive);
        co_await book.remove(info);
        self->setState([&] {
            self->recs_ = book.list();
            if (self->lastKept_ && self->lastKept_->slot == info.slot) self->lastKept_.reset();
        });
    }

    // ---- the run ----

    static rt::Task<void> closeLink(std::shared_ptr<obd::StreamObdLink> link) {
        co_await link->close();
    }

    static rt::Task<void> run(ProLiveState* self, rt::LiveToken alive, std::shared_ptr<obd::StreamObdLink> link, rt::Clock* clock,
                              rt::Micros interval) {
        co_await rt::ownedBy(alive);
        std::exception_ptr other;
        try {
            co_await poll(self, alive, link.get(), clock, interval);
        } catch (const obd::ObdException& e) {
            self->setState([&] { self->failure_ = e; });
        } catch (...) {
            other = std::current_exception();
        }
        co_await link->close();
        if (other) std::rethrow_exception(other);
    }

    static rt::Task<void> poll(ProLiveState* self, rt::LiveToken alive, obd::StreamObdLink* link, rt::Clock* clock,
                               rt::Micros interval) {
        const auto shown = [&] { return alive && self->mounted(); };
        co_await link->open();
        if (!shown()) co_return;
        obd::VadUze engine(*link, *clock);
        const obd::ObdSession session = co_await engine.elm().start(true);
        if (!shown()) co_return;
        co_await engine.attach();
        if (!shown()) co_return;
        self->setState([&] { self->session_ = session; });
        const std::set<int> offered = co_await engine.supported(1);
        if (!shown()) co_return;
        const std::vector<int> supported = liveOrder(offered);
        self->setState([&] { self->supported_ = supported; });

        // Every offered value once, each shown as it comes.
        for (int pid : supported) {
            if (!shown()) co_return;
            const std::vector<PidValue> values = co_await engine.now(pid);
            if (!shown()) co_return;
            self->setState([&] { self->take(values); });
        }

        // Then the fast ones in every cycle and one other in turn.
        std::size_t turn = 0;
        while (shown()) {
            const std::vector<int> fast = fastPids(self->starred_, supported);
            std::vector<PidValue> cycle;
            for (int pid : fast) {
                if (!shown()) co_return;
                std::vector<PidValue> values = co_await engine.now(pid);
                if (!shown()) co_return;
                cycle.insert(cycle.end(), values.begin(), values.end());
            }
            std::vector<int> others;
            for (int pid : supported)
                if (std::find(fast.begin(), fast.end(), pid) == fast.end()) others.push_back(pid);
            if (!others.empty()) {
                const int pid = others[turn % others.size()];
                ++turn;
                std::vector<PidValue> values = co_await engine.now(pid);
                if (!shown()) co_return;
                cycle.insert(cycle.end(), values.begin(), values.end());
            }
            if (!shown()) co_return;
            self->takeCycle(cycle, clock->now());
            if (self->limit_ && self->recording_) self->stopRec();
            co_await clock->delay(interval);
        }
    }

    ObdFacade* app_ = nullptr;
    std::shared_ptr<obd::StreamObdLink> link_;
    std::optional<obd::ObdSession> session_;
    std::optional<obd::ObdException> failure_;
    std::optional<std::vector<int>> supported_;
    std::vector<PidValue> values_;
    std::map<QString, ValueTrack> tracks_;
    QStringList starred_;
    std::shared_ptr<tk::TextEditingController> filter_;
    std::unique_ptr<obd::DriveRec> recording_;
    std::optional<rt::Instant> recStart_;
    std::optional<RecInfo> lastKept_;
    bool limit_ = false;
    std::vector<RecInfo> recs_;
};

}  // namespace pro_live_impl

std::unique_ptr<tk::StateBase> ProLiveScreen::createState() const { return std::make_unique<pro_live_impl::ProLiveState>(); }

}  // namespace mer
