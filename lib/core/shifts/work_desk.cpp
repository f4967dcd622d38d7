/*
 * Runs a driver's shift from start to end and keeps its items, through the host's car book,
 * expenses and trip tracker. Each operation waits until the book is read, then writes a changed
 * copy of the shift or item back through the host. Items live in entries of their own until pack
 * embeds them in the shift's entry; embedded tells the two forms apart, and save and put write the
 * one that applies. The stored key kShiftTrip ties the measured trip to a shift: start and recover
 * set it, and takeKm clears it and adds the km.
 */
#include "lib/core/shifts/work_desk.h"

#include "lib/core/base/uuid.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <algorithm>
#include <set>

namespace mer {

namespace {
const QString kShiftMode = QStringLiteral("shift.mode");
const QString kShiftApp = QStringLiteral("shift.app");
const QString kShiftRent = QStringLiteral("shift.rent");
const QString kShiftTarget = QStringLiteral("shift.target");
const QString kShiftTrack = QStringLiteral("shift.track");
// Holds the id of the shift that the tracker measures for, unlike the keys above, which hold the
// choices made at the last start.
const QString kShiftTrip = QStringLiteral("shift.trip");

std::optional<QString> deskBlankToNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Blank text counts as no number, because start stores an empty text when no rent or target was
// chosen.
std::optional<Num> deskStoredNumber(const KvStore& kv, const QString& key) {
    const auto text = kv.getString(key);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return Num::read(rt::Json(text->trimmed().toStdString()));
}
}  // namespace

// A cost kind and its expense category share one name, so a listed kind is returned as it is. The
// answer decides whether add writes an expense.
std::optional<QString> WorkDesk::expenseCategory(const QString& kind) {
    static const QStringList kinds = {QStringLiteral("fuel"),    QStringLiteral("charging"), QStringLiteral("repair"),
                                      QStringLiteral("wash"),    QStringLiteral("parking"),  QStringLiteral("fine"),
                                      QStringLiteral("tires")};
    if (kinds.contains(kind)) return kind;
    return std::nullopt;
}

// --- queries -------------------------------------------------------------------------

std::vector<Shift> WorkDesk::shifts(const QString& vehicleId) {
    // An empty list can therefore also mean that the book is still being read, which is why the
    // operations await whenRead first.
    if (!host_.read(vehicleId)) return {};
    return shiftsOf(host_.entries(vehicleId));
}

// A shift runs as long as it has no end time, so a paused one counts as running too.
std::optional<Shift> WorkDesk::running(const QString& vehicleId) {
    for (const Shift& s : shifts(vehicleId))
        if (!s.endAt) return s;
    return std::nullopt;
}

std::optional<std::pair<Shift, QString>> WorkDesk::anywhere() {
    for (const QString& v : host_.vehicles())
        if (auto s = running(v)) return std::pair<Shift, QString>(*s, v);
    return std::nullopt;
}

bool WorkDesk::measures(const Shift& shift) {
    // Both parts are needed: the tracker may be running for something else, and the stored id may
    // remain while no trip is being measured.
    return host_.tripMeasuring() && host_.kv().getString(kShiftTrip) == shift.id;
}

std::optional<double> WorkDesk::kmNow(const Shift& shift) {
    // Km from earlier trips of the shift are added to the running one: 12.5 stored and 3 so far
    // give 15.5.
    if (measures(shift)) return shift.measuredKm.value_or(0) + host_.tripKm();
    return shift.km();
}

QString WorkDesk::mode() const {
    const auto m = host_.kv().getString(kShiftMode);
    return m ? *m : QStringLiteral("taxi");
}
std::optional<QString> WorkDesk::app() const { return host_.kv().getString(kShiftApp); }
std::optional<Num> WorkDesk::rent() const { return deskStoredNumber(host_.kv(), kShiftRent); }
std::optional<Num> WorkDesk::target() const { return deskStoredNumber(host_.kv(), kShiftTarget); }
// Tracking is on unless "0" was stored, so it also reads as on before any choice was remembered.
bool WorkDesk::track() const { return host_.kv().getString(kShiftTrack) != QStringLiteral("0"); }

QString WorkDesk::today() const { return rt::localDay(clock_.now()); }

// None means that no entry of the shift holds an item list. An empty list means that the shift is
// packed but has no items or could not be decoded, so callers must test the optional and not the
// size.
std::optional<std::vector<WorkItem>> WorkDesk::embedded(const QString& vehicleId, const QString& shiftId) {
    for (const BookEntry& e : host_.entries(vehicleId)) {
        if (e.id != shiftId || e.kind != QLatin1String("shift")) continue;
        if (!e.data.is_object() || !e.data.contains("items") || !e.data["items"].is_array()) return std::nullopt;
        if (auto s = shiftOf(e)) return s->items;
        return std::vector<WorkItem>{};
    }
    return std::nullopt;
}

Shift WorkDesk::closeBreak(Shift shift) const {
    if (!shift.pausedAt) return shift;
    const rt::Micros open = clock_.now() - *shift.pausedAt;
    // Whole minutes are counted and the rest is dropped: a break of 7 minutes 50 seconds adds 7.
    // If the clock was set back during the break, the negative span counts as 0.
    shift.pausedMin += std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(open).count());
    shift.pausedAt.reset();
    return shift;
}

