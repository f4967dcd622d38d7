#include "runtime/bounded_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

BoundedFile refused(BoundedFile::Status status) {
    BoundedFile out;
    out.status = status;
    return out;
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

BoundedFile readBoundedFile(const QString& path, qint64 maxBytes) {
    using Status = BoundedFile::Status;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || maxBytes < 0) return refused(Status::unreadable);
    // What the path names is looked at before it is opened, so no device is
    // opened at all; the open file is looked at again, in case the path was
    // changed in between.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return refused(Status::unreadable);
    if (!S_ISREG(st.st_mode)) return refused(Status::notAFile);
    if (st.st_size > maxBytes) return refused(Status::tooLarge);
    OpenFile file;
    // Without O_NONBLOCK, opening a pipe put in the file's place would wait
    // for a writer that may never come.
    do {
        file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) return refused(Status::unreadable);
    if (::fstat(file.fd, &st) != 0) return refused(Status::unreadable);
    if (!S_ISREG(st.st_mode)) return refused(Status::notAFile);
    if (st.st_size > maxBytes) return refused(Status::tooLarge);

    // One byte past the limit tells a file that grew since it was measured.
    const qint64 most = std::min<qint64>(maxBytes, std::numeric_limits<qsizetype>::max() - 1) + 1;
    QByteArray bytes;
    // Some files (those of /proc) give a size of 0 and still hold bytes.
    qint64 room = std::min<qint64>(qint64(st.st_size) + 1, most);
    bytes.resize(qsizetype(room));
    qint64 got = 0;
    for (;;) {
        if (got == room) {
            if (room >= most) break;
            room = std::min<qint64>(std::max<qint64>(room * 2, 64 * 1024), most);
            bytes.resize(qsizetype(room));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(room - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(Status::unreadable);
        if (n == 0) break;
        got += n;
    }
    if (got > maxBytes) return refused(Status::tooLarge);
    bytes.truncate(qsizetype(got));
    BoundedFile out;
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace rt
