/*
 * Reads regular files under a byte limit that holds even when a file grows during the read. open()
 * checks the path, then checks the opened descriptor again, so size_ describes the file really
 * held. read() advances got_ and seek() sets it, and both compare it with limit_.
 * readBoundedFile() runs the same reader into a growing buffer and hands over bytes only after
 * reaching the end within the limit.
 */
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

}  // namespace

BoundedReader::~BoundedReader() {
    if (fd_ >= 0) ::close(fd_);
}

BoundedFile::Status BoundedReader::open(const QString& path, qint64 maxBytes) {
    using Status = BoundedFile::Status;
    // A reader may be opened again: the old descriptor goes first, so a failed open leaves the
    // reader closed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = got_ = 0;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || maxBytes < 0) return Status::unreadable;
    // The open file is looked at again, in case the path was changed in
    // between.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return Status::unreadable;
    if (!S_ISREG(st.st_mode)) return Status::notAFile;
    if (st.st_size > maxBytes) return Status::tooLarge;
    int fd = -1;
    // Without O_NONBLOCK, opening a pipe put in the file's place would wait
    // for a writer that may never come.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::unreadable;
    Status status = Status::ok;
    if (::fstat(fd, &st) != 0)
        status = Status::unreadable;
    else if (!S_ISREG(st.st_mode))
        status = Status::notAFile;
    else if (st.st_size > maxBytes)
        status = Status::tooLarge;
    // fd_ takes ownership only after the second check passes; until then the descriptor has to be
    // closed here.
    if (status != Status::ok) {
        ::close(fd);
        return status;
    }
    fd_ = fd;
    size_ = qint64(st.st_size);
    limit_ = maxBytes;
    return Status::ok;
}

BoundedFile::Status BoundedReader::read(char* data, qint64 room, qint64& count) {
    using Status = BoundedFile::Status;
    count = 0;
    if (fd_ < 0 || room < 0) return Status::unreadable;
    // Past the limit, reads stay refused until seek() or open() resets got_. This also keeps
    // limit_ - got_ from going negative below.
    if (got_ > limit_) return Status::tooLarge;
    // One byte past the limit tells a file that grew since it was measured.
    if (limit_ - got_ < room) room = limit_ - got_ + 1;
    // With a limit of 10 and 8 bytes given, a request for 100 has been cut to 3; receiving all 3
    // makes got_ 11, which is tooLarge. The cap here keeps the count within what ssize_t can
    // report.
    room = std::min<qint64>(room, std::numeric_limits<ssize_t>::max());
    for (;;) {
        const ssize_t n = ::read(fd_, data, size_t(room));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::unreadable;
        count = n;
        got_ += n;
        return got_ > limit_ ? Status::tooLarge : Status::ok;
    }
}

BoundedFile::Status BoundedReader::seek(qint64 at) {
    using Status = BoundedFile::Status;
    if (fd_ < 0 || at < 0) return Status::unreadable;
    if (at > limit_) return Status::tooLarge;
    if (::lseek(fd_, off_t(at), SEEK_SET) != off_t(at)) return Status::unreadable;
    // got_ is a position, not a total handed out, so moving back lets the same bytes be read
    // again. Seeking exactly to the limit is allowed; a byte found there then gives tooLarge.
    got_ = at;
    return Status::ok;
}

BoundedFile::Status BoundedReader::readPiece(QByteArray& piece, qint64 most) {
    // A `most` of zero or less gives an empty piece with ok, just like the end of the file, so a
    // reading loop must ask for at least one byte.
    piece.resize(qsizetype(std::clamp<qint64>(most, 0, std::numeric_limits<qsizetype>::max())));
    qint64 count = 0;
    const BoundedFile::Status status = read(piece.data(), piece.size(), count);
    piece.truncate(status == BoundedFile::Status::ok ? qsizetype(count) : 0);
    return status;
}

BoundedFile readBoundedFile(const QString& path, qint64 maxBytes) {
    using Status = BoundedFile::Status;
    BoundedReader file;
    if (const Status opened = file.open(path, maxBytes); opened != Status::ok) return refused(opened);
    // One byte above the limit leaves room to notice an overlong file. Capping before adding 1
    // avoids overflow at the largest qsizetype.
    const qint64 most = std::min<qint64>(maxBytes, std::numeric_limits<qsizetype>::max() - 1) + 1;
    QByteArray bytes;
    // Some files (those of /proc) give a size of 0 and still hold bytes.
    qint64 room = std::min<qint64>(file.size() + 1, most);
    bytes.resize(qsizetype(room));
    qint64 got = 0;
    for (;;) {
        // A 100-byte file starts with room for 101, so its end shows as a read of 0 without
        // growing the buffer. A reported size of 0 starts with 1 byte, then jumps to 64 KiB and
        // doubles, never beyond `most`.
        if (got == room) {
            if (room >= most) break;
            room = std::min<qint64>(std::max<qint64>(room * 2, 64 * 1024), most);
            bytes.resize(qsizetype(room));
        }
        qint64 n = 0;
        if (const Status read = file.read(bytes.data() + got, room - got, n); read != Status::ok) return refused(read);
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
