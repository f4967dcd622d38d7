/*
 * Forwards the owner's log operations to the OwnerFeatures object that the stored owner_ function
 * returns, asking for it anew at each call and keeping no reference to it. The read-only store
 * views are built once, in the constructor, from functions that reach the stores through that same
 * function. Checks, defaults and errors are therefore the business of the features, not of this
 * class. Whoever supplies the function must make sure it can answer whenever a call or a view
 * needs it.
 */
#include "lib/controller/facades/owner_log_ops.h"

#include "lib/controller/store_views.h"
#include "lib/core/carlog/owner/owner_features.h"

#include <utility>

namespace mer {

// Defined here and only declared in the header, so the view templates and the repositories are
// needed in this file alone. The accessors hand out references to these members, so they have to
// stay in place while the OwnerLogOps lives.
struct OwnerLogOps::Views {
    RecordsStoreView<RecordRepo> records;
    StoreView<ExpenseRepo, ExpensesView> expenses;
    DocumentsStoreView<DocumentRepo> documents;
};

// The parameter has been moved from by the time the body runs, so the body must read owner_;
// calling a moved-from std::function could throw std::bad_function_call.
OwnerLogOps::OwnerLogOps(std::function<OwnerFeatures&()> owner) : owner_(std::move(owner)) {
    // Each lambda below captures its own copy of this function and not `this`, so the views do not
    // depend on where the OwnerLogOps object lies.
    const std::function<OwnerFeatures&()> of = owner_;
    // The explicit reference return types matter: without them the lambdas would deduce a value
    // and return a copy of the store. The designated initialisers must follow the order of the
    // members in Views.
    views_ = std::make_unique<Views>(Views{
        .records = RecordsStoreView<RecordRepo>([of]() -> RecordRepo& { return of().records(); }),
        .expenses = StoreView<ExpenseRepo, ExpensesView>([of]() -> ExpenseRepo& { return of().expenses(); }),
        .documents = DocumentsStoreView<DocumentRepo>([of]() -> DocumentRepo& { return of().documents(); }),
    });
}

// Has to stand after the definition of Views: the unique_ptr deletes one, which does not compile
// while the type is only declared.
OwnerLogOps::~OwnerLogOps() = default;

// This reference and the next two point into views_ and end with this object. Fetching one does
// not call owner_.
const RecordsView& OwnerLogOps::recordsView() const { return views_->records; }
const ExpensesView& OwnerLogOps::expensesView() const { return views_->expenses; }
const DocumentsView& OwnerLogOps::documentsView() const { return views_->documents; }

// The reference comes straight from the features, and nothing here extends its life.
DocumentPhotos& OwnerLogOps::photos() {
    return owner_().photos();
}
const std::vector<PlannedNotice>& OwnerLogOps::planned() {
    return owner_().planned();
}
// None of the task calls is a coroutine itself: owner_() runs at the call, not when the task is
// awaited, and the features' own task is returned. Arguments come by value and are moved on, so no
// reference to a caller's local passes through.
rt::Task<RecordSaveOutcome> OwnerLogOps::saveRecord(ServiceRecord record) {
    return owner_().saveRecord(std::move(record));
}
rt::Task<void> OwnerLogOps::deleteRecord(QString vehicleId, QString recordId) {
    return owner_().deleteRecord(std::move(vehicleId), std::move(recordId));
}
rt::Task<RecordSaveOutcome> OwnerLogOps::resolveDuplicate(QString vehicleId, QString recordId, bool keep) {
    return owner_().resolveDuplicate(std::move(vehicleId), std::move(recordId), keep);
}
rt::Task<void> OwnerLogOps::saveExpense(Expense expense) {
    return owner_().saveExpense(std::move(expense));
}
// The list goes over in one call, not as a loop over saveExpense, so an empty list is also left to
// the features.
rt::Task<void> OwnerLogOps::saveExpenses(QString vehicleId, std::vector<Expense> list) {
    return owner_().saveExpenses(std::move(vehicleId), std::move(list));
}
rt::Task<void> OwnerLogOps::deleteExpense(QString vehicleId, QString expenseId) {
    return owner_().deleteExpense(std::move(vehicleId), std::move(expenseId));
}
rt::Task<void> OwnerLogOps::deleteExpenses(QString vehicleId, QStringList ids) {
    return owner_().deleteExpenses(std::move(vehicleId), std::move(ids));
}
rt::Task<void> OwnerLogOps::saveDocument(CarDocument document) {
    return owner_().saveDocument(std::move(document));
}
rt::Task<void> OwnerLogOps::deleteDocument(QString vehicleId, QString documentId) {
    return owner_().deleteDocument(std::move(vehicleId), std::move(documentId));
}
// The vector comes by value, so changing it leaves the list it was taken from alone.
std::vector<ServiceRecord> OwnerLogOps::currentRecords() {
    return owner_().currentRecords();
}
std::vector<Expense> OwnerLogOps::currentExpenses() {
    return owner_().currentExpenses();
}
std::vector<CarDocument> OwnerLogOps::currentDocuments() {
    return owner_().currentDocuments();
}
std::optional<ServiceRecord> OwnerLogOps::lastService() {
    return owner_().lastService();
}
// homeFiguresReady takes the same four arguments, and its answer speaks only for those. Ask both
// with the same values: a yes for 100000 km says nothing of 100050 km, so read the clock once and
// pass that `now` twice.
const OwnerLogOps::HomeFigures& OwnerLogOps::homeFigures(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters, rt::Instant now) {
    return owner_().homeFigures(vehicleId, odometerKm, tankLiters, now);
}
bool OwnerLogOps::homeFiguresReady(const QString& vehicleId, std::optional<qint64> odometerKm, std::optional<Num> tankLiters, rt::Instant now) {
    return owner_().homeFiguresReady(vehicleId, odometerKm, tankLiters, now);
}
const OwnerLogOps::ExpenseFigures& OwnerLogOps::expenseFigures(const QString& vehicleId) {
    return owner_().expenseFigures(vehicleId);
}
bool OwnerLogOps::expenseFiguresReady(const QString& vehicleId) {
    return owner_().expenseFiguresReady(vehicleId);
}
const OwnerLogOps::RecordFigures& OwnerLogOps::recordFigures(const QString& vehicleId) {
    return owner_().recordFigures(vehicleId);
}
bool OwnerLogOps::recordFiguresReady(const QString& vehicleId) {
    return owner_().recordFiguresReady(vehicleId);
}
// Returns a pointer where homeFigures returns a reference, so test it for null before reading; the
// same goes for the other figures returned by pointer below.
const OwnerLogOps::SeasonFigures* OwnerLogOps::seasonFigures(const QString& vehicleId, const QString& season) {
    return owner_().seasonFigures(vehicleId, season);
}
// Both dates have the same type, so swapping them compiles; they are passed on in this order.
const SpendReport* OwnerLogOps::spendFigures(const QString& vehicleId, rt::LocalDate from, rt::LocalDate to, SpendGrouping grouping) {
    return owner_().spendFigures(vehicleId, from, to, grouping);
}
const MonthlySummary* OwnerLogOps::monthFigures(const QString& vehicleId, qint64 year, qint64 month, rt::Instant now) {
    return owner_().monthFigures(vehicleId, year, month, now);
}
const OwnerLogOps::WorkFigures* OwnerLogOps::workFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile, const QStringList& currencies) {
    return owner_().workFigures(vehicleId, odometerKm, profile, currencies);
}
const std::vector<CarDocument>* OwnerLogOps::checkpointPapers(const QString& vehicleId) {
    return owner_().checkpointPapers(vehicleId);
}
const OwnerLogOps::TankFigures& OwnerLogOps::tankFigures(const QString& vehicleId, std::optional<qint64> odometerKm, const CarProfile& profile) {
    return owner_().tankFigures(vehicleId, odometerKm, profile);
}
std::vector<MerPoint> OwnerLogOps::odometerPoints(const QString& vehicleId) {
    return owner_().odometerPoints(vehicleId);
}
std::optional<CarOdometer> OwnerLogOps::carOdometer(const QString& vehicleId) {
    return owner_().carOdometer(vehicleId);
}
// No value is not the same as 0 km, so keep the two apart when showing or comparing the result.
std::optional<qint64> OwnerLogOps::odometerKm(const QString& vehicleId) {
    return owner_().odometerKm(vehicleId);
}
std::optional<DrivingPace> OwnerLogOps::paceFor(const QString& vehicleId) {
    return owner_().paceFor(vehicleId);
}
// Takes no vehicle id, unlike odometerKm, so the caller cannot pick the car here.
rt::Task<void> OwnerLogOps::updateOdometer(qint64 km) {
    return owner_().updateOdometer(km);
}
// The kind comes first here, while the other calls start with the vehicle id; both are strings, so
// a swap would compile.
std::optional<rt::Instant> OwnerLogOps::fetchedAt(const QString& kind, const QString& vehicleId) {
    return owner_().fetchedAt(kind, vehicleId);
}
// Answers at once and may be empty, while refreshReminders is a task that yields a full value.
// Battery and health come in the same pairs.
std::optional<RemindersInfo> OwnerLogOps::reminders(const QString& vehicleId) {
    return owner_().reminders(vehicleId);
}
rt::Task<RemindersInfo> OwnerLogOps::refreshReminders(QString vehicleId) {
    return owner_().refreshReminders(std::move(vehicleId));
}
rt::Task<void> OwnerLogOps::closeReminder(QString vehicleId, QString reminderId, bool done) {
    return owner_().closeReminder(std::move(vehicleId), std::move(reminderId), done);
}
// Either limit may be left out: with 120000 and no date, the features receive just that, with no
// date filled in.
rt::Task<void> OwnerLogOps::saveCustomReminder(QString vehicleId, std::optional<qint64> dueKm, std::optional<QString> dueOn, QString title) {
    return owner_().saveCustomReminder(std::move(vehicleId), dueKm, std::move(dueOn), std::move(title));
}
std::optional<BatteryInfo> OwnerLogOps::battery(const QString& vehicleId) {
    return owner_().battery(vehicleId);
}
rt::Task<BatteryInfo> OwnerLogOps::refreshBattery(QString vehicleId) {
    return owner_().refreshBattery(std::move(vehicleId));
}
rt::Task<void> OwnerLogOps::addBatteryReading(QString vehicleId, rt::Instant at, BatteryReadingInput values) {
    return owner_().addBatteryReading(std::move(vehicleId), at, std::move(values));
}
std::optional<VehicleHealth> OwnerLogOps::health(const QString& vehicleId) {
    return owner_().health(vehicleId);
}
rt::Task<VehicleHealth> OwnerLogOps::refreshHealth(QString vehicleId) {
    return owner_().refreshHealth(std::move(vehicleId));
}
rt::Task<std::vector<ShareLink>> OwnerLogOps::shares(QString vehicleId) {
    return owner_().shares(std::move(vehicleId));
}
rt::Task<ShareLink> OwnerLogOps::createShare(QString vehicleId, qint64 days, ShareArgs args) {
    return owner_().createShare(std::move(vehicleId), days, std::move(args));
}
rt::Task<void> OwnerLogOps::revokeShare(QString vehicleId, QString shareId) {
    return owner_().revokeShare(std::move(vehicleId), std::move(shareId));
}
// The two flags stand side by side and would compile swapped. An empty recordIds is passed on as
// empty, not widened to all records.
rt::Task<QByteArray> OwnerLogOps::passportPdf(QString vehicleId, QString locale, bool personal, bool receipts, QStringList recordIds) {
    return owner_().passportPdf(std::move(vehicleId), std::move(locale), personal, receipts, std::move(recordIds));
}
rt::Task<QString> OwnerLogOps::attachmentUrl(QString vehicleId, QString attachmentId) {
    return owner_().attachmentUrl(std::move(vehicleId), std::move(attachmentId));
}
rt::Task<Attachment> OwnerLogOps::uploadAttachment(QString vehicleId, QByteArray bytes, QString fileName, QString kind, bool readByAssistant) {
    return owner_().uploadAttachment(std::move(vehicleId), std::move(bytes), std::move(fileName), std::move(kind), readByAssistant);
}
rt::Task<std::vector<CarEvent>> OwnerLogOps::confirmCodes(QString vehicleId, QString attachmentId, std::vector<CodeChoice> choices) {
    return owner_().confirmCodes(std::move(vehicleId), std::move(attachmentId), std::move(choices));
}
rt::Task<AssistantAnswer> OwnerLogOps::ask(QString vehicleId, QString question) {
    return owner_().ask(std::move(vehicleId), std::move(question));
}
rt::Task<WebHandoff> OwnerLogOps::webHandoff() {
    return owner_().webHandoff();
}
rt::Task<void> OwnerLogOps::replanNotices(bool clear) {
    return owner_().replanNotices(clear);
}
// The bool in the result is the features' answer, not an echo of `on`, so read it before showing
// the switch as set.
rt::Task<bool> OwnerLogOps::setPhoneReminders(bool on) {
    return owner_().setPhoneReminders(on);
}
rt::Task<void> OwnerLogOps::sendTestNotice(NoticeText text) {
    return owner_().sendTestNotice(std::move(text));
}

}  // namespace mer
