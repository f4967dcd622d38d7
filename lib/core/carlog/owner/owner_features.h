#pragma once
// The owner side of the application controller: writes the owner's service
// records, expenses and documents (the stores are the car log's, see
// carlog_stores.h) and pushes every change it writes to them; derives a vehicle's odometer points; forgets a vehicle's local data;
// caches the owner's server views (reminders, battery, health); plans the
// phone notices; and runs the owner part of every sync cycle.
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/document_photos.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/car_odometer.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/notice_plan.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/core/carlog/owner/owner_host.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/notices/mer_point.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/passport.h"
#include "lib/core/service/calls/passport_api.h"
#include "runtime/error.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mer {

// The fuel fills among a car's expenses, as the scan insights read them.
std::vector<FuelFill> fuelFillsOf(const std::vector<Expense>& expenses);

namespace owner_detail {
// Awaits a request and keeps its answer where the caller waits for it.
template <typename T>
rt::Task<void> into(rt::Task<T> request, T* out) {
    *out = co_await std::move(request);
}
}  // namespace owner_detail

// The garage gained or lost vehicles while the owner sync walked it.
// Domain "owner", code "garage_changed".
class GarageChanged : public rt::Error {
public:
    GarageChanged()
        : rt::Error(QStringLiteral("owner"), QStringLiteral("garage_changed"), "the garage changed during the owner sync") {}
};

class OwnerFeatures {
public:
    static constexpr int kMaxShownStages = 300;
    static constexpr const char* kShownKey = "notices.estimatesShown";
    static constexpr const char* kWaitingKey = "notices.estimatesWaiting";
    static constexpr const char* kPhoneRemindersKey = "prefs.phoneReminders";

    // The host must outlive this object.
    explicit OwnerFeatures(OwnerHost& host);
    ~OwnerFeatures();
    OwnerFeatures(const OwnerFeatures&) = delete;
    OwnerFeatures& operator=(const OwnerFeatures&) = delete;

    RecordRepo& records();
    ExpenseRepo& expenses();
    DocumentRepo& documents();
    DocumentPhotos& photos();

    // The notices the scheduler last accepted.
    const std::vector<PlannedNotice>& planned() const { return planned_; }
    bool channelAnnounced() const { return channelAnnounced_; }

    // --- saving and deleting, each pushed at once ---------------------------
    rt::Task<RecordSaveOutcome> saveRecord(ServiceRecord record);
    rt::Task<void> deleteRecord(QString vehicleId, QString recordId);
    rt::Task<RecordSaveOutcome> resolveDuplicate(QString vehicleId, QString recordId, bool keep);
    rt::Task<void> saveExpense(Expense expense);
    rt::Task<void> saveExpenses(QString vehicleId, std::vector<Expense> list);
    rt::Task<void> deleteExpense(QString vehicleId, QString expenseId);
    rt::Task<void> deleteExpenses(QString vehicleId, QStringList ids);
    rt::Task<void> syncExpenses(QString vehicleId);
    rt::Task<void> saveDocument(CarDocument document);
    rt::Task<void> deleteDocument(QString vehicleId, QString documentId);

    std::vector<ServiceRecord> currentRecords();
    std::vector<Expense> currentExpenses();
    std::vector<CarDocument> currentDocuments();
    std::optional<ServiceRecord> lastService();

    // The figures the owner's home shows of a car, worked out again only when
    // the expenses, the records, the car's odometer, its tank size or the
    // month of `now` changed (and the documents, once read).
    using HomeFigures = OwnerHomeFigures;
    const HomeFigures& homeFigures(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                                   rt::Instant now);
    // Whether homeFigures() answers at once for these arguments. When its
    // figures are not worked out yet, they are worked out on a worker thread
    // (started by this call if need be; a car's long log takes longer than a
    // frame) and listeners are told when they are in. Meanwhile homeFigures()
    // answers the car's last figures, and this answers false when there are
    // none yet (the screen shows it is loading). The car's expenses and
    // records must be read (OfflineCollection::loaded).
    static constexpr std::size_t kFiguresAside = 2000;  // entries from which they are worked out aside
    bool homeFiguresReady(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                          rt::Instant now);