// --- private steps -------------------------------------------------------------------

rt::Task<void> WorkDesk::save(QString vehicleId, Shift shift) {
    // A packed shift keeps the items embedded in its entry; the rest stay separate.
    const auto inside = embedded(vehicleId, shift.id);
    // The stored items replace the caller's, whose copy of the shift may be older than the book.
    if (inside) shift.items = *inside;
    auto s = host_.saveEntry(vehicleId, QStringLiteral("shift"), shift.id, shift.toData(inside.has_value()));
    co_await std::move(s);
}

rt::Task<void> WorkDesk::put(QString vehicleId, Shift shift, WorkItem item) {
    // An item found in the embedded list is replaced there, and the entry is rewritten from the
    // passed shift, whose other fields must therefore be current. An item not in that list, such
    // as one added after packing, gets a workitem entry of its own even though the shift is
    // packed.
    if (auto inside = embedded(vehicleId, shift.id)) {
        auto it = std::find_if(inside->begin(), inside->end(), [&](const WorkItem& w) { return w.id == item.id; });
        if (it != inside->end()) {
            *it = item;
            shift.items = std::move(*inside);
            auto s = host_.saveEntry(vehicleId, QStringLiteral("shift"), shift.id, shift.toData(true));
            co_await std::move(s);
            co_return;
        }
    }
    auto s = host_.saveEntry(vehicleId, QStringLiteral("workitem"), item.id, item.toEntry(shift.id));
    co_await std::move(s);
}

// --- operations ----------------------------------------------------------------------

rt::Task<bool> WorkDesk::start(QString vehicleId, ShiftStart st) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    // A second start changes nothing, neither the running shift nor the remembered choices, and
    // still answers true.
    if (running(vehicleId)) co_return true;
    KvStore& kv = host_.kv();
    auto w = kv.setAll({{kShiftMode, st.mode},
                        {kShiftApp, st.app},
                        {kShiftRent, st.rent ? st.rent->toString() : QString()},
                        {kShiftTarget, st.target ? st.target->toString() : QString()},
                        {kShiftTrack, st.track ? QStringLiteral("1") : QStringLiteral("0")}});
    co_await std::move(w);
    Shift shift;
    shift.id = newUuid();
    shift.mode = st.mode;
    shift.currency = QStringLiteral("IQD");
    shift.startAt = clock_.now();
    shift.app = deskBlankToNone(st.app);
    shift.startKm = st.startKm;
    shift.rent = st.rent;
    shift.target = st.target;
    // The shift is saved before the trip is started, so it runs even when measuring fails. The
    // result then tells about tracking alone: false means that tracking was asked for but no trip
    // was started here.
    co_await host_.saveEntry(vehicleId, QStringLiteral("shift"), shift.id, shift.toData(false));
    if (st.track && !host_.tripMeasuring()) {
        const bool started = co_await host_.startTrip(vehicleId, st.title, st.text);
        // The id is stored only after the tracker has started; otherwise a trip that is not this
        // shift's could be counted for it.
        if (started) {
            co_await kv.setString(kShiftTrip, shift.id);
        }
        co_return started;
    }
    co_return !st.track;
}

