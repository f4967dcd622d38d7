#pragma once
// What the owner's screens do with the car log: save and delete service
// records, expenses and documents (each pushed at once), read them through
// read-only views, the figures drawn from them, the server views (reminders,
// battery, health), shares, the passport, attachments and the phone notices.
// A small handle over the owner features; the stores stay behind it.
#include "lib/controller/facades/entries_view.h"
#include "lib/core/carlog/owner/owner_features.h"

#include <functional>
#include <utility>

namespace mer {

using RecordsView = EntriesView<RecordRepo>;
using ExpensesView = EntriesView<ExpenseRepo>;
using DocumentsView = EntriesView<DocumentRepo>;

class OwnerLogOps {
public:
    // `owner` answers the owner features each time (they may be made anew).
    explicit OwnerLogOps(std::function<OwnerFeatures&()> owner) : owner_(std::move(owner)) {}

    RecordsView recordsView() { return RecordsView(owner_().records()); }
    ExpensesView expensesView() { return ExpensesView(owner_().expenses()); }
    DocumentsView documentsView() { return DocumentsView(owner_().documents()); }
    DocumentPhotos& photos() { return owner_().photos(); }
    const std::vector<PlannedNotice>& planned() { return owner_().planned(); }

    rt::Task<RecordSaveOutcome> saveRecord(ServiceRecord record) { return owner_().saveRecord(std::move(record)); }
    rt::Task<void> deleteRecord(QString vehicleId, QString recordId) {
        return owner_().deleteRecord(std::move(vehicleId), std::move(recordId));
    }
    rt::Task<RecordSaveOutcome> resolveDuplicate(QString vehicleId, QString recordId, bool keep) {
        return owner_().resolveDuplicate(std::move(vehicleId), std::move(recordId), keep);
    }
    rt::Task<void> saveExpense(Expense expense) { return owner_().saveExpense(std::move(expense)); }
    rt::Task<void> saveExpenses(QString vehicleId, std::vector<Expense> list) {
        return owner_().saveExpenses(std::move(vehicleId), std::move(list));
    }
    rt::Task<void> deleteExpense(QString vehicleId, QString expenseId) {
        return owner_().deleteExpense(std::move(vehicleId), std::move(expenseId));
    }
    rt::Task<void> deleteExpenses(QString vehicleId, QStringList ids) {
        return owner_().deleteExpenses(std::move(vehicleId), std::move(ids));
    }
    rt::Task<void> saveDocument(CarDocument document) { return owner_().saveDocument(std::move(document)); }
    rt::Task<void> deleteDocument(QString vehicleId, QString documentId) {
        return owner_().deleteDocument(std::move(vehicleId), std::move(documentId));
    }

    std::vector<ServiceRecord> currentRecords() { return owner_().currentRecords(); }
    std::vector<Expense> currentExpenses() { return owner_().currentExpenses(); }
    std::vector<CarDocument> currentDocuments() { return owner_().currentDocuments(); }
    std::optional<ServiceRecord> lastService() { return owner_().lastService(); }

