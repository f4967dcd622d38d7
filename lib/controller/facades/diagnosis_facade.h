#pragma once
// Diagnosis: code explanations, scans and their insights, the fault outlook,
// repairs, the assistant's access and the service-centre directory.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/assistant/ai_records.h"
#include "lib/core/records/car_events.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer::obd {
class ReadingWatch;
class StreamObdLink;
enum class ObdStep;
struct ObdScan;
struct ReadingEnds;
}  // namespace mer::obd

namespace mer {

class CarScansRepo;
class DirectoryRepo;
class FaultOutlookRepo;
class NotifiedSet;
class ScanHistory;
struct BannerAd;
struct DiagGuide;
struct Expense;
struct FaultOutlook;
struct Origin;
struct RecallList;
struct SavedScan;
struct ScanInsight;
struct ScanVisit;
struct ServiceRecord;
struct VinFacts;
template <typename Scan>
struct WarrantyClaimOf;

// What a reading of the car's codes tells the screen that started it.
struct CodeEars {
    // The step the scan is at.
    std::function<void(obd::ObdStep step)> onStep;
    // The scan, one explanation asked for each of its codes, and the car's
    // insights when the scan was recorded.
    std::function<void(std::shared_ptr<const obd::ObdScan> scan, std::shared_ptr<const ExplainMap> explanations,
                       std::vector<ScanInsight> insights)>
        onDone;
};

class DiagnosisFacade : public virtual GarageFacade {
public:
    // Reads the car's codes through the adapter `links` reaches, to the end
    // even when nobody listens any more: the scan, then one explanation asked
    // for each code; with `record` and a current car, the scan joins the
    // car's history and the car's insights come with it.
    virtual obd::ReadingWatch readCodes(std::function<std::unique_ptr<obd::StreamObdLink>()> links, bool record, CodeEars ears,
                                        obd::ReadingEnds ends) = 0;
    virtual rt::Task<ExplainResult> explain(QString code, std::optional<QString> ecu = std::nullopt,
                 std::optional<QString> kind = std::nullopt, bool simulated = false) = 0;
    virtual rt::Task<ExplainResult> explainFor(std::optional<QString> variantId, QString code,
                 std::optional<QString> ecu = std::nullopt, std::optional<QString> kind = std::nullopt) = 0;
    virtual rt::Task<std::optional<LogEntry>> saveExplanationToLog(ExplainResult result) = 0;
    virtual NotifiedSet& codesLookingUp() = 0;
    // The scans on their way to the service and whether the user may act
    // as a scanning centre, read-only; recordScan queues a scan.
    virtual const CarScansRepo& carScansView() = 0;
    // The scan visits, each a signed call: the owner opens one for a car,
    // follows it and closes it; a scanning centre claims one by its code
    // and sends a scan into it.
    virtual rt::Task<ScanVisit> openScanVisit(QString vehicleId) = 0;
    virtual rt::Task<ScanVisit> scanVisit(QString visitId) = 0;
    virtual rt::Task<void> closeScanVisit(QString visitId) = 0;
    virtual rt::Task<ScanVisit> claimScanVisit(QString code) = 0;
    virtual rt::Task<ScanVisit> sendVisitScan(QString visitId, rt::Json body) = 0;
    virtual ScanHistory& scans() = 0;
    // The kept fault outlooks of the garage's cars, read-only; the current
    // car's is fetched by refreshOutlook.
    virtual const FaultOutlookRepo& outlookView() = 0;
    virtual rt::Task<void> refreshOutlook(bool force = false) = 0;
    // The outlook of any variant or model, fetched and not kept.
    virtual rt::Task<std::optional<FaultOutlook>> variantOutlook(QString variantId) = 0;
    virtual rt::Task<std::optional<FaultOutlook>> modelOutlook(QString modelId, std::optional<qint64> km,
                 std::optional<qint64> year) = 0;
    virtual std::vector<ScanInsight> insightsFor(const QString& vehicleId) = 0;
    virtual std::vector<ScanInsight> realInsightsFor(const QString& vehicleId) = 0;
    virtual std::vector<WarrantyClaimOf<SavedScan>> claimsFor(const QString& vehicleId) = 0;
    virtual std::optional<KeptAnswer> keptAnswer(std::optional<QString> code = std::nullopt,
                 std::optional<QString> light = std::nullopt, std::optional<QString> symptom = std::nullopt) = 0;
    virtual rt::Task<void> markRepaired(QString code, qint64 causeIndex, std::optional<qint64> workshopId,
                 QString definitionId, qint64 definitionVersion, QString note) = 0;
    virtual rt::Task<void> recordScan(obd::ObdScan scan, std::optional<QString> vehicleId = std::nullopt) = 0;
    virtual rt::Task<bool> keepBatteryTest(std::optional<double> lowest, double charging, double resting) = 0;
    virtual rt::Task<QByteArray> inspectionPdf(rt::Json report) = 0;
    virtual const AiAccess& aiAccess() = 0;
    // The diagnosis guide held now (its rules, hints, provider and switches).
    virtual const DiagGuide& guide() = 0;
    // The car's expenses and service records as the owner's log keeps them,
    // for the reports made from its scans.
    virtual std::vector<Expense> carExpenses(const QString& vehicleId) = 0;
    virtual std::vector<ServiceRecord> carRecords(const QString& vehicleId) = 0;
    // The service-centre directory and its banners as kept here (read-only;
    // AssistantFacade refreshes it, picks the city and rates a centre). Counting
    // the views of shown banners (once a day each), a tap, and hiding a banner
    // for the rest of the day (notifies).
    virtual const DirectoryRepo& directory() = 0;
    virtual rt::Task<void> bannersViewed(std::vector<BannerAd> shown) = 0;
    virtual rt::Task<void> bannerTapped(BannerAd banner) = 0;
    virtual rt::Task<void> dismissBanner(BannerAd banner) = 0;
    virtual std::optional<Origin> origin() = 0;
    // The car-data service: a VIN's decoding and the recalls of a model,
    // both asked for the current vehicle.
    virtual rt::Task<VinFacts> checkVin(QString vin, bool compare) = 0;
    virtual rt::Task<RecallList> recalls(std::optional<QString> make, std::optional<QString> model, std::optional<qint64> year) = 0;
    // Asks the platform for the device's position; when it gives one it
    // becomes the origin of the directory's distances (true).
    virtual rt::Task<bool> useMyLocation() = 0;
    // The PDF the service makes of a deposit receipt or sale paper (kept by no one).
    virtual rt::Task<QByteArray> salePaper(rt::Json contract) = 0;

protected:
    ~DiagnosisFacade() = default;
};

}  // namespace mer
