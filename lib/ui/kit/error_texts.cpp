/*
 * Turns failures into one translated sentence. The exception_ptr overloads unwrap their error
 * through withException() and pass it to the overloads that take a reference. Those choose by the
 * error's domain, and service codes go on to the table in errorCodeText(). The desk variant tests
 * its own cases first and then falls back to the general path, where whatever is not recognised
 * ends as errServer.
 */
#include "lib/ui/kit/error_texts.h"

#include "lib/core/service/desk_entry.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/format.h"
#include "runtime/error.h"

#include <QStringView>
#include <utility>

namespace mer {
namespace {

using Fixed = QString (AppLocalizations::*)() const;

// Holds a member pointer instead of a text, because the language is known only when a caller
// passes its localizations. The code is a view that owns nothing, so it must refer to characters
// that live as long as the table, as literals do.
struct CodeRow {
    QStringView code;
    Fixed text;
};

// In the order they are tested; the first match wins.
const CodeRow kCodes[] = {
    {u"offline", &AppLocalizations::errOffline},
    {u"invalid_credentials", &AppLocalizations::errInvalidCredentials},
    {u"password_wrong", &AppLocalizations::errPasswordWrong},
    {u"email_taken", &AppLocalizations::errEmailTaken},
    {u"validation_failed", &AppLocalizations::errValidation},
    {u"rate_limited", &AppLocalizations::errRateLimited},
    {u"forbidden", &AppLocalizations::errForbidden},
    {u"account_needed", &AppLocalizations::errAccountNeeded},
    {u"mail_off", &AppLocalizations::errMailOff},
    {u"reset_code_invalid", &AppLocalizations::errResetCode},
    {u"not_found", &AppLocalizations::errNotFound},
    {u"phone_invalid", &AppLocalizations::gwPhoneBad},
    {u"phone_needed", &AppLocalizations::gwPhoneBad},
    {u"phone_taken", &AppLocalizations::errPhoneTaken},
    {u"phone_twice", &AppLocalizations::errPhoneTwice},
    {u"invite_invalid", &AppLocalizations::errInviteGone},
    {u"shop_card_taken", &AppLocalizations::errCardTaken},
    {u"shop_waiting", &AppLocalizations::gwPlaceWaits},
    {u"shop_closed", &AppLocalizations::gwPlaceStopped},
    {u"shop_not_linked", &AppLocalizations::errShopNotLinked},
    {u"case_closed", &AppLocalizations::errCaseClosed},
    {u"offer_gone", &AppLocalizations::errOfferGone},
    {u"slot_gone", &AppLocalizations::errOfferGone},
    {u"bill_unknown", &AppLocalizations::sbUnknown},
    {u"bill_taken", &AppLocalizations::sbTaken},
    {u"sim_disabled", &AppLocalizations::simDisabled},
    {u"upload_invalid", &AppLocalizations::errUploadInvalid},
    {u"duplicate", &AppLocalizations::errDuplicate},
    {u"share_revoked", &AppLocalizations::errShareGone},
    {u"share_expired", &AppLocalizations::errShareGone},
    {u"client_too_old", &AppLocalizations::syncErrClientTooOld},
    {kServerInsecureCode, &AppLocalizations::errServerInsecure},
};

// Calls `f` with the failure inside `error`, or with null when it is not a
// std::exception (or there is none).
template <typename F>
QString withException(std::exception_ptr error, F&& f) {
    // std::rethrow_exception() must not be given a null pointer, so an empty error is answered
    // before the try.
    if (!error) return f(nullptr);
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        // The exception is sure to exist only while this handler runs, so `f` must finish with it
        // here and return a text of its own, not keep the pointer.
        return f(&e);
    } catch (...) {
        return f(nullptr);
    }
}

}  // namespace

// Example: "slot_gone" and "offer_gone" have separate rows but the same text, errOfferGone. To
// support a new code, add a row; until then it reads as errServer.
QString errorCodeText(const AppLocalizations& l, const QString& code) {
    for (const CodeRow& row : kCodes)
        if (row.code == code) return (l.*row.text)();
    return l.errServer();
}

// Works on the dynamic type: a std::bad_alloc is no rt::Error and gives errServer, while an error
// of domain "api" with code "phone_taken" gives errPhoneTaken.
QString errorText(const AppLocalizations& l, const std::exception& error) {
    const auto* failure = dynamic_cast<const rt::Error*>(&error);
    if (!failure) return l.errServer();
    // A redirect to plain http off this machine was refused, not the network lost.
    if (failure->domain() == u"network" && failure->code() == u"insecure_redirect") return l.errServerInsecure();
    // Must stay below the redirect test: it takes each remaining network failure whatever its
    // code, and would report a refused redirect as being offline.
    if (failure->domain() == u"network") return l.errOffline();
    if (failure->domain() == u"api") return errorCodeText(l, failure->code());
    return l.errServer();
}

// Null and exceptions not derived from std::exception reach the lambda as a null pointer and give
// errServer.
QString errorText(const AppLocalizations& l, std::exception_ptr error) {
    return withException(std::move(error),
                         [&](const std::exception* e) { return e ? errorText(l, *e) : l.errServer(); });
}

QString ownerErrorText(tk::BuildContext& context, const std::exception& error) {
    return errorText(L10nX::l(context), error);
}

QString ownerErrorText(tk::BuildContext& context, std::exception_ptr error) {
    return errorText(L10nX::l(context), std::move(error));
}

// The desk's cases come first because errorText() would flatten them: the "needs net" failure is
// in the network domain and would read as errOffline. With an empty message "shop_says" falls
// through, has no row in the table and ends as errServer.
QString shopErrorText(const AppLocalizations& l, const std::exception& error) {
    if (const auto* failure = dynamic_cast<const rt::Error*>(&error)) {
        if (failure->domain() == u"network" && failure->code() == kDeskNeedsNetCode) return l.deskOffNeedsNet();
        // Arrives as an exception but is reported as a saved write, not as a failure. It is
        // recognised by type, whatever its domain or code.
        if (dynamic_cast<const DeskQueued*>(failure)) return l.deskQueuedDone();
        // The workshop's server side wrote this message for the user.
        if (failure->domain() == u"api" && failure->code() == u"shop_says")
            if (const auto* api = dynamic_cast<const ApiException*>(failure); api && !api->message().isEmpty()) return api->message();
    }
    return errorText(l, error);
}

QString shopErrorText(const AppLocalizations& l, std::exception_ptr error) {
    return withException(std::move(error),
                         [&](const std::exception* e) { return e ? shopErrorText(l, *e) : l.errServer(); });
}

// Reads kept() at the moment of the call, so ask only after the write of `run` has answered.
QString shopDoneText(const AppLocalizations& l, const RunContext& run, const QString& done) {
    return run.kept() ? l.deskQueuedDone() : done;
}

// `online` is the caller's word; nothing is looked up here, so pass the state that held when the
// change was stored.
QString ownerDoneText(const AppLocalizations& l, bool online, const QString& done) {
    return online ? done : l.recSavedQueued();
}

// Both version mismatches share one text. The default also takes outcomes without a case of their
// own, so call this only for a sync that failed: any other value would read as a server error.
QString syncErrorText(const AppLocalizations& l, SyncOutcome outcome) {
    switch (outcome) {
    case SyncOutcome::offline: return l.syncErrOffline();
    case SyncOutcome::integrityFailed: return l.syncErrIntegrity();
    case SyncOutcome::clientTooOld:
    case SyncOutcome::schemaTooNew: return l.syncErrClientTooOld();
    default: return l.syncErrServer();
    }
}

}  // namespace mer