    // What the expenses page shows above the list of a car's expenses, worked
    // out again only when they changed.
    using ExpenseFigures = OwnerExpenseFigures;
    // The figures, at once (worked out in place when they are not in).
    const ExpenseFigures& expenseFigures(const QString& vehicleId);
    // Whether expenseFigures() answers at once without going through the
    // whole list: a long list is worked out on a worker thread (started by
    // this call if need be) and listeners are told when it is in. Meanwhile
    // expenseFigures() answers the car's last figures, and this answers false
    // when there are none yet (the page shows it is loading). The car's
    // expenses must be read (OfflineCollection::loaded).
    bool expenseFiguresReady(const QString& vehicleId);

    // The same for the records page: the sums of a car's records per
    // currency (totalsByCurrency).
    using RecordFigures = OwnerRecordFigures;
    const RecordFigures& recordFigures(const QString& vehicleId);
    bool recordFiguresReady(const QString& vehicleId);

    // The figures of the season's advice, the finance report, the month's
    // summary, the work page and the papers shown at a checkpoint. Each is
    // kept for what it was worked out from; over kFiguresAside entries or more
    // it is worked out on a worker thread (started by the call if need be) and
    // listeners are told when it is in. Meanwhile each answers the car's last
    // ones, and none while there are none yet (the page shows it is loading).
    // The lists they read must be read (OfflineCollection::loaded).
    //
    // The newest record of each category the season's items name
    // (lastOfCategory); a category with none is missing.
    using SeasonFigures = OwnerSeasonFigures;
    const SeasonFigures* seasonFigures(const QString& vehicleId, const QString& season);
    // spendReport() over the car's records and expenses.
    const SpendReport* spendFigures(const QString& vehicleId, rt::LocalDate from, rt::LocalDate to, SpendGrouping grouping);
    // monthlySummary() over the car's records, expenses and documents, without
    // reminders (monthReminders() picks them).
    const MonthlySummary* monthFigures(const QString& vehicleId, qint64 year, qint64 month, rt::Instant now);
    // Per currency asked for: the energy and the servicing a km costs
    // (energyPerKm, costPerKm).
    using WorkFigures = OwnerWorkFigures;
    const WorkFigures* workFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile,
                                   const QStringList& currencies);
    // The car's papers in the order they are shown at a checkpoint
    // (checkpointOrder).
    const std::vector<CarDocument>* checkpointPapers(const QString& vehicleId);

    // The tank log of a car, worked out again only when its expenses, its
    // records, its odometer or its profile changed.
    using TankFigures = OwnerTankFigures;
    const TankFigures& tankFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile);

    // Records and expenses with a day and a reading, then the garage's own
    // reading; in that order, unsorted.
    std::vector<MerPoint> odometerPoints(const QString& vehicleId);
    // The highest odometer of the car's log (loggedOdometer) once its records
    // and expenses are read (none before), worked out again only when they
    // changed.
    std::optional<OdometerMark> loggedOdometer(const QString& vehicleId);
    // The car's one odometer (carOdometer) of its record, its log and the
    // newest reading of its feed; none when none is known or the car is not
    // in the garage.
    std::optional<CarOdometer> carOdometer(const QString& vehicleId);
    // The km the car's figures count from: carOdometer's, unless only a
    // simulated reading is known.
    std::optional<qint64> odometerKm(const QString& vehicleId);
    std::optional<DrivingPace> paceFor(const QString& vehicleId);
    rt::Task<void> updateOdometer(qint64 km);
    // Forgets everything local about a vehicle that left the garage.
    rt::Task<void> dropVehicle(QString vehicleId);

    // --- server views --------------------------------------------------------
    // A view holds the words the service gave in the language it was asked
    // in: it is shown only while the program asks in that language (a copy
    // kept in another is none, as before its first fetch), and a language
    // switch fetches the current car's views anew (refreshWordedViews).
    // When the shown copy of a view was fetched; none without a view.
    std::optional<rt::Instant> fetchedAt(const QString& kind, const QString& vehicleId);
    // The service's reminders as they stand at the car's odometer
    // (remindersAt of carOdometer).
    std::optional<RemindersInfo> reminders(const QString& vehicleId);
    rt::Task<RemindersInfo> refreshReminders(QString vehicleId);
    // Fetches every view of the vehicle anew (after a language switch); a
    // failed fetch leaves that view as it was.
    rt::Task<void> refreshWordedViews(QString vehicleId);
    rt::Task<void> closeReminder(QString vehicleId, QString reminderId, bool done);
    rt::Task<void> saveCustomReminder(QString vehicleId, std::optional<qint64> dueKm, std::optional<QString> dueOn,
                                      QString title);
    std::optional<BatteryInfo> battery(const QString& vehicleId);
    rt::Task<BatteryInfo> refreshBattery(QString vehicleId);
    rt::Task<void> addBatteryReading(QString vehicleId, rt::Instant at, BatteryReadingInput values);
    std::optional<VehicleHealth> health(const QString& vehicleId);
    rt::Task<VehicleHealth> refreshHealth(QString vehicleId);
    rt::Task<std::vector<ShareLink>> shares(QString vehicleId);
    rt::Task<ShareLink> createShare(QString vehicleId, qint64 days, ShareArgs args);
    rt::Task<void> revokeShare(QString vehicleId, QString shareId);
    rt::Task<QByteArray> passportPdf(QString vehicleId, QString locale, bool personal, bool receipts,
                                     QStringList recordIds);
    rt::Task<QString> attachmentUrl(QString vehicleId, QString attachmentId);
    rt::Task<Attachment> uploadAttachment(QString vehicleId, QByteArray bytes, QString fileName, QString kind,
                                          bool readByAssistant);
    rt::Task<std::vector<CarEvent>> confirmCodes(QString vehicleId, QString attachmentId,
                                                 std::vector<CodeChoice> choices);
    rt::Task<AssistantAnswer> ask(QString vehicleId, QString question);
    rt::Task<WebHandoff> webHandoff();

    // --- phone notices -------------------------------------------------------
    rt::Task<void> replanNotices(bool clear = false);
    // False when the notice permission was refused.
    rt::Task<bool> setPhoneReminders(bool on);
    rt::Task<void> sendTestNotice(NoticeText text);
    // The number of inbox notices shown.
    rt::Task<int> deliverInbox();

    // --- the owner part of a sync cycle -------------------------------------
    rt::Task<void> onSync();

    static QString viewKey(const QString& kind, const QString& vehicleId) {
        return QStringLiteral("view.") + kind + QLatin1Char('.') + vehicleId;
    }
    static QString consumptionKey(const QString& vehicleId) {
        return QStringLiteral("insight.consumption.") + vehicleId;
    }

