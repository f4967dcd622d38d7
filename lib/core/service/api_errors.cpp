/*
 * Builds the two service failures so that what() and toString() give one text: both take it from
 * the same helper.
 */
#include "lib/core/service/api_errors.h"

#include <utility>

namespace mer {

namespace api_errors_impl {
// The code goes in last, so a "%1" inside it stays as it is.
QString printedApi(int status, const QString& code) {
    return QStringLiteral("ApiException(%1, %2)").arg(status).arg(code);
}
QString printedNetwork(const QString& reason) { return QStringLiteral("NetworkException(%1)").arg(reason); }
}  // namespace api_errors_impl

ApiException::ApiException(int status, QString code, QString message, std::optional<rt::Json> body)
    : rt::Error(QStringLiteral("api"), code, api_errors_impl::printedApi(status, code).toStdString()),
      status_(status),
      message_(std::move(message)),
      body_(std::move(body)) {}

QString ApiException::toString() const { return api_errors_impl::printedApi(status_, code()); }

// The base reads the reason before reason_ takes it over, since bases are initialised before
// members.
NetworkException::NetworkException(QString reason)
    : rt::Error(QStringLiteral("network"), reason, api_errors_impl::printedNetwork(reason).toStdString()),
      reason_(std::move(reason)) {}

QString NetworkException::toString() const { return api_errors_impl::printedNetwork(reason_); }

}  // namespace mer
