#pragma once
// Files a user can pick that are no ordinary file: a huge one that costs
// nothing on disk, a pipe nobody writes to, a link to a device without end.
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace mtest {

// A file of `size` bytes that takes no room: empty when it cannot be made.
inline QString sparseFile(const QDir& dir, const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) return {};
    return path;
}

// A named pipe: opening it for reading waits for a writer.
inline QString fifoFile(const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// A link named like a picked file that leads to /dev/zero.
inline QString linkToZero(const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString();
}

}  // namespace mtest
