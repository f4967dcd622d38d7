/*
 * Climbs from the running program's folder to find the build tree, whose cache file then names the
 * source tree. Nothing is remembered between calls, so a changed environment variable takes effect
 * at once.
 */
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace mtest {

namespace test_paths_impl {
// Tests the program's own folder first and the root last, where cdUp() fails and the result is
// empty.
QString findAbove(const std::function<bool(const QDir&)>& matches) {
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (matches(dir)) return dir.absolutePath();
    } while (dir.cdUp());
    return QString();
}
}  // namespace test_paths_impl

QString sourceDir() {
    const QString fromEnv = qEnvironmentVariable("MER_SOURCE_DIR");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(fromEnv);
    QFile cache(buildDir() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (line.startsWith("CMAKE_HOME_DIRECTORY:INTERNAL="))
                return QDir::cleanPath(QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
        }
    }
    return test_paths_impl::findAbove([](const QDir& d) {
        return QFileInfo::exists(d.filePath(QStringLiteral("CMakeLists.txt"))) &&
               QFileInfo(d.filePath(QStringLiteral("runtime"))).isDir();
    });
}

QString sourcePath(const QString& relative) { return sourceDir() + QLatin1Char('/') + relative; }

QString buildDir() {
    return test_paths_impl::findAbove(
        [](const QDir& d) { return QFileInfo::exists(d.filePath(QStringLiteral("CMakeCache.txt"))); });
}

}  // namespace mtest
