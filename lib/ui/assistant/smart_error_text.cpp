#include "lib/ui/assistant/smart_error_text.h"

#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/format.h"

namespace mer {

QString smartErrorText(const AppLocalizations& l, const std::exception& error) {
    if (dynamic_cast<const NetworkException*>(&error)) return l.shareCarNeedsOnline();
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        const QString& code = api->code();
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
