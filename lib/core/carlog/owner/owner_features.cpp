/*
 * Keeps the log of each car (records, expenses, documents) in step with the service and works out
 * the figures drawn from it. A change is saved in the local store first, listeners are told, and
 * then comes the push. Figures are cached under keys made of store versions and the other inputs;
 * for most of them a long list is handed to a worker while the car's previous figures stand in.
 * Answers of the service about reminders, battery and health are kept as JSON views in memory and
 * in the key-value store. onSync walks the garage store by store and reports the first error at
 * the end.
 */
#include "lib/core/carlog/owner/owner_features.h"

#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/season.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/passport_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "runtime/worker.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

using owner_detail::into;

namespace {

// The kinds that dropVehicle erases and refreshWordedViews fetches again. refreshView sends
// whatever is neither reminders nor battery to the health call, so a new kind needs a branch there
// too.
const char16_t* const kOwnerViewKinds[] = {u"reminders", u"battery", u"health"};

// A local calendar day (midnight) from the first ten characters of a text.
std::optional<rt::Instant> pointDay(const std::optional<QString>& text) {
    // What follows the first ten characters is ignored: "2025-03-01T18:30" and "2025-03-01" both
    // give the local midnight of March 1.
    if (!text || text->size() < 10) return std::nullopt;
    const std::optional<rt::LocalDate> d = rt::parseDay(QStringView(*text).left(10));
    if (!d) return std::nullopt;
    return rt::localStartOfDay(*d);
}

// onSync uses this to let a 404 end the expenses, book or documents step of a car without counting
// it as a failure.
bool ownerNotFound(const ApiException& e) { return e.status() == 404; }

}  // namespace

OwnerFeatures::OwnerFeatures(OwnerHost& host) : host_(host) {}

OwnerFeatures::~OwnerFeatures() = default;

RecordRepo& OwnerFeatures::records() { return host_.stores().records; }

ExpenseRepo& OwnerFeatures::expenses() { return host_.stores().expenses; }

DocumentRepo& OwnerFeatures::documents() { return host_.stores().documents; }

// Built at the first call and then kept, so later callers share one object.
DocumentPhotos& OwnerFeatures::photos() {
    if (!photos_) {
        // The callbacks capture the host and not this object, so the host has to outlive the
        // photos.
        OwnerHost* host = &host_;
        photos_ = std::make_unique<DocumentPhotos>(
            documents(), host_.blobs(), host_.api(),
            [host](std::function<rt::Task<void>()> request) { return host->authed(std::move(request)); },
            [host] { host->notifyListeners(); });
    }
    return *photos_;
}

// --- saving and deleting --------------------------------------------------------------

rt::Task<RecordSaveOutcome> OwnerFeatures::saveRecord(ServiceRecord record) {
    co_await rt::ownedBy(live_.token());
    // Both ids are copied before the record is moved into the store, because the push and the
    // lookup of the outcome need them afterwards.
    const QString vehicleId = record.vehicleId;
    const QString id = record.id;
    co_await records().save(std::move(record));
    host_.notifyListeners();
    auto push = pushRecords(vehicleId, id);
    co_return co_await std::move(push);
}

// The removal is dated by the host's clock and then pushed like a save. The outcome that
// pushRecords returns is dropped, so the caller learns only that the attempt is over.
rt::Task<void> OwnerFeatures::deleteRecord(QString vehicleId, QString recordId) {
    co_await rt::ownedBy(live_.token());
    co_await records().remove(vehicleId, recordId, host_.clock().now());
    host_.notifyListeners();
    auto push = pushRecords(vehicleId, recordId);
    co_await std::move(push);
}

// With keep the record goes through the same push as a fresh save and its outcome is returned.
// Without it the answer is "saved" as soon as the local store has settled the duplicate, and no
// push is started here.
rt::Task<RecordSaveOutcome> OwnerFeatures::resolveDuplicate(QString vehicleId, QString recordId, bool keep) {
    co_await rt::ownedBy(live_.token());
    co_await records().resolveDuplicate(vehicleId, recordId, keep);
    host_.notifyListeners();
    if (!keep) co_return RecordSaveOutcome::saved;
    auto push = pushRecords(vehicleId, recordId);
    co_return co_await std::move(push);
}

// The common road of records, expenses and documents to the service. The car is uploaded first,
// because its entries are sent under the vehicle's id. Errors are passed on: pushRecords,
// pushExpenses and pushDocuments each decide what a failure means.
rt::Task<void> OwnerFeatures::push(CarLogStores::Which which, QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    co_await host_.ensureUploaded(vehicleId);
    OwnerHost* host = &host_;
    auto run = host_.stores().push([host](AuthedRequest request) { return host->authed(std::move(request)); }, host_.api(),
                                   which, vehicleId);
    co_await std::move(run);
}

// Pushes the car's records and then asks the store how this one fared, so a failed request shows
// in the outcome and not as an exception. A NetworkException also marks the host offline, while an
// ApiException leaves the online flag as it was. Errors of other types go on to the caller.
rt::Task<RecordSaveOutcome> OwnerFeatures::pushRecords(QString vehicleId, QString recordId) {
    co_await rt::ownedBy(live_.token());
    bool synced = false;
    try {
        co_await push(CarLogStores::Which::records, vehicleId);
        host_.setOnline(true);
        synced = true;
    } catch (const NetworkException&) {
        host_.setOnline(false);
    } catch (const ApiException&) {
    }
    // Reminders are worked out by the service from what it holds, so they are fetched again only
    // after the push went through. A failure here is swallowed, since the record itself has
    // arrived and its outcome must not suffer.
    if (synced) {
        try {
            co_await refreshReminders(vehicleId);
        } catch (...) {
        }
    }
    host_.notifyListeners();
    co_return records().outcomeOf(vehicleId, recordId);
}

// noticeConsumption runs after the save, so that the store already holds the new expense, and
// before the push, so that it doesn't wait for the service.
rt::Task<void> OwnerFeatures::saveExpense(Expense expense) {
    co_await rt::ownedBy(live_.token());
    const QString vehicleId = expense.vehicleId;
    co_await expenses().save(std::move(expense));
    host_.notifyListeners();
    co_await noticeConsumption(vehicleId);
    co_await pushExpenses(vehicleId);
}

rt::Task<void> OwnerFeatures::saveExpenses(QString vehicleId, std::vector<Expense> list) {
    co_await rt::ownedBy(live_.token());
    co_await expenses().saveAll(vehicleId, std::move(list));
    host_.notifyListeners();
    // Spawned and not awaited: the caller is done once the list is stored. The task takes the
    // vehicle id by value, so it doesn't depend on this coroutine's copy.
    rt::spawn(pushExpenses(vehicleId));
}

