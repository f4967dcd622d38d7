/*
 * Resolves the data folder and the assets folder at run time, in both cases letting an environment
 * variable win over the built-in places. Results are absolute, cleaned paths, except that a failed
 * assets search gives an empty string.
 */
#include "runtime/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace rt {

bool makePrivateDir(const QString& dir) {
    if (!QDir().mkpath(dir)) return false;
    // The execute bit lets the owner enter the folder. Only `dir` itself is narrowed; parents made
    // by mkpath() keep their default permissions.
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makePrivateFile(const QString& path) {
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString appSupportDir() {
    QString dir = qEnvironmentVariable("MERVANE_HOME");
    const bool chosen = !dir.isEmpty();
    if (!chosen) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    // A folder the user named and made stays as it is; the program's own is private.
    if (!chosen || !QFileInfo::exists(dir)) makePrivateDir(dir);
    return dir;
}

QString assetsDir() {
    const QString fromEnv = qEnvironmentVariable("MERVANE_ASSETS");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(QDir(fromEnv).absolutePath());

    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {QStringLiteral("assets"), QStringLiteral("../Resources/assets")}) {
        const QFileInfo info(programDir.filePath(candidate));
        if (info.isDir()) return QDir::cleanPath(info.absoluteFilePath());
    }
    QDir dir = programDir;
    // cdUp() runs before each check, so at most eight parents are tried: from /src/build/bin,
    // first /src/build, then /src. Asking for CMakeLists.txt too keeps an unrelated "assets"
    // folder from matching.
    for (int up = 0; up < 8 && dir.cdUp(); ++up)
        if (QFileInfo(dir.filePath(QStringLiteral("assets"))).isDir() &&
            QFileInfo::exists(dir.filePath(QStringLiteral("CMakeLists.txt"))))
            return QDir::cleanPath(dir.filePath(QStringLiteral("assets")));
    return QString();
}

}  // namespace rt