private:
    std::optional<rt::Json> cached(const QString& kind, const QString& vehicleId);
    // The stored view of a kind, read as its record.
    template <class T>
    std::optional<T> cachedAs(const QString& kind, const QString& vehicleId) {
        const std::optional<rt::Json> view = cached(kind, vehicleId);
        if (!view) return std::nullopt;
        return T::fromJson(*view);
    }
    // Fetches and stores a view, read as its record.
    template <class T>
    rt::Task<T> refreshAs(QString kind, QString vehicleId) {
        auto fetch = refreshView(std::move(kind), std::move(vehicleId));
        const rt::Json answer = co_await std::move(fetch);
        co_return T::fromJson(answer);
    }
    rt::Task<void> store(QString kind, QString vehicleId, rt::Json object, QString language);
    rt::Task<rt::Json> refreshView(QString kind, QString vehicleId);
    rt::Task<RecordSaveOutcome> pushRecords(QString vehicleId, QString recordId);
    rt::Task<void> pushExpenses(QString vehicleId);
    rt::Task<void> pushDocuments(QString vehicleId);
    // Uploads the vehicle while it exists only on the device, then pushes
    // one store of it through the sign-in (CarLogStores::push).
    rt::Task<void> push(CarLogStores::Which which, QString vehicleId);
    rt::Task<void> noticeConsumption(QString vehicleId);
    QString noticeChannel() const;
    // The id of a write whose answer was lost, so a retry of the same write
    // sends it again; a new id otherwise.
    QString writeId(const QString& slot, const QString& prefix);

    OwnerHost& host_;
    std::unique_ptr<DocumentPhotos> photos_;
    QHash<QString, rt::Json> views_;
    QHash<QString, rt::Instant> fetched_;   // fetch times of this run
    QHash<QString, QString> unanswered_;    // write slot -> id of a write whose answer was lost
    std::vector<PlannedNotice> planned_;
    struct TankFiguresMemo {
        QString vehicleId;
        quint64 expenses = 0, records = 0;
        std::optional<qint64> odometerKm;
        CarProfile profile;
        TankFigures figures;
    };
    std::optional<TankFiguresMemo> tankMemo_;
    struct LoggedOdometerMemo {
        quint64 expenses = 0, records = 0;
        std::optional<OdometerMark> mark;
    };
    QHash<QString, LoggedOdometerMemo> loggedOdometer_;  // by vehicle
    // The points are worked out again only when the log or the car's own
    // odometer changed: replanning the notices (on every language switch)
    // read them anew for each car, a calendar conversion for every entry.
    // The lists are held, so a new list is never taken for the one kept.
    struct OdometerPointsMemo {
        std::shared_ptr<const std::vector<Expense>> expenses;
        std::shared_ptr<const std::vector<ServiceRecord>> records;
        std::optional<qint64> carKm;
        std::optional<rt::Instant> carAt;
        std::vector<MerPoint> points;
    };
    QHash<QString, OdometerPointsMemo> odometerPoints_;  // by vehicle
    // Figures kept for what they were worked out from (`Of`, which names the
    // car as vehicleId), and what is being worked out on a worker.
    template <class Of, class Figures>
    struct Aside {
        struct Memo {
            Of of;
            Figures figures;
        };
        std::optional<Memo> memo;
        std::optional<Of> work;
    };
    template <class Of, class Figures>
    const Figures* aside(Aside<Of, Figures>& slot, const Of& of, std::size_t entries, std::function<Figures()> workOut);
    template <class Of, class Figures>
    rt::Task<void> workAside(Aside<Of, Figures>* slot, Of of, std::function<Figures()> workOut);
    // The figures at once: the kept ones when fresh, or the car's last ones
    // while fresh ones are on their way, else worked out in place.
    template <class Of, class Figures>
    const Figures& atOnce(Aside<Of, Figures>& slot, const Of& of, const std::function<Figures()>& workOut);
    struct ExpensesOf {
        QString vehicleId;
        quint64 expenses = 0;
        bool operator==(const ExpensesOf&) const = default;
    };
    Aside<ExpensesOf, ExpenseFigures> expense_;
    struct RecordsOf {
        QString vehicleId;
        quint64 records = 0;
        bool operator==(const RecordsOf&) const = default;
    };
    Aside<RecordsOf, RecordFigures> record_;
    struct SeasonOf {
        QString vehicleId;
        quint64 records = 0;
        QString season;
        bool operator==(const SeasonOf&) const = default;
    };
    Aside<SeasonOf, SeasonFigures> season_;
    struct SpendOf {
        QString vehicleId;
        quint64 records = 0, expenses = 0;
        rt::LocalDate from, to;
        SpendGrouping grouping = SpendGrouping::day;
        bool operator==(const SpendOf&) const = default;
    };
    Aside<SpendOf, SpendReport> spend_;
    struct MonthOf {
        QString vehicleId;
        quint64 records = 0, expenses = 0, documents = 0;
        qint64 year = 0, month = 0;
        rt::LocalDate today;
        bool operator==(const MonthOf&) const = default;
    };
    Aside<MonthOf, MonthlySummary> month_;
    struct WorkOf {
        QString vehicleId;
        quint64 expenses = 0, records = 0;
        std::optional<qint64> odometerKm;
        CarProfile profile;
        QStringList currencies;
        bool operator==(const WorkOf&) const = default;
    };
    Aside<WorkOf, WorkFigures> work_;
    struct CheckpointOf {
        QString vehicleId;
        quint64 documents = 0;
        bool operator==(const CheckpointOf&) const = default;
    };
    Aside<CheckpointOf, std::vector<CarDocument>> checkpoint_;
    // What the home's figures were worked out from.
    struct HomeFiguresOf {
        QString vehicleId;
        quint64 expenses = 0, records = 0;
        std::optional<quint64> documents;  // none while they are not read
        std::optional<qint64> odometerKm;
        std::optional<double> tankLiters;
        int month = 0;
        bool operator==(const HomeFiguresOf&) const = default;
    };
    struct HomeFiguresMemo {
        HomeFiguresOf of;
        HomeFigures figures;
    };
    HomeFiguresOf homeFiguresOf(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                                rt::Instant now);
    rt::Task<void> workHomeFigures(HomeFiguresOf of, std::optional<Num> tankLiters, rt::Instant now);
    std::optional<HomeFiguresMemo> homeMemo_;
    std::optional<HomeFiguresOf> homeWork_;  // being worked out on a worker
    bool channelAnnounced_ = false;
    rt::Liveness live_;
};

}  // namespace mer
