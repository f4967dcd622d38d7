#pragma once
// Reading a file the user picked without trusting what it is: only a regular
// file is read, and never more than the caller's limit and one byte, so a
// huge file, a device without end (/dev/zero) or a pipe that never writes
// costs neither memory nor a thread that waits for good.
#include <QByteArray>
#include <QString>

namespace rt {

struct BoundedFile {
    enum class Status {
        ok,
        tooLarge,    // more than the limit
        notAFile,    // a folder, a device, a pipe or a socket
        unreadable,  // missing, not permitted, or a read failed
    };
    Status status = Status::ok;
    QByteArray bytes;  // the whole file when ok, else empty
};

// The file at `path` (a link is followed) when it is a regular file of at
// most `maxBytes` bytes. Its size is checked before anything is read, and a
// file that grows while it is read is refused once it passes the limit.
BoundedFile readBoundedFile(const QString& path, qint64 maxBytes);

}  // namespace rt
