/*
 * Builds the failure text once, so what() can return a stored string.
 */
#include "lib/core/obd/link/obd_exception.h"

namespace mer::obd {

// what_ is declared last because toString() reads code_ and detail_.
ObdException::ObdException(QString code, std::optional<QString> detail)
    : rt::Error(QStringLiteral("obd"), code, {}), code_(std::move(code)), detail_(std::move(detail)), what_(toString().toStdString()) {}

QString ObdException::toString() const {
    if (!detail_) return QStringLiteral("ObdException(") + code_ + QLatin1Char(')');
    return QStringLiteral("ObdException(") + code_ + QStringLiteral(": ") + *detail_ + QLatin1Char(')');
}

}  // namespace mer::obd