rt::Task<void> OwnerFeatures::deleteExpense(QString vehicleId, QString expenseId) {
    co_await rt::ownedBy(live_.token());
    co_await expenses().remove(vehicleId, expenseId);
    host_.notifyListeners();
    co_await pushExpenses(vehicleId);
}

rt::Task<void> OwnerFeatures::deleteExpenses(QString vehicleId, QStringList ids) {
    co_await rt::ownedBy(live_.token());
    co_await expenses().removeAll(vehicleId, std::move(ids));
    host_.notifyListeners();
    // As in saveExpenses, a change of several entries returns after the local step and leaves the
    // push running on its own.
    rt::spawn(pushExpenses(vehicleId));
}

rt::Task<void> OwnerFeatures::syncExpenses(QString vehicleId) {
    auto push = pushExpenses(vehicleId);
    co_await std::move(push);
}

// Shared by the callers that wait for it and those that spawn it. An error of the push ends here,
// because the change is already in the local store; listeners are told whether or not the push
// succeeded.
rt::Task<void> OwnerFeatures::pushExpenses(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    try {
        co_await push(CarLogStores::Which::expenses, vehicleId);
    } catch (...) {
        // Stays queued in the store for the next sync.
    }
    host_.notifyListeners();
}

// Documents can have notices of their own, so the plan is redone straight after the local save.
// The push comes last, which lets the notices follow the new dates without waiting for the
// service.
rt::Task<void> OwnerFeatures::saveDocument(CarDocument document) {
    co_await rt::ownedBy(live_.token());
    const QString vehicleId = document.vehicleId;
    co_await documents().save(std::move(document));
    host_.notifyListeners();
    co_await replanNotices();
    auto push = pushDocuments(vehicleId);
    co_await std::move(push);
}

// The notices are planned again after the removal, so that the plan no longer finds the document
// in the store.
rt::Task<void> OwnerFeatures::deleteDocument(QString vehicleId, QString documentId) {
    co_await rt::ownedBy(live_.token());
    co_await documents().remove(vehicleId, documentId);
    host_.notifyListeners();
    co_await replanNotices();
    auto push = pushDocuments(vehicleId);
    co_await std::move(push);
}

rt::Task<void> OwnerFeatures::pushDocuments(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    try {
        co_await push(CarLogStores::Which::documents, vehicleId);
    } catch (...) {
        // Stays queued in the store for the next sync.
    }
    host_.notifyListeners();
}

// --- current lists and odometer --------------------------------------------------------

std::vector<ServiceRecord> OwnerFeatures::currentRecords() {
    // Without a current car the answer is an empty list and not an error; the expense and document
    // lists below do the same.
    const std::optional<Vehicle> v = host_.currentVehicle();
    return v ? records().entries(v->id) : std::vector<ServiceRecord>{};
}

std::vector<Expense> OwnerFeatures::currentExpenses() {
    const std::optional<Vehicle> v = host_.currentVehicle();
    return v ? expenses().entries(v->id) : std::vector<Expense>{};
}

std::vector<CarDocument> OwnerFeatures::currentDocuments() {
    const std::optional<Vehicle> v = host_.currentVehicle();
    return v ? documents().entries(v->id) : std::vector<CarDocument>{};
}

// Takes the first entry as the latest service, which relies on the store listing the newest record
// first. workOutHomeFigures depends on the same order.
std::optional<ServiceRecord> OwnerFeatures::lastService() {
    std::vector<ServiceRecord> list = currentRecords();
    if (list.empty()) return std::nullopt;
    return std::move(list.front());
}

namespace {

// The home's figures of a car from its live expenses, records and (when read)
// documents.
OwnerFeatures::HomeFigures workOutHomeFigures(const std::vector<ServiceRecord>& list, const std::vector<Expense>& spent,
                                              const std::vector<CarDocument>* papers, std::optional<qint64> odometerKm,
                                              std::optional<Num> tankLiters, rt::Instant now) {
    // Works from its arguments alone and touches no member, so homeFigures can call it in place
    // and workHomeFigures on a worker with the same result. A null list of papers means that the
    // documents are not read yet and leaves soonestPaper unset.
    OwnerFeatures::HomeFigures f;
    if (papers) f.soonestPaper = soonestExpiring(*papers);
    if (!list.empty()) f.lastService = list.front();
    f.range = rangeLeft(spent, odometerKm, tankLiters);
    f.fuel = fuelStats(spent);
    f.lastSixMonths = monthlySpend(list, now, spent);
    f.thisMonth = monthlySpend(list, now, spent, 1);
    return f;
}

}  // namespace

// Builds the key under which home figures are cached: two equal keys stand for the same figures.
// The document version is empty while that store is unread, so figures made without papers stop
// matching once the documents arrive. An input added to workOutHomeFigures has to be added here
// too, or old figures would be taken for fresh ones.
OwnerFeatures::HomeFiguresOf OwnerFeatures::homeFiguresOf(const QString& vehicleId, std::optional<qint64> odometerKm,
                                                          std::optional<Num> tankLiters, rt::Instant now) {
    // Year and month become one number, so a new month makes the cached sums stale even when no
    // list has changed: December 2024 gives 24300 and January 2025 gives 24301.
    const rt::LocalDate today = rt::localDate(now);
    return HomeFiguresOf{.vehicleId = vehicleId,
                         .expenses = expenses().version(vehicleId),
                         .records = records().version(vehicleId),
                         .documents = documents().loaded(vehicleId) ? std::optional<quint64>(documents().version(vehicleId))
                                                                    : std::nullopt,
                         .odometerKm = odometerKm,
                         .tankLiters = tankLiters ? std::optional<double>(tankLiters->toDouble()) : std::nullopt,
                         .month = today.year * 12 + today.month};
}

// Has to return figures at once, so without a usable memo it works them out on the calling thread.
// Asking homeFiguresReady first avoids that for a long log. The reference points into homeMemo_
// and holds until the memo is next replaced, so copy what must last longer.
const OwnerFeatures::HomeFigures& OwnerFeatures::homeFigures(const QString& vehicleId, std::optional<qint64> odometerKm,
                                                            std::optional<Num> tankLiters, rt::Instant now) {
    const HomeFiguresOf of = homeFiguresOf(vehicleId, odometerKm, tankLiters, now);
    if (homeMemo_ && homeMemo_->of == of) return homeMemo_->figures;
    // The fresh ones are on their way from a worker: the car's last ones meanwhile.
    if (homeWork_ && *homeWork_ == of && homeMemo_ && homeMemo_->of.vehicleId == vehicleId) return homeMemo_->figures;
    const std::vector<CarDocument>* papers = of.documents ? &documents().live(vehicleId) : nullptr;
    homeMemo_ = HomeFiguresMemo{of, workOutHomeFigures(records().live(vehicleId), expenses().live(vehicleId), papers, odometerKm,
                                                       tankLiters, now)};
    return homeMemo_->figures;
}

