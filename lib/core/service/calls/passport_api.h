#pragma once
// The car passport at the service: service records page by page, the
// reminder, battery and health views, uploaded documents and the codes read
// from them, public share links and the passport PDF, the web hand-over link
// and the car assistant.
#include "lib/core/service/api_client.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/passport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct RecordsPage {
    std::vector<ServiceRecord> records;  // in the order of the reply
    qint64 cursor = 0;                   // the highest revision seen
};

// The optional parts of a new share link.
struct ShareArgs {
    bool includeReceipts = false;
    QString locale = QStringLiteral("en");
    QStringList recordIds;       // sent only when not empty
    std::optional<rt::Json> sale;  // an object the caller builds; sent only when given
    bool showPersonal = false;
};

// All signed. Everything but the upload and the PDF goes through
// ApiClient::call (12 seconds). Cheap to copy; the ApiClient must outlive the tasks.
class PassportApi {
public:
    explicit PassportApi(ApiClient& api) : api_(&api) {}

    rt::Task<RecordsPage> records(QString vehicleId, qint64 after) const;
    rt::Task<ServiceRecord> putRecord(ServiceRecord record, bool allowDuplicate = false) const;
    // A record the service no longer has ("not_found") counts as deleted.
    rt::Task<void> deleteRecord(QString vehicleId, QString recordId) const;
    // The reply objects, for RemindersInfo, BatteryInfo and VehicleHealth.
    rt::Task<rt::Json> remindersRaw(QString vehicleId) const;
    rt::Task<void> putReminder(QString vehicleId, QString id, rt::Json body) const;
    rt::Task<rt::Json> batteryRaw(QString vehicleId) const;
    rt::Task<void> putBatteryReading(QString vehicleId, QString id, rt::Json body) const;
    rt::Task<rt::Json> healthRaw(QString vehicleId) const;
    // The reply's "url", or the empty text.
    rt::Task<QString> attachmentLink(QString vehicleId, QString attachmentId) const;
    // Multipart upload (90 seconds); `ai` asks the service to read the document.
    rt::Task<Attachment> uploadAttachment(QString vehicleId, QByteArray data, QString filename, QString kind,
                                          bool ai = false) const;
    // `codes` is the list made by confirmCodesPayload.
    rt::Task<std::vector<CarEvent>> confirmCodes(QString vehicleId, QString attachmentId, rt::Json codes) const;
    rt::Task<std::vector<ShareLink>> shares(QString vehicleId) const;
    rt::Task<ShareLink> createShare(QString vehicleId, qint64 days, ShareArgs args = {}) const;
    rt::Task<void> revokeShare(QString vehicleId, QString id) const;
    // Through ApiClient::bytes, 60 seconds.
    rt::Task<QByteArray> passportPdf(QString vehicleId, QString locale, bool personal, bool receipts,
                                     QStringList recordIds) const;
    rt::Task<WebHandoff> webHandoff() const;
    rt::Task<AssistantAnswer> askAssistant(QString vehicleId, QString question) const;

private:
    ApiClient* api_;
};

}  // namespace mer