    using HomeFigures = OwnerFeatures::HomeFigures;
    using TankFigures = OwnerFeatures::TankFigures;
    const HomeFigures& homeFigures(const QString& vehicleId, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters, rt::Instant now) {
        return owner_().homeFigures(vehicleId, odometerKm, tankLiters, now);
    }
    bool homeFiguresReady(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters,
                          rt::Instant now) {
        return owner_().homeFiguresReady(vehicleId, odometerKm, tankLiters, now);
    }
    using ExpenseFigures = OwnerFeatures::ExpenseFigures;
    const ExpenseFigures& expenseFigures(const QString& vehicleId) { return owner_().expenseFigures(vehicleId); }
    bool expenseFiguresReady(const QString& vehicleId) { return owner_().expenseFiguresReady(vehicleId); }
    using RecordFigures = OwnerFeatures::RecordFigures;
    const RecordFigures& recordFigures(const QString& vehicleId) { return owner_().recordFigures(vehicleId); }
    bool recordFiguresReady(const QString& vehicleId) { return owner_().recordFiguresReady(vehicleId); }
    // Figures worked out aside over a long log: none while there are none yet.
    using SeasonFigures = OwnerFeatures::SeasonFigures;
    const SeasonFigures* seasonFigures(const QString& vehicleId, const QString& season) {
        return owner_().seasonFigures(vehicleId, season);
    }
    const SpendReport* spendFigures(const QString& vehicleId, rt::LocalDate from, rt::LocalDate to, SpendGrouping grouping) {
        return owner_().spendFigures(vehicleId, from, to, grouping);
    }
    const MonthlySummary* monthFigures(const QString& vehicleId, qint64 year, qint64 month, rt::Instant now) {
        return owner_().monthFigures(vehicleId, year, month, now);
    }
    using WorkFigures = OwnerFeatures::WorkFigures;
    const WorkFigures* workFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile,
                                   const QStringList& currencies) {
        return owner_().workFigures(vehicleId, odometerKm, profile, currencies);
    }
    const std::vector<CarDocument>* checkpointPapers(const QString& vehicleId) { return owner_().checkpointPapers(vehicleId); }
    const TankFigures& tankFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile) {
        return owner_().tankFigures(vehicleId, odometerKm, profile);
    }
    std::vector<MerPoint> odometerPoints(const QString& vehicleId) { return owner_().odometerPoints(vehicleId); }
    // The car's one odometer: the highest known of its record, its log and
    // its newest reading. Every screen that shows the odometer reads it, and
    // every figure counted from the odometer now counts from odometerKm.
    std::optional<CarOdometer> carOdometer(const QString& vehicleId) { return owner_().carOdometer(vehicleId); }
    std::optional<qint64> odometerKm(const QString& vehicleId) { return owner_().odometerKm(vehicleId); }
    std::optional<DrivingPace> paceFor(const QString& vehicleId) { return owner_().paceFor(vehicleId); }
    rt::Task<void> updateOdometer(qint64 km) { return owner_().updateOdometer(km); }

    std::optional<rt::Instant> fetchedAt(const QString& kind, const QString& vehicleId) {
        return owner_().fetchedAt(kind, vehicleId);
    }
    std::optional<RemindersInfo> reminders(const QString& vehicleId) { return owner_().reminders(vehicleId); }
    rt::Task<RemindersInfo> refreshReminders(QString vehicleId) { return owner_().refreshReminders(std::move(vehicleId)); }
    rt::Task<void> closeReminder(QString vehicleId, QString reminderId, bool done) {
        return owner_().closeReminder(std::move(vehicleId), std::move(reminderId), done);
    }
    rt::Task<void> saveCustomReminder(QString vehicleId, std::optional<qint64> dueKm, std::optional<QString> dueOn,
                                      QString title) {
        return owner_().saveCustomReminder(std::move(vehicleId), dueKm, std::move(dueOn), std::move(title));
    }
    std::optional<BatteryInfo> battery(const QString& vehicleId) { return owner_().battery(vehicleId); }
    rt::Task<BatteryInfo> refreshBattery(QString vehicleId) { return owner_().refreshBattery(std::move(vehicleId)); }
    rt::Task<void> addBatteryReading(QString vehicleId, rt::Instant at, BatteryReadingInput values) {
        return owner_().addBatteryReading(std::move(vehicleId), at, std::move(values));
    }
    std::optional<VehicleHealth> health(const QString& vehicleId) { return owner_().health(vehicleId); }
    rt::Task<VehicleHealth> refreshHealth(QString vehicleId) { return owner_().refreshHealth(std::move(vehicleId)); }
    rt::Task<std::vector<ShareLink>> shares(QString vehicleId) { return owner_().shares(std::move(vehicleId)); }
    rt::Task<ShareLink> createShare(QString vehicleId, qint64 days, ShareArgs args) {
        return owner_().createShare(std::move(vehicleId), days, std::move(args));
    }
    rt::Task<void> revokeShare(QString vehicleId, QString shareId) {
        return owner_().revokeShare(std::move(vehicleId), std::move(shareId));
    }
    rt::Task<QByteArray> passportPdf(QString vehicleId, QString locale, bool personal, bool receipts,
                                     QStringList recordIds) {
        return owner_().passportPdf(std::move(vehicleId), std::move(locale), personal, receipts, std::move(recordIds));
    }
    rt::Task<QString> attachmentUrl(QString vehicleId, QString attachmentId) {
        return owner_().attachmentUrl(std::move(vehicleId), std::move(attachmentId));
    }
    rt::Task<Attachment> uploadAttachment(QString vehicleId, QByteArray bytes, QString fileName, QString kind,
                                          bool readByAssistant) {
        return owner_().uploadAttachment(std::move(vehicleId), std::move(bytes), std::move(fileName), std::move(kind),
                                    readByAssistant);
    }
    rt::Task<std::vector<CarEvent>> confirmCodes(QString vehicleId, QString attachmentId,
                                                 std::vector<CodeChoice> choices) {
        return owner_().confirmCodes(std::move(vehicleId), std::move(attachmentId), std::move(choices));
    }
    rt::Task<AssistantAnswer> ask(QString vehicleId, QString question) {
        return owner_().ask(std::move(vehicleId), std::move(question));
    }
    rt::Task<WebHandoff> webHandoff() { return owner_().webHandoff(); }

    rt::Task<void> replanNotices(bool clear = false) { return owner_().replanNotices(clear); }
    // False when the notice permission was refused.
    rt::Task<bool> setPhoneReminders(bool on) { return owner_().setPhoneReminders(on); }
    rt::Task<void> sendTestNotice(NoticeText text) { return owner_().sendTestNotice(std::move(text)); }

private:
    std::function<OwnerFeatures&()> owner_;
};

}  // namespace mer