rt::Task<void> WorkDesk::pause(QString vehicleId, Shift shift) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    // The break's minutes are not counted yet; closeBreak adds them when the shift is resumed or
    // ended.
    shift.pausedAt = clock_.now();
    auto s = save(vehicleId, shift);
    co_await std::move(s);
}

rt::Task<void> WorkDesk::resume(QString vehicleId, Shift shift) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    auto s = save(vehicleId, closeBreak(shift));
    co_await std::move(s);
}

rt::Task<Shift> WorkDesk::end(QString vehicleId, Shift shift, ShiftEnd e) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    // The trip is finished first, because its km come back through takeKm, which adds them to the
    // stored shift.
    if (measures(shift)) {
        co_await host_.finishTrip();
    }
    // The stored shift is taken again after that, since writing the caller's copy would lose the
    // km just added. The caller's copy serves when the book has no such shift.
    Shift s = shift;
    for (const Shift& stored : shifts(vehicleId))
        if (stored.id == shift.id) s = stored;
    s = closeBreak(s);
    s.endAt = clock_.now();
    s.endKm = e.endKm;
    // The start reading is replaced only when a new one is given, while the end reading and the
    // note are overwritten even by nothing.
    if (e.startKm) s.startKm = e.startKm;
    s.note = deskBlankToNone(e.note);
    Shift done = co_await pack(vehicleId, s);
    co_return done;
}

rt::Task<Shift> WorkDesk::pack(QString vehicleId, Shift shift) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    Shift kept = shift;
    // Items past the limit keep their own entries: of 230 items, 200 are embedded and 30 stay
    // separate. The returned shift still has all 230.
    if (int(kept.items.size()) > kPacked) kept.items.resize(kPacked);
    // Packing may be repeated, and items that are already embedded have no entry to remove, so the
    // ids of the separate ones are collected first.
    std::set<QString> separate;
    for (const BookEntry& e : host_.entries(vehicleId))
        if (e.kind == QLatin1String("workitem")) separate.insert(e.id);
    const rt::Json data = kept.toData(true);
    // The embedded copy is written before the separate entries go, so a stop in between leaves
    // items stored twice and not lost. These steps go straight to the book; the saveEntry at the
    // end tells the application once.
    co_await host_.bookPut(vehicleId, QStringLiteral("shift"), kept.id, data);
    for (const WorkItem& item : kept.items) {
        if (!separate.count(item.id)) continue;
        co_await host_.bookRemove(vehicleId, item.id);
    }
    co_await host_.saveEntry(vehicleId, QStringLiteral("shift"), kept.id, data);
    co_return shift;
}

rt::Task<void> WorkDesk::deleteShift(QString vehicleId, Shift shift) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    if (measures(shift)) {
        // The distance is dropped and not collected, because the shift that it would be added to
        // is about to go.
        co_await host_.forgetTrip();
    }
    for (const WorkItem& item : shift.items) {
        co_await host_.bookRemove(vehicleId, item.id);
    }
    co_await host_.deleteEntry(vehicleId, shift.id);
}

rt::Task<WorkItem> WorkDesk::add(QString vehicleId, Shift shift, NewWorkItem n) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    std::optional<QString> expenseId;
    const auto category = expenseCategory(n.kind);
    // A cost with an amount of zero or less is kept as an item but makes no expense.
    if (category && n.amount.toDouble() > 0) {
        Expense x;
        x.id = newUuid();
        x.vehicleId = vehicleId;
        x.spentOn = today();
        x.category = *category;
        x.amount = n.amount;
        x.currency = shift.currency;
        x.odometerKm = n.odometerKm;
        if (n.kind == QLatin1String("fuel")) {
            x.liters = n.liters;
            x.fullTank = n.fullTank;
        }
        x.note = n.note;
        x.simulated = false;
        // The expense is stored quietly first, so that the item can carry its id. Listeners hear
        // of the expenses through syncExpenses after the item is written.
        auto s = host_.storeExpense(x);
        co_await std::move(s);
        expenseId = x.id;
    }
    WorkItem item;
    item.id = newUuid();
    item.kind = n.kind;
    item.at = clock_.now();
    item.amount = n.amount;
    item.pay = n.pay;
    item.commission = n.commission;
    item.expenseId = expenseId;
    item.note = deskBlankToNone(n.note);
    item.app = deskBlankToNone(n.app);
    co_await put(vehicleId, shift, item);
    if (expenseId) {
        co_await host_.syncExpenses(vehicleId);
    }
    co_return item;
}

