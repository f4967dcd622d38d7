#pragma once
// The module odometer request table: per make group, which control module to
// address with which read request, and how its answer becomes kilometres.
#include "lib/core/base/json_view.h"
#include "lib/core/obd/tables/obd_assets.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "runtime/error.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mer::obd {

inline constexpr const char* kOdometerAsset = "assets/obd/odometer.json";

// One module's odometer value.
struct MerReading {
    QString module;
    std::int64_t km = 0;
    std::optional<std::int64_t> orKm;  // the same raw value read as miles (unit "either")
    bool event = false;
    bool sure = true;

    // The one of km and orKm nearer to `target` (a tie keeps km).
    std::int64_t near(std::int64_t target) const;

    rt::Json toJson() const;
    static std::optional<MerReading> tryParse(JsonView json);
    bool operator==(const MerReading&) const = default;
};

// One validated read request.
struct MerAsk {
    QString module;   // "cluster", "engine" ...
    QString tx;       // send header
    QString rx;       // answer header
    QString request;  // "21xx" or "22xxxx"
    int at = 0;       // first byte of the value after the request echo
    int size = 0;     // bytes of the value, big-endian
    double scale = 1;
    QString unit = QStringLiteral("km");  // "km", "mi", "either", "byte0"
    bool event = false;
    bool sure = true;

    static std::optional<MerAsk> tryParse(JsonView json);
    // The reading in a module's positive answer (service byte first), or none.
    std::optional<MerReading> read(const ObdBytes& answer) const;
    bool operator==(const MerAsk&) const = default;
};

// A malformed odometer request table: domain "format", code "odometer_table".
class MerMapError : public rt::Error {
public:
    explicit MerMapError(const std::string& what) : rt::Error(QStringLiteral("format"), QStringLiteral("odometer_table"), what) {}
};

class MerMap {
public:
    struct Group {
        std::vector<QString> makes;
        std::vector<MerAsk> asks;
    };

    // Reads the asset again on every call. MerMapError when it is missing or malformed.
    static rt::Task<MerMap> load(AssetReader& assets);
    // MerMapError for a malformed table; invalid requests are dropped.
    static MerMap parse(const QByteArray& text);

    // The requests of the first group holding the make (name or key); empty when none.
    std::vector<MerAsk> of(const std::optional<QString>& make) const;
    // Make keys of all groups, sorted (a key in two groups is listed twice).
    std::vector<QString> makes() const;
    const std::vector<Group>& groups() const { return groups_; }

private:
    std::vector<Group> groups_;
};

// Request, send-header and answer-header patterns of the table.
bool isMerRequest(const QString& text);
bool isMerSendHeader(const QString& text);
bool isMerAnswerHeader(const QString& text);

// Make key of a make name or catalog id ("mk_toyota", "Mercedes-Benz", "VW").
std::optional<QString> merMake(const std::optional<QString>& name);
// Make key from the manufacturer identifier of a VIN.
std::optional<QString> merMakeOfVin(const std::optional<QString>& vin);

}  // namespace mer::obd