// True means that homeFigures can answer without long work: the memo is fresh, the log was short
// enough to do now, or older figures of this car can stand in. False means that a worker has the
// job and there is nothing to show for this car yet; the listeners are told when it is done.
bool OwnerFeatures::homeFiguresReady(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                                     rt::Instant now) {
    const HomeFiguresOf of = homeFiguresOf(vehicleId, odometerKm, tankLiters, now);
    if (homeMemo_ && homeMemo_->of == of) return true;
    // A short log is worked out in place: handing it over costs more.
    const std::size_t papers = of.documents ? documents().live(vehicleId).size() : 0;
    // The three lists are counted together, since one job reads them all. Unread documents count
    // as 0.
    if (expenses().live(vehicleId).size() + records().live(vehicleId).size() + papers < kFiguresAside) {
        homeFigures(vehicleId, odometerKm, tankLiters, now);
        return true;
    }
    // homeWork_ names the job being waited for. Asking again with the same key, as repeated
    // drawing does, starts no second one, while a changed key replaces it and starts its own. It
    // is set before the spawn so that the job finds its own key when it finishes.
    if (!homeWork_ || !(*homeWork_ == of)) {
        homeWork_ = of;
        rt::spawn(workHomeFigures(of, tankLiters, now));
    }
    return homeMemo_ && homeMemo_->of.vehicleId == vehicleId;
}

// The key and the inputs are taken by value, because the job goes on after homeFiguresReady has
// returned.
rt::Task<void> OwnerFeatures::workHomeFigures(HomeFiguresOf of, std::optional<Num> tankLiters, rt::Instant now) {
    co_await rt::ownedBy(live_.token());
    // The lists handed out never change: the worker reads them as they are.
    std::shared_ptr<const std::vector<CarDocument>> papers;
    // Follows the key: figures stored under a key without documents must be made without them, so
    // papers then stays null.
    if (of.documents) papers = documents().snapshot(of.vehicleId);
    // Each list is let go of there too: one the store has replaced meanwhile
    // is taken apart on the worker, not on the window's thread.
    rt::OnWorker<HomeFigures> job{.fn = [list = records().snapshot(of.vehicleId), spent = expenses().snapshot(of.vehicleId),
                                         papers, odometerKm = of.odometerKm, tankLiters, now]() mutable {
        HomeFigures f = workOutHomeFigures(*list, *spent, papers.get(), odometerKm, tankLiters, now);
        list.reset();
        spent.reset();
        papers.reset();
        return f;
    }};
    HomeFigures figures = co_await job;
    // Suppose an expense is added while the job runs and homeFiguresReady is asked again:
    // homeWork_ then holds the newer key, this result is dropped, and the newer job stores its
    // own. Without the test a slow old job could overwrite fresh figures.
    if (!homeWork_ || !(*homeWork_ == of)) co_return;  // asked for others meanwhile
    homeWork_.reset();
    homeMemo_ = HomeFiguresMemo{std::move(of), std::move(figures)};
    host_.notifyListeners();
}

namespace {

// The charging summary is worked out only when at least one expense is a charge; otherwise the
// field keeps its default and anyCharging tells the reader to pass over it.
OwnerFeatures::ExpenseFigures workOutExpenseFigures(const std::vector<Expense>& spent) {
    OwnerFeatures::ExpenseFigures f;
    f.fuel = fuelStats(spent);
    f.anyCharging = std::any_of(spent.begin(), spent.end(), [](const Expense& e) { return e.isCharging(); });
    if (f.anyCharging) f.charging = chargingSummary(spent);
    return f;
}

}  // namespace

// The figures come from the expense list alone, so the car and that store's version are the whole
// key. Like the other users of atOnce, it may work on the calling thread.
const OwnerFeatures::ExpenseFigures& OwnerFeatures::expenseFigures(const QString& vehicleId) {
    return atOnce<ExpensesOf, ExpenseFigures>(expense_, {vehicleId, expenses().version(vehicleId)},
                                              [&] { return workOutExpenseFigures(expenses().live(vehicleId)); });
}

// aside gives a pointer that turns into the answer: null, and so false, while there is nothing to
// show for this car. The snapshot is captured as a shared pointer, which keeps the list alive for
// the worker even if the store replaces its own.
bool OwnerFeatures::expenseFiguresReady(const QString& vehicleId) {
    return aside<ExpensesOf, ExpenseFigures>(expense_, {vehicleId, expenses().version(vehicleId)}, expenses().live(vehicleId).size(),
                                             [spent = expenses().snapshot(vehicleId)] { return workOutExpenseFigures(*spent); });
}

const OwnerFeatures::RecordFigures& OwnerFeatures::recordFigures(const QString& vehicleId) {
    return atOnce<RecordsOf, RecordFigures>(record_, {vehicleId, records().version(vehicleId)},
                                            [&] { return RecordFigures{totalsByCurrency(records().live(vehicleId))}; });
}

// Leaves its result in the same slot that recordFigures reads, so the two belong together: ask
// here first, then read there.
bool OwnerFeatures::recordFiguresReady(const QString& vehicleId) {
    return aside<RecordsOf, RecordFigures>(record_, {vehicleId, records().version(vehicleId)}, records().live(vehicleId).size(),
                                           [list = records().snapshot(vehicleId)] { return RecordFigures{totalsByCurrency(*list)}; });
}

// The counterpart of aside for callers that need a reference now. It prefers the exact memo, then
// older figures of the same car if a worker already has this very key, and otherwise works in
// place. workOut runs before the return, so it may capture local variables by reference, unlike
// the function given to aside.
template <class Of, class Figures>
const Figures& OwnerFeatures::atOnce(Aside<Of, Figures>& slot, const Of& of, const std::function<Figures()>& workOut) {
    if (slot.memo && slot.memo->of == of) return slot.memo->figures;
    // The fresh ones are on their way from a worker: the car's last ones meanwhile.
    if (slot.memo && slot.memo->of.vehicleId == of.vehicleId && slot.work == of) return slot.memo->figures;
    slot.memo = typename Aside<Of, Figures>::Memo{of, workOut()};
    return slot.memo->figures;
}

