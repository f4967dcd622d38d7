/*
 * Gives each long form its key in the key-value store and reads, writes or removes the draft under
 * it. All three operations build the key through the same method, so a tyre fit draft is found
 * again only with the vehicle id it was kept under.
 */
#include "lib/core/carlog/form_drafts.h"

#include "lib/core/buyer/buyer_draft.h"
#include "lib/core/carlog/accident_report.h"
#include "lib/core/storage/kv_store.h"

namespace mer {

QString FormDrafts::keyOf(FormDraft form, const std::optional<QString>& vehicleId) {
    switch (form) {
    case FormDraft::accident:
        return QString::fromLatin1(kAccidentDraftKey);
    case FormDraft::inspection:
        return QString::fromLatin1(kInspectionDraftKey);
    case FormDraft::buyer:
        return QString::fromLatin1(kBuyerDraftKey);
    case FormDraft::tyreFit:
        // Leaves the switch for the prefixed key below: vehicle id 42 gives "tyrefit.42".
        break;
    }
    return QString::fromLatin1(kTyreFitDraftPrefix) + vehicleId.value_or(QStringLiteral("none"));
}

std::optional<rt::Json> FormDrafts::read(FormDraft form, const std::optional<QString>& vehicleId) const {
    return store_->getJson(keyOf(form, vehicleId));
}

rt::SharedFuture<void> FormDrafts::keep(FormDraft form, rt::Json value, const std::optional<QString>& vehicleId) const {
    return rt::SharedFuture<void>::start(store_->setJson(keyOf(form, vehicleId), value));
}

rt::Task<void> FormDrafts::drop(FormDraft form, const std::optional<QString>& vehicleId) const {
    co_await store_->remove(keyOf(form, vehicleId));
}

}  // namespace mer
