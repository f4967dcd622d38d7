#include "runtime/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace rt {

QString appSupportDir() {
    QString dir = qEnvironmentVariable("MERVANE_HOME");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    QDir().mkpath(dir);
    return dir;
}

}  // namespace rt