// Tries in order: a memo with the same key, working a short list in place, and a worker for a long
// one. While the worker is busy the answer is the last figures of the same car, which can belong
// to an earlier version, range or month, or null if the slot holds another car or nothing. As
// workOut may run later on another thread, it must own what it captures.
template <class Of, class Figures>
const Figures* OwnerFeatures::aside(Aside<Of, Figures>& slot, const Of& of, std::size_t entries,
                                    std::function<Figures()> workOut) {
    if (slot.memo && slot.memo->of == of) return &slot.memo->figures;
    // A short list is worked out in place: handing it over costs more.
    if (entries < kFiguresAside) {
        slot.work.reset();  // one on its way is for other lists
        slot.memo = typename Aside<Of, Figures>::Memo{of, workOut()};
        return &slot.memo->figures;
    }
    // An optional without a value differs from any key, so an idle slot starts a job here as well.
    // The key is noted before the spawn, because workAside compares against it when it ends.
    if (slot.work != of) {
        slot.work = of;
        // The task gets the slot's address and not a copy, since it has to write its result there.
        // The slots are members of this object, so the pointer holds as long as the object does.
        rt::spawn(workAside(&slot, of, std::move(workOut)));
    }
    // The fresh ones are on their way from a worker: the car's last ones meanwhile.
    if (slot.memo && slot.memo->of.vehicleId == of.vehicleId) return &slot.memo->figures;
    return nullptr;
}

template <class Of, class Figures>
rt::Task<void> OwnerFeatures::workAside(Aside<Of, Figures>* slot, Of of, std::function<Figures()> workOut) {
    co_await rt::ownedBy(live_.token());
    // The lists handed out never change: the worker reads them as they are,
    // and lets go of them there (one the store has replaced meanwhile is
    // taken apart on the worker, not on the window's thread).
    rt::OnWorker<Figures> job{.fn = [workOut = std::move(workOut)]() mutable {
        Figures f = workOut();
        workOut = nullptr;
        return f;
    }};
    Figures figures = co_await job;
    // The slot may have been given a newer key, or cleared by a list that became short, while the
    // worker was busy. In both cases the result is dropped, so the memo isn't set back to older
    // figures.
    if (slot->work != of) co_return;  // asked for others meanwhile
    slot->work.reset();
    slot->memo = typename Aside<Of, Figures>::Memo{std::move(of), std::move(figures)};
    host_.notifyListeners();
}

// Finds the last record of each category on the season's checklist. The season is part of the key
// because it decides which categories are looked up.
const OwnerFeatures::SeasonFigures* OwnerFeatures::seasonFigures(const QString& vehicleId, const QString& season) {
    const SeasonOf of{.vehicleId = vehicleId, .records = records().version(vehicleId), .season = season};
    return aside<SeasonOf, SeasonFigures>(season_, of, records().live(vehicleId).size(), [list = records().snapshot(vehicleId), season] {
        SeasonFigures f;
        for (const SeasonItem& item : seasonItems(season)) {
            const QString category = QString::fromLatin1(item.category);
            // Items without a category have nothing to look up, and a category shared by several
            // items is searched only until a record is found. One without a record is left out of
            // lastOf, so readers must expect missing entries.
            if (category.isEmpty() || f.lastOf.count(category)) continue;
            if (std::optional<ServiceRecord> last = lastOfCategory(*list, category)) f.lastOf.emplace(category, std::move(*last));
        }
        return f;
    });
}

// The range and the grouping are in the key beside the two versions, so another choice on the same
// lists is worked out anew. The slot keeps one report: going back to an earlier range means
// working it out again.
const SpendReport* OwnerFeatures::spendFigures(const QString& vehicleId, rt::LocalDate from, rt::LocalDate to,
                                               SpendGrouping grouping) {
    const SpendOf of{.vehicleId = vehicleId,
                     .records = records().version(vehicleId),
                     .expenses = expenses().version(vehicleId),
                     .from = from,
                     .to = to,
                     .grouping = grouping};
    const std::size_t entries = records().live(vehicleId).size() + expenses().live(vehicleId).size();
    return aside<SpendOf, SpendReport>(spend_, of, entries,
                                       [list = records().snapshot(vehicleId), spent = expenses().snapshot(vehicleId), from, to, grouping] {
                                           return spendReport(*list, from, to, grouping, *spent);
                                       });
}

// The summary depends on the present moment as well as on the lists, so today's date is part of
// the key: a result made yesterday is redone today even if nothing was logged. Within one day the
// first result is kept, whatever the hour.
const MonthlySummary* OwnerFeatures::monthFigures(const QString& vehicleId, qint64 year, qint64 month, rt::Instant now) {
    const MonthOf of{.vehicleId = vehicleId,
                     .records = records().version(vehicleId),
                     .expenses = expenses().version(vehicleId),
                     .documents = documents().version(vehicleId),
                     .year = year,
                     .month = month,
                     .today = rt::localDate(now)};
    const std::size_t entries =
        records().live(vehicleId).size() + expenses().live(vehicleId).size() + documents().live(vehicleId).size();
    return aside<MonthOf, MonthlySummary>(month_, of, entries,
                                          [list = records().snapshot(vehicleId), spent = expenses().snapshot(vehicleId),
                                           papers = documents().snapshot(vehicleId), year, month, now] {
                                              return monthlySummary(year, month, *list, *spent, now, *papers);
                                          });
}

// Null means that the currency was not among those asked for. The pointer leads into this object
// and lasts no longer than its list.
const OwnerWorkFigures::PerCurrency* OwnerWorkFigures::of(const QString& currency) const {
    for (const PerCurrency& c : currencies)
        if (c.currency == currency) return &c;
    return nullptr;
}

// The currencies are compared in order, so the same ones in another order make a new key and a new
// run. The profile is in the key too, since both energy and cost are worked out from it.
const OwnerFeatures::WorkFigures* OwnerFeatures::workFigures(const QString& vehicleId, std::optional<qint64> odometerKm,
                                                             const CarProfile& profile, const QStringList& currencies) {
    const WorkOf of{.vehicleId = vehicleId,
                    .expenses = expenses().version(vehicleId),
                    .records = records().version(vehicleId),
                    .odometerKm = odometerKm,
                    .profile = profile,
                    .currencies = currencies};
    const std::size_t entries = records().live(vehicleId).size() + expenses().live(vehicleId).size();
    return aside<WorkOf, WorkFigures>(work_, of, entries,
                                      [list = records().snapshot(vehicleId), spent = expenses().snapshot(vehicleId), odometerKm,
                                       profile, currencies] {
                                          WorkFigures f;
                                          for (const QString& currency : currencies) {
                                              const std::optional<PerUnit> energy = energyPerKm(*spent, profile, currency);
                                              const std::optional<CostPerKm> cost = costPerKm(*spent, odometerKm, profile, *list, currency);
                                              // An entry is added for each currency even when
                                              // neither figure can be worked out, so PerCurrency
                                              // found with empty fields means "asked for, but no
                                              // figure", while a null from of() means "not asked
                                              // for".
                                              f.currencies.push_back({.currency = currency,
                                                                      .energyPerKm = energy ? std::optional<double>(energy->value) : std::nullopt,
                                                                      .servicePerKm = cost ? cost->service : std::nullopt});
                                          }
                                          return f;
                                      });
}

