#pragma once
// The drafts of the long forms, kept on the device between visits as the
// form's own JSON form (each form reads and writes it): the accident report,
// the inspection list, the buyer's check (one per device) and the tyre fit
// (one per vehicle). Writes are taken in turn, so the last one asked for is
// the one that stays. The store must outlive the drafts.
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace mer {

class KvStore;

inline constexpr const char* kInspectionDraftKey = "inspection.draft";
// Followed by the vehicle id ("none" without a vehicle).
inline constexpr const char* kTyreFitDraftPrefix = "tyrefit.";

enum class FormDraft { accident, inspection, buyer, tyreFit };

class FormDrafts {
public:
    explicit FormDrafts(KvStore& store) : store_(&store) {}

    // The store key of a form's draft; `vehicleId` counts for the tyre fit only.
    static QString keyOf(FormDraft form, const std::optional<QString>& vehicleId = std::nullopt);

    std::optional<rt::Json> read(FormDraft form, const std::optional<QString>& vehicleId = std::nullopt) const;
    // Done when this write is; a failed write does not hold up later ones.
    rt::SharedFuture<void> keep(FormDraft form, rt::Json value, const std::optional<QString>& vehicleId = std::nullopt) const;
    rt::Task<void> drop(FormDraft form, const std::optional<QString>& vehicleId = std::nullopt) const;

private:
    KvStore* store_;
};

}  // namespace mer
