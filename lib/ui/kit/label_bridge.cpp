#include "lib/ui/kit/label_bridge.h"

#include "lib/core/desk/desk_handoff.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/workshop/lenient.h"
#include "lib/ui/kit/kit_l10n.h"
#include "runtime/time.h"

namespace mer {

QString loadsErrorText(tk::BuildContext& context, const std::exception_ptr& error) {
    const auto& l = kitTexts(context);
    try {
        std::rethrow_exception(error);
    } catch (const DeskNeedsNet&) {
        return l.deskOffNeedsNet();
    } catch (const ApiException& e) {
        if (e.code() == u"shop_says" && !e.message().isEmpty()) return e.message();
        return l.errServer();
    } catch (const NetworkException&) {
        return l.errOffline();
    } catch (...) {
        return l.errServer();
    }
}

QString staleTimeText(tk::BuildContext& context, rt::Instant time) {
    (void)context;
    const auto p = rt::localParts(time);
    return QStringLiteral("\u2066%1 · %2:%3\u2069").arg(rt::localDay(time)).arg(p.hour, 2, 10, QChar(u'0')).arg(p.minute, 2, 10, QChar(u'0'));
}

QString urgencyText(tk::BuildContext& context, const QString& urgency) {
    const auto& l = kitTexts(context);
    if (urgency == u"info") return l.urgencyInfo();
    if (urgency == u"check_soon") return l.urgencyCheckSoon();
    if (urgency == u"urgent") return l.urgencyUrgent();
    if (urgency == u"stop_safely") return l.urgencyStopSafely();
    return l.urgencyUnknown();
}

std::optional<QString> syncFailureText(tk::BuildContext& context, std::optional<SyncOutcome> outcome,
                                       const std::optional<QString>& code) {
    const auto& l = kitTexts(context);
    if (outcome) return l.errServer();
    if (code) return *code == u"offline" ? l.errOffline() : l.errServer();
    return std::nullopt;
}

QString numberText(tk::BuildContext& context, qint64 n) {
    (void)context;
    return QString::number(n);
}

QString latinDigitsOf(const QString& text) { return latinDigits(text); }

}  // namespace mer