// Caches the documents in checkpoint order. The order needs nothing but the list, so the car and
// the document version are enough as a key.
const std::vector<CarDocument>* OwnerFeatures::checkpointPapers(const QString& vehicleId) {
    const CheckpointOf of{.vehicleId = vehicleId, .documents = documents().version(vehicleId)};
    return aside<CheckpointOf, std::vector<CarDocument>>(checkpoint_, of, documents().live(vehicleId).size(),
                                                         [papers = documents().snapshot(vehicleId)] { return checkpointOrder(*papers); });
}

// Worked out in place whatever the length of the lists, with a memo of its own for the last car
// and inputs. The record version is compared because the cost per kilometre reads the records too.
// The reference holds until a call with other inputs replaces the memo.
const OwnerFeatures::TankFigures& OwnerFeatures::tankFigures(const QString& vehicleId, std::optional<qint64> odometerKm,
                                                            const CarProfile& profile) {
    const quint64 expenseVersion = expenses().version(vehicleId);
    const quint64 recordVersion = records().version(vehicleId);
    if (tankMemo_ && tankMemo_->vehicleId == vehicleId && tankMemo_->expenses == expenseVersion &&
        tankMemo_->records == recordVersion && tankMemo_->odometerKm == odometerKm && tankMemo_->profile == profile)
        return tankMemo_->figures;
    const std::vector<Expense>& spent = expenses().live(vehicleId);
    TankFigures f;
    // The tanks come first: the comparison and the usual consumption are both taken from this
    // result and not from the expenses.
    f.tanks = tanks(spent);
    f.comparison = compareTanks(f.tanks);
    f.usual = usualPer100(f.tanks);
    f.range = rangeLeft(spent, odometerKm, profile.tankLiters);
    f.missedKm = missedFillKm(spent, odometerKm, profile.tankLiters);
    f.flags = fuelFlags(spent, profile.tankLiters);
    f.stations = stationStats(spent);
    f.cost = costPerKm(spent, odometerKm, profile, records().live(vehicleId));
    f.gasFills = std::any_of(spent.begin(), spent.end(), [](const Expense& e) { return e.isGas(); });
    tankMemo_ = TankFiguresMemo{vehicleId, expenseVersion, recordVersion, odometerKm, profile, std::move(f)};
    return tankMemo_->figures;
}

// Gathers the known mileages of a car as points of day and kilometres: from records, from expenses
// and from the car's own entry. They come in that order and not by date, so a reader must not take
// them for a timeline. paceFor builds on them.
std::vector<MerPoint> OwnerFeatures::odometerPoints(const QString& vehicleId) {
    std::optional<qint64> carKm;
    std::optional<rt::Instant> carAt;
    for (const Vehicle& v : host_.garage()) {
        if (v.id != vehicleId) continue;
        carKm = v.odometerKm;
        carAt = v.odometerUpdatedAt;
        break;
    }
    std::shared_ptr<const std::vector<Expense>> spent = expenses().snapshot(vehicleId);
    std::shared_ptr<const std::vector<ServiceRecord>> done = records().snapshot(vehicleId);
    // The lists are compared by address and not entry by entry. That works because a list once
    // handed out never changes, so the same pointer means the same content. The memo holds the
    // pointers itself, which keeps the old lists alive and their addresses from being used again
    // for new ones.
    const auto kept = odometerPoints_.constFind(vehicleId);
    if (kept != odometerPoints_.constEnd() && kept->expenses == spent && kept->records == done && kept->carKm == carKm && kept->carAt == carAt)
        return kept->points;
    std::vector<MerPoint> points;
    // An entry counts only with both a readable day and a mileage. Two entries of one day give two
    // points at the same midnight.
    for (const ServiceRecord& r : *done)
        if (const auto day = pointDay(r.performedOn); day && r.odometerKm) points.push_back({*day, *r.odometerKm});
    for (const Expense& e : *spent)
        if (const auto day = pointDay(e.spentOn); day && e.odometerKm) points.push_back({*day, *e.odometerKm});
    // The car's own reading is cut to local midnight like the others, so that all points are on
    // the same scale: a reading of 17:40 counts for the start of that day.
    if (carKm && carAt) points.push_back({rt::localStartOfDay(rt::localDate(*carAt)), *carKm});
    // The points are copied into the memo, because the same vector is returned on the next line;
    // the two snapshots are no longer needed here and are moved.
    odometerPoints_.insert(vehicleId, OdometerPointsMemo{std::move(spent), std::move(done), carKm, carAt, points});
    return points;
}

// Gives nothing until both stores are read, because half a log could yield a mark that is too old.
// That early answer isn't kept, so the next call tries again. Once both are read the result is
// cached per car, even when the log yields no mark.
std::optional<OdometerMark> OwnerFeatures::loggedOdometer(const QString& vehicleId) {
    if (!records().loaded(vehicleId) || !expenses().loaded(vehicleId)) return std::nullopt;
    const quint64 expenseVersion = expenses().version(vehicleId);
    const quint64 recordVersion = records().version(vehicleId);
    const auto kept = loggedOdometer_.constFind(vehicleId);
    if (kept != loggedOdometer_.constEnd() && kept->expenses == expenseVersion && kept->records == recordVersion) return kept->mark;
    const std::optional<OdometerMark> mark = mer::loggedOdometer(records().live(vehicleId), expenses().live(vehicleId));
    loggedOdometer_.insert(vehicleId, LoggedOdometerMemo{expenseVersion, recordVersion, mark});
    return mark;
}

