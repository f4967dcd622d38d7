#pragma once
// The labels and formatted values that the kit's controls show, in one place.
#include "runtime/instant.h"
#include "toolkit/framework.h"

#include "lib/core/catalog/catalog_sync.h"

#include <QString>
#include <exception>
#include <optional>

namespace mer {

// The text that a failed run shows (the workshop's offline text, the
// workshop's own message, or the common error text).
QString loadsErrorText(tk::BuildContext& context, const std::exception_ptr& error);
// The local date and time of an offline copy.
QString staleTimeText(tk::BuildContext& context, rt::Instant time);
// The wording of an urgency level.
QString urgencyText(tk::BuildContext& context, const QString& urgency);
// Why the last sync failed: the catalog's failed outcome, else the sync
// run's error code; none when neither is set.
std::optional<QString> syncFailureText(tk::BuildContext& context, std::optional<SyncOutcome> outcome,
                                       const std::optional<QString>& code);
// A whole number in the context's language.
QString numberText(tk::BuildContext& context, qint64 n);

}  // namespace mer