rt::Task<void> WorkDesk::change(QString vehicleId, Shift shift, WorkItem item) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    co_await put(vehicleId, shift, item);
    if (!item.expenseId) co_return;
    for (const Expense& x : host_.expenses(vehicleId)) {
        if (x.id != *item.expenseId) continue;
        // Only the amount is carried over to the expense, and an equal amount saves nothing. If
        // the expense is no longer there, the loop ends without a change.
        if (x.amount.toDouble() == item.amount.toDouble()) co_return;
        Expense changed = x;
        changed.amount = item.amount;
        co_await host_.saveExpense(changed);
        co_return;
    }
}

rt::Task<void> WorkDesk::remove(QString vehicleId, Shift shift, WorkItem item) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    // In a packed shift the item may be embedded, have its own entry, or both after an interrupted
    // pack, so both places are cleared.
    if (auto inside = embedded(vehicleId, shift.id)) {
        bool own = false;
        for (const BookEntry& e : host_.entries(vehicleId)) own |= e.id == item.id && e.kind == QLatin1String("workitem");
        if (own) {
            co_await host_.bookRemove(vehicleId, item.id);
        }
        std::erase_if(*inside, [&](const WorkItem& w) { return w.id == item.id; });
        shift.items = std::move(*inside);
        co_await host_.saveEntry(vehicleId, QStringLiteral("shift"), shift.id, shift.toData(true));
    } else {
        auto d = host_.deleteEntry(vehicleId, item.id);
        co_await std::move(d);
    }
    if (item.expenseId) {
        co_await host_.deleteExpense(vehicleId, *item.expenseId);
    }
}

rt::Task<void> WorkDesk::paid(QString vehicleId, Shift shift, WorkItem item) {
    {
        auto read = host_.whenRead(vehicleId);  // the book is read off the window's thread
        co_await std::move(read);
    }
    item.paidOn = today();
    co_await put(vehicleId, shift, item);
}

rt::Task<bool> WorkDesk::takeKm(double km) {
    KvStore& kv = host_.kv();
    const auto id = kv.getString(kShiftTrip);
    // The id is cleared before the search, so the same trip cannot be added twice. If no shift has
    // that id, the km are not added and the answer is false.
    co_await kv.remove(kShiftTrip);
    if (!id) co_return false;
    for (const QString& v : host_.vehicles()) {
        co_await host_.whenRead(v);
        for (const Shift& s : shifts(v)) {
            if (s.id != *id) continue;
            Shift more = s;
            more.measuredKm = s.measuredKm.value_or(0) + km;
            co_await save(v, more);
            co_return true;
        }
    }
    co_return false;
}

rt::Task<void> WorkDesk::recover(QString title, QString text) {
    for (const QString& v : host_.vehicles()) {
        // All books are read before anywhere is asked, since an unread vehicle would seem to have
        // no running shift.
        co_await host_.whenRead(v);
    }
    const auto found = anywhere();
    if (!found || host_.tripMeasuring()) co_return;
    KvStore& kv = host_.kv();
    if (kv.getString(kShiftTrip) != found->first.id) co_return;
    // Collecting the old trip hands its km to takeKm, which needs the stored id and clears it.
    // Without an old trip the id is cleared here, so it stays unset if the new trip does not
    // start.
    if (host_.hasUnfinishedTrip()) {
        co_await host_.keepUnfinishedTrip();
    } else {
        co_await kv.remove(kShiftTrip);
    }
    const bool started = co_await host_.startTrip(found->second, title, text);
    if (started) {
        co_await kv.setString(kShiftTrip, found->first.id);
    }
}

}  // namespace mer