// Brings together three sources of the mileage: the car's entry in the garage, the mark from the
// log and the last reading taken from the car. The choice between them is left to
// mer::carOdometer. A car that isn't in the garage gives nothing, even if a log or a reading for
// it exists.
std::optional<CarOdometer> OwnerFeatures::carOdometer(const QString& vehicleId) {
    std::optional<OdometerMark> record;
    bool known = false;
    for (const Vehicle& v : host_.garage()) {
        if (v.id != vehicleId) continue;
        known = true;
        if (v.odometerKm) record = OdometerMark{*v.odometerKm, v.odometerUpdatedAt};
        break;
    }
    if (!known) return std::nullopt;
    std::optional<double> readKm;
    bool readSimulated = false;
    std::optional<rt::Instant> readAt;
    if (const std::optional<CarEvent> reading = host_.lastReading(vehicleId)) {
        if (const std::optional<Num> km = reading->reading(QStringLiteral("odometerKm"))) readKm = km->toDouble();
        readSimulated = reading->simulated;
        // The time of measuring says more about the mileage than the time of arrival, which stands
        // in only when the first is missing.
        readAt = reading->measuredAt ? reading->measuredAt : reading->receivedAt;
    }
    return mer::carOdometer(record, loggedOdometer(vehicleId), readKm, readSimulated, readAt);
}

// A simulated mileage is withheld, so callers get either a figure that is not marked as simulated
// or nothing. Use carOdometer where the simulated one should be shown as such.
std::optional<qint64> OwnerFeatures::odometerKm(const QString& vehicleId) {
    const std::optional<CarOdometer> odometer = carOdometer(vehicleId);
    if (!odometer || odometer->simulated) return std::nullopt;
    return odometer->km;
}

std::optional<DrivingPace> OwnerFeatures::paceFor(const QString& vehicleId) {
    return drivingPace(odometerPoints(vehicleId));
}

// The car is fixed before the first wait, so switching to another one meanwhile doesn't send this
// mileage to the wrong car. Reminders come from the service, so the saved car is uploaded before
// they are fetched again. Without a current car nothing happens.
rt::Task<void> OwnerFeatures::updateOdometer(qint64 km) {
    const std::optional<Vehicle> current = host_.currentVehicle();
    if (!current) co_return;
    co_await rt::ownedBy(live_.token());
    const Vehicle saved = co_await host_.saveVehicle(current->copyWith(km));
    co_await host_.ensureUploaded(saved.id);
    co_await refreshReminders(saved.id);
}

// Clears what is kept locally under this car's id, one store after another. A new store or cache
// that is filed by vehicle belongs in this list as well.
rt::Task<void> OwnerFeatures::dropVehicle(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    co_await host_.scans().drop(vehicleId);
    co_await host_.assistant().drop(vehicleId);
    co_await host_.figures().drop(vehicleId);
    co_await host_.outlook().drop(vehicleId);
    co_await host_.stores().book.drop(vehicleId);
    co_await records().drop(vehicleId);
    co_await expenses().drop(vehicleId);
    co_await documents().drop(vehicleId);
    for (const char16_t* kind : kOwnerViewKinds) {
        // Memory and the key-value store are both cleared: with just the first gone, cached would
        // read the view back from the second.
        const QString key = viewKey(QString::fromUtf16(kind), vehicleId);
        views_.remove(key);
        fetched_.remove(key);
        co_await host_.kv().remove(key);
    }
}

// --- server views ----------------------------------------------------------------------

std::optional<rt::Json> OwnerFeatures::cached(const QString& kind, const QString& vehicleId) {
    // Looks in memory first and reads the key-value store only on a miss, keeping what it finds
    // for the next call. A stored value that isn't a JSON object counts as no view.
    const QString key = viewKey(kind, vehicleId);
    std::optional<rt::Json> view;
    if (const auto it = views_.constFind(key); it != views_.constEnd()) {
        view = it.value();
    } else {
        view = host_.kv().getJson(key);
        if (!view || !view->is_object()) return std::nullopt;
        views_.insert(key, *view);
    }
    // Words the service gave in another language are not shown in this one
    // (a copy kept before views noted their language counts as this one's).
    if (const auto language = jText(*view, "_language"); language && *language != host_.api().language()) return std::nullopt;
    return view;
}

// Notes the language in the view and the time beside it. The copy in memory has its time in
// fetched_, while the stored copy carries "_fetchedAt" inside, because fetched_ is empty after a
// restart. Memory is set before the wait for the store, so readers see the new view at once.
rt::Task<void> OwnerFeatures::store(QString kind, QString vehicleId, rt::Json object, QString language) {
    const QString key = viewKey(kind, vehicleId);
    object["_language"] = rt::toUtf8(language);
    const rt::Instant now = host_.clock().now();
    views_.insert(key, object);
    fetched_.insert(key, now);
    rt::Json stamped = std::move(object);
    stamped["_fetchedAt"] = rt::toUtf8(rt::isoUtcFull(now));
    co_await host_.kv().setJson(key, stamped);
}

// A view fetched in this run has its time in fetched_; one left from an earlier run has it in the
// stored object. The second way goes through cached, so a view in another language has no time
// there either.
std::optional<rt::Instant> OwnerFeatures::fetchedAt(const QString& kind, const QString& vehicleId) {
    const QString key = viewKey(kind, vehicleId);
    if (const auto it = fetched_.constFind(key); it != fetched_.constEnd()) return it.value();
    const std::optional<rt::Json> view = cached(kind, vehicleId);
    if (!view) return std::nullopt;
    return jTime(*view, "_fetchedAt");
}

// Fetches one view, keeps it and tells the listeners. If the request throws, store isn't reached
// and the earlier view stays. The returned answer is the plain one: the language and time marks
// are put on the copy handed to store.
rt::Task<rt::Json> OwnerFeatures::refreshView(QString kind, QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    rt::Json answer = rt::Json::object();
    // The language asked in is the one the answer's words are in.
    const QString language = host_.api().language();
    const PassportApi api(host_.api());
    // The request writes through a pointer to the local answer. This holds because the task is
    // awaited before the coroutine goes on and its frame can end; the other methods that pass an
    // output pointer rely on the same order.
    auto run = host_.authed([api, kind, vehicleId, out = &answer] {
        if (kind == u"reminders") return into(api.remindersRaw(vehicleId), out);
        if (kind == u"battery") return into(api.batteryRaw(vehicleId), out);
        return into(api.healthRaw(vehicleId), out);
    });
    co_await std::move(run);
    co_await store(kind, vehicleId, answer, language);
    host_.notifyListeners();
    co_return answer;
}

// The stored reminders are matched to the mileage known now, so they follow the odometer between
// two fetches. refreshReminders returns the service's answer without this step.
std::optional<RemindersInfo> OwnerFeatures::reminders(const QString& vehicleId) {
    std::optional<RemindersInfo> info = cachedAs<RemindersInfo>(u"reminders"_s, vehicleId);
    if (!info) return info;
    return remindersAt(std::move(*info), carOdometer(vehicleId));
}

