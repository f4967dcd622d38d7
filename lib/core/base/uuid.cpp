/*
 * Has Qt draw the UUID and drops the braces toString adds by default.
 */
#include "lib/core/base/uuid.h"

#include <QUuid>

namespace mer {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace mer
