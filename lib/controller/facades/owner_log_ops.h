#pragma once
// What the owner's screens do with the car log: save and delete service
// records, expenses and documents (each pushed at once), read them through
// read-only views, the figures drawn from them, the server views (reminders,
// battery, health), shares, the passport, attachments and the phone notices.
// A small handle over the owner features (owner_log_ops.cpp); the stores stay
// behind it. The figures' types are in lib/core/carlog/owner/owner_figures.h.
#include "lib/controller/facades/entries_view.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class DocumentPhotos;
class Num;
class OwnerFeatures;
enum class RecordSaveOutcome;
enum class SpendGrouping;
struct Attachment;
struct AssistantAnswer;
struct BatteryInfo;
struct BatteryReadingInput;
struct CarEvent;
struct CarOdometer;
struct CarProfile;
struct CodeChoice;
struct DrivingPace;
struct MerPoint;
struct MonthlySummary;
struct NoticeText;
struct OwnerExpenseFigures;
struct OwnerHomeFigures;
struct OwnerRecordFigures;
struct OwnerSeasonFigures;
struct OwnerTankFigures;
struct OwnerWorkFigures;
struct PlannedNotice;
struct RemindersInfo;
struct ShareArgs;
struct ShareLink;
struct SpendReport;
struct VehicleHealth;
struct WebHandoff;

class OwnerLogOps {
public:
    // `owner` answers the owner features each time (they may be made anew).
    explicit OwnerLogOps(std::function<OwnerFeatures&()> owner);
    ~OwnerLogOps();
    OwnerLogOps(const OwnerLogOps&) = delete;
    OwnerLogOps& operator=(const OwnerLogOps&) = delete;

    const RecordsView& recordsView() const;
    const ExpensesView& expensesView() const;
    const DocumentsView& documentsView() const;
    DocumentPhotos& photos();
    const std::vector<PlannedNotice>& planned();

    rt::Task<RecordSaveOutcome> saveRecord(ServiceRecord record);
    rt::Task<void> deleteRecord(QString vehicleId, QString recordId);
    rt::Task<RecordSaveOutcome> resolveDuplicate(QString vehicleId, QString recordId, bool keep);
    rt::Task<void> saveExpense(Expense expense);
    rt::Task<void> saveExpenses(QString vehicleId, std::vector<Expense> list);
    rt::Task<void> deleteExpense(QString vehicleId, QString expenseId);
    rt::Task<void> deleteExpenses(QString vehicleId, QStringList ids);
    rt::Task<void> saveDocument(CarDocument document);
    rt::Task<void> deleteDocument(QString vehicleId, QString documentId);

    std::vector<ServiceRecord> currentRecords();
    std::vector<Expense> currentExpenses();
    std::vector<CarDocument> currentDocuments();
    std::optional<ServiceRecord> lastService();

    using HomeFigures = OwnerHomeFigures;
    using TankFigures = OwnerTankFigures;
    const HomeFigures& homeFigures(const QString& vehicleId, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters, rt::Instant now);
    bool homeFiguresReady(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                          rt::Instant now);
    using ExpenseFigures = OwnerExpenseFigures;
    const ExpenseFigures& expenseFigures(const QString& vehicleId);
    bool expenseFiguresReady(const QString& vehicleId);
    using RecordFigures = OwnerRecordFigures;
    const RecordFigures& recordFigures(const QString& vehicleId);
    bool recordFiguresReady(const QString& vehicleId);
    // Figures worked out aside over a long log: none while there are none yet.
    using SeasonFigures = OwnerSeasonFigures;
    const SeasonFigures* seasonFigures(const QString& vehicleId, const QString& season);
    const SpendReport* spendFigures(const QString& vehicleId, rt::LocalDate from, rt::LocalDate to, SpendGrouping grouping);
    const MonthlySummary* monthFigures(const QString& vehicleId, qint64 year, qint64 month, rt::Instant now);
    using WorkFigures = OwnerWorkFigures;
    const WorkFigures* workFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile,
                                   const QStringList& currencies);
    const std::vector<CarDocument>* checkpointPapers(const QString& vehicleId);
    const TankFigures& tankFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile);
    std::vector<MerPoint> odometerPoints(const QString& vehicleId);
    // The car's one odometer: the highest known of its record, its log and
    // its newest reading. Every screen that shows the odometer reads it, and
    // every figure counted from the odometer now counts from odometerKm.
    std::optional<CarOdometer> carOdometer(const QString& vehicleId);
    std::optional<qint64> odometerKm(const QString& vehicleId);
    std::optional<DrivingPace> paceFor(const QString& vehicleId);
    rt::Task<void> updateOdometer(qint64 km);

    std::optional<rt::Instant> fetchedAt(const QString& kind, const QString& vehicleId);
    std::optional<RemindersInfo> reminders(const QString& vehicleId);
    rt::Task<RemindersInfo> refreshReminders(QString vehicleId);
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

    rt::Task<void> replanNotices(bool clear = false);
    // False when the notice permission was refused.
    rt::Task<bool> setPhoneReminders(bool on);
    rt::Task<void> sendTestNotice(NoticeText text);

private:
    struct Views;
    std::function<OwnerFeatures&()> owner_;
    std::unique_ptr<Views> views_;
};

}  // namespace mer