// The notices are planned after the view is stored, so that the plan can draw on the new
// reminders. An error of either step reaches the caller.
rt::Task<RemindersInfo> OwnerFeatures::refreshReminders(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    const rt::Json answer = co_await refreshView(u"reminders"_s, vehicleId);
    co_await replanNotices();
    co_return RemindersInfo::fromJson(answer);
}

// Fetches the views one after another. One that fails doesn't hold back the rest, and if its old
// copy is in another language cached goes on withholding it.
rt::Task<void> OwnerFeatures::refreshWordedViews(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    for (const char16_t* kind : kOwnerViewKinds) {
        try {
            co_await refreshView(QString::fromUtf16(kind), vehicleId);
        } catch (...) {
        }
    }
}

// Gives a repeated write the id of the first try. Say a custom reminder is sent and the connection
// drops before the answer: pressing save again finds the slot and sends the same id, so the
// service gets the same entry twice and not two entries. The slot is freed by the caller after
// success.
QString OwnerFeatures::writeId(const QString& slot, const QString& prefix) {
    if (const auto it = unanswered_.constFind(slot); it != unanswered_.constEnd()) return it.value();
    const QString id = prefix + newUuid();
    unanswered_.insert(slot, id);
    return id;
}

// Both ways of closing use the same call and differ in the status alone. The list is fetched again
// afterwards, so the local view shows the change as the service sees it.
rt::Task<void> OwnerFeatures::closeReminder(QString vehicleId, QString reminderId, bool done) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    body["status"] = done ? "done" : "dismissed";
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, reminderId, body] { return api.putReminder(vehicleId, reminderId, body); });
    co_await std::move(run);
    co_await refreshReminders(vehicleId);
}

rt::Task<void> OwnerFeatures::saveCustomReminder(QString vehicleId, std::optional<qint64> dueKm,
                                                 std::optional<QString> dueOn, QString title) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    body["title"] = rt::toUtf8(title);
    if (dueKm) body["dueKm"] = *dueKm;
    if (dueOn) body["dueOn"] = rt::toUtf8(*dueOn);
    // The whole body is part of the slot, so the same content gets the same id again, while a
    // changed title or due value counts as another reminder and gets a new one.
    const QString slot = u"reminder:"_s + vehicleId + u':' + rt::toQString(rt::dumpJson(body));
    const QString id = writeId(slot, u"custom-"_s);
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, id, body] { return api.putReminder(vehicleId, id, body); });
    co_await std::move(run);
    co_await refreshReminders(vehicleId);
    // Only a write the user saw succeed makes the next one new.
    unanswered_.remove(slot);
}

std::optional<BatteryInfo> OwnerFeatures::battery(const QString& vehicleId) {
    return cachedAs<BatteryInfo>(u"battery"_s, vehicleId);
}

rt::Task<BatteryInfo> OwnerFeatures::refreshBattery(QString vehicleId) {
    return refreshAs<BatteryInfo>(u"battery"_s, std::move(vehicleId));
}

// Values that were not entered are left out of the body and not sent as null. The time of
// measuring is part of the body and so of the slot: a retry has to bring the same time to get the
// same id.
rt::Task<void> OwnerFeatures::addBatteryReading(QString vehicleId, rt::Instant at, BatteryReadingInput values) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    body["measuredAt"] = rt::toUtf8(rt::isoUtc(at));
    if (values.socPercent) body["socPercent"] = *values.socPercent;
    if (values.sohPercent) body["sohPercent"] = *values.sohPercent;
    if (values.sohMethod) body["sohMethod"] = rt::toUtf8(*values.sohMethod);
    if (values.energyAddedKwh) body["energyAddedKwh"] = *values.energyAddedKwh;
    if (values.odometerKm) body["odometerKm"] = *values.odometerKm;
    if (values.rangeKm) body["rangeKm"] = *values.rangeKm;
    body["origin"] = "manual";
    const QString slot = u"battery:"_s + vehicleId + u':' + rt::toQString(rt::dumpJson(body));
    const QString id = writeId(slot, QString());
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, id, body] { return api.putBatteryReading(vehicleId, id, body); });
    co_await std::move(run);
    co_await refreshBattery(vehicleId);
    // Reached only when both the write and the refresh went through. If the refresh fails the slot
    // stays, and a repeated save writes to the same id.
    unanswered_.remove(slot);
}

std::optional<VehicleHealth> OwnerFeatures::health(const QString& vehicleId) {
    return cachedAs<VehicleHealth>(u"health"_s, vehicleId);
}

rt::Task<VehicleHealth> OwnerFeatures::refreshHealth(QString vehicleId) {
    return refreshAs<VehicleHealth>(u"health"_s, std::move(vehicleId));
}

// The links are asked for each time and not kept as a view, so without a connection the caller
// gets the error and no older list.
rt::Task<std::vector<ShareLink>> OwnerFeatures::shares(QString vehicleId) {
    std::vector<ShareLink> out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, p = &out] { return into(api.shares(vehicleId), p); });
    co_await std::move(run);
    co_return out;
}

rt::Task<ShareLink> OwnerFeatures::createShare(QString vehicleId, qint64 days, ShareArgs args) {
    ShareLink out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, days, args, p = &out] { return into(api.createShare(vehicleId, days, args), p); });
    co_await std::move(run);
    co_return out;
}

rt::Task<void> OwnerFeatures::revokeShare(QString vehicleId, QString shareId) {
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, shareId] { return api.revokeShare(vehicleId, shareId); });
    co_await std::move(run);
}

rt::Task<QByteArray> OwnerFeatures::passportPdf(QString vehicleId, QString locale, bool personal, bool receipts,
                                                QStringList recordIds) {
    QByteArray out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, locale, personal, receipts, recordIds, p = &out] {
        return into(api.passportPdf(vehicleId, locale, personal, receipts, recordIds), p);
    });
    co_await std::move(run);
    co_return out;
}

rt::Task<QString> OwnerFeatures::attachmentUrl(QString vehicleId, QString attachmentId) {
    QString out;
    const PassportApi api(host_.api());
    auto run =
        host_.authed([api, vehicleId, attachmentId, p = &out] { return into(api.attachmentLink(vehicleId, attachmentId), p); });
    co_await std::move(run);
    co_return out;
}

// The file is filed under the car, so the car has to be on the service before the upload starts.
// An error in either step reaches the caller, and nothing is queued here for later.
rt::Task<Attachment> OwnerFeatures::uploadAttachment(QString vehicleId, QByteArray bytes, QString fileName, QString kind,
                                                     bool readByAssistant) {
    co_await rt::ownedBy(live_.token());
    co_await host_.ensureUploaded(vehicleId);
    Attachment out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, bytes, fileName, kind, readByAssistant, p = &out] {
        return into(api.uploadAttachment(vehicleId, bytes, fileName, kind, readByAssistant), p);
    });
    co_await std::move(run);
    co_return out;
}

