/*
 * Fetches the text table from the build context, or passes the context on, and leaves the wording
 * to the shared label, error and format helpers.
 */
#include "lib/ui/kit/label_bridge.h"

#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"

namespace mer {

QString loadsErrorText(tk::BuildContext& context, const std::exception_ptr& error) { return shopErrorText(L10nX::l(context), error); }

QString staleTimeText(tk::BuildContext& context, rt::Instant time) { return fmtDateTime(context, time); }

QString urgencyText(tk::BuildContext& context, const QString& urgency) { return urgencyLabel(L10nX::l(context), urgency); }

std::optional<QString> syncFailureText(tk::BuildContext& context, std::optional<SyncOutcome> outcome,
                                       const std::optional<QString>& code) {
    const auto& l = L10nX::l(context);
    // The outcome wins: when both are set, the code is not looked at.
    if (outcome) return syncErrorText(l, *outcome);
    if (code) return errorCodeText(l, *code);
    return std::nullopt;
}

QString numberText(tk::BuildContext& context, qint64 n) { return fmtNumber(context, n); }

}  // namespace mer
