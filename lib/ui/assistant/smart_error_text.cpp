/*
 * Picks the localized sentence for an exception by its domain first and then, for the api domain,
 * by its code. Unlisted codes, other domains and foreign exception types share one general text.
 */
#include "lib/ui/assistant/smart_error_text.h"

#include "lib/ui/kit/format.h"
#include "runtime/error.h"

namespace mer {

QString smartErrorText(const AppLocalizations& l, const std::exception& error) {
    // The pointer form of the cast gives null for other exception types instead of throwing, so
    // they fall through to the last line.
    const auto* failure = dynamic_cast<const rt::Error*>(&error);
    if (failure && failure->domain() == u"network") return l.shareCarNeedsOnline();
    if (failure && failure->domain() == u"api") {
        const QString& code = failure->code();
        if (code == u"ai_limit") return l.aiLimit();
        if (code == u"ai_busy") return l.aiBusy();
        if (code == u"ai_not_enabled") return l.smartNotEnabled();
        if (code == u"ai_unavailable") return l.aiUnavailable();
    }
    return l.aiFailed();
}

QString smartErrorText(tk::BuildContext& context, const std::exception& error) {
    return smartErrorText(L10nX::l(context), error);
}

}  // namespace mer