rt::Task<std::vector<CarEvent>> OwnerFeatures::confirmCodes(QString vehicleId, QString attachmentId,
                                                            std::vector<CodeChoice> choices) {
    const rt::Json payload = confirmCodesPayload(choices);
    std::vector<CarEvent> events;
    // With no choice to confirm the method ends with an empty list, without a request and without
    // refreshing the events.
    if (!payload.is_array() || payload.empty()) co_return events;
    co_await rt::ownedBy(live_.token());
    const PassportApi api(host_.api());
    auto run = host_.authed(
        [api, vehicleId, attachmentId, payload, p = &events] { return into(api.confirmCodes(vehicleId, attachmentId, payload), p); });
    co_await std::move(run);
    // The confirmed codes become events of the car, so the host's own event list is brought up to
    // date before the caller goes on.
    co_await host_.refreshEventsQuietly();
    co_return events;
}

rt::Task<AssistantAnswer> OwnerFeatures::ask(QString vehicleId, QString question) {
    AssistantAnswer out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, vehicleId, question, p = &out] { return into(api.askAssistant(vehicleId, question), p); });
    co_await std::move(run);
    co_return out;
}

rt::Task<WebHandoff> OwnerFeatures::webHandoff() {
    WebHandoff out;
    const PassportApi api(host_.api());
    auto run = host_.authed([api, p = &out] { return into(api.webHandoff(), p); });
    co_await std::move(run);
    co_return out;
}

// --- the owner sync -------------------------------------------------------------------

namespace {

enum class OwnerStep { records, expenses, book, documents };
// The order in which onSync takes the stores of each car. A new step needs an entry here, a case
// in storeOf and one in onSync.
constexpr OwnerStep kOwnerSteps[] = {OwnerStep::records, OwnerStep::expenses, OwnerStep::book, OwnerStep::documents};

// Names the part that must be read before a step may run. Documents leave the switch by break, so
// the last line also gives the function a result on every path.
CarLogPart storeOf(OwnerStep step) {
    switch (step) {
    case OwnerStep::records: return CarLogPart::records;
    case OwnerStep::expenses: return CarLogPart::expenses;
    case OwnerStep::book: return CarLogPart::book;
    case OwnerStep::documents: break;
    }
    return CarLogPart::documents;
}

}  // namespace

// Syncs the garage car by car and, within a car, store by store. A failure is noted and the walk
// goes on, so one car's trouble doesn't keep the others from being sent; the first error is thrown
// at the very end. The exception is a garage whose size changed during a wait, which stops the
// walk at once.
rt::Task<void> OwnerFeatures::onSync() {
    co_await rt::ownedBy(live_.token());
    const std::optional<Vehicle> current = host_.currentVehicle();
    // The walk goes over a copy; the live garage is compared after each wait.
    const std::vector<Vehicle> garage = host_.garage();
    std::exception_ptr first;
    const auto note = [&first](std::exception_ptr e) {
        if (!first) first = std::move(e);
    };
    for (const Vehicle& v : garage) {
        // The current car is synced in full each time. Another car is synced only when something
        // of it waits to be sent, which spares a request per store for cars that are not on show.
        const bool isCurrent = current && current->id == v.id;
        for (const OwnerStep step : kOwnerSteps) {
            // Notes whether this step gave other code a turn. Without a wait the garage can't have
            // changed through another task of this thread, so the check below is skipped.
            bool waited = false;
            try {
                // A store not read yet is read off the window's thread first.
                if (!host_.stores().loaded(storeOf(step), v.id)) {
                    waited = true;
                    co_await host_.stores().whenLoaded(storeOf(step), v.id);
                }
                switch (step) {
                case OwnerStep::records:
                    // This step has no handler for a 404, unlike the three below, so such an
                    // answer is noted as an error here. The count is taken after the store is
                    // loaded, when entries queued in an earlier run are known.
                    if (isCurrent || records().pendingCount(v.id) > 0) {
                        waited = true;
                        auto t = records().sync(host_.api(), v.id);
                        co_await std::move(t);
                    }
                    break;
                case OwnerStep::expenses:
                    if (isCurrent || expenses().pendingCount(v.id) > 0) {
                        waited = true;
                        try {
                            auto t = expenses().sync(host_.api(), v.id);
                            co_await std::move(t);
                        } catch (const ApiException& e) {
                            if (!ownerNotFound(e)) throw;
                        }
                    }
                    break;
                case OwnerStep::book:
                    if (isCurrent || host_.stores().book.pendingCount(v.id) > 0) {
                        waited = true;
                        try {
                            co_await host_.stores().book.sync(host_.api(), v.id);
                        } catch (const ApiException& e) {
                            if (!ownerNotFound(e)) throw;
                        }
                    }
                    break;
                case OwnerStep::documents:
                    // Photos wait in a queue of their own, so a car can have nothing pending among
                    // its documents and still need this step.
                    if (isCurrent || documents().pendingCount(v.id) > 0 || !documents().queuedPhotos(v.id).isEmpty()) {
                        waited = true;
                        try {
                            co_await documents().sync(host_.api(), v.id);
                            // Photos go after their documents, so that the service knows the
                            // document a photo belongs to. If the document sync throws, the photos
                            // are left for the next round.
                            co_await photos().sendDocumentPhotos(v.id);
                        } catch (const ApiException& e) {
                            if (!ownerNotFound(e)) throw;  // a 404 ends this step for the vehicle
                        }
                    }
                    break;
                }
            } catch (...) {
                note(std::current_exception());
            }
            // The copied list no longer fits the garage, so going on could sync a car that has
            // been dropped. What is thrown is the first error noted: a failure from an earlier
            // step goes out in place of GarageChanged.
            if (waited && host_.garage().size() != garage.size()) {
                note(std::make_exception_ptr(GarageChanged()));
                std::rethrow_exception(first);
            }
        }
    }
    // Comes after the walk, so that the service has the new records before it is asked for
    // reminders. Each of the two steps has its own handler: failing reminders don't stop the
    // photos from being kept.
    if (current) {
        try {
            co_await refreshReminders(current->id);
        } catch (...) {
            note(std::current_exception());
        }
        try {
            co_await photos().keepPaperPhotos(current->id);
        } catch (...) {
            note(std::current_exception());
        }
    }
    try {
        // refreshReminders plans the notices too, but it doesn't run without a current car and
        // doesn't get that far when its request fails. This call makes sure that documents synced
        // above reach the plan in those cases as well.
        co_await replanNotices();
    } catch (...) {
        note(std::current_exception());
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace mer
