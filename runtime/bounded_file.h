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

// The same reader for a file too large to hold whole (a video clip): opened
// through the same checks, then read in pieces, one at a time, never past its
// limit and one byte. Reads block on the disk: run them off the window's
// thread. Not for use from two threads at once.
class BoundedReader {
public:
    BoundedReader() = default;
    ~BoundedReader();
    BoundedReader(const BoundedReader&) = delete;
    BoundedReader& operator=(const BoundedReader&) = delete;

    // Opens the file at `path` (a link is followed) when it is a regular file
    // of at most `maxBytes` bytes; what the path names is looked at before it
    // is opened, so no device or pipe is opened at all.
    BoundedFile::Status open(const QString& path, qint64 maxBytes);
    // The file's size when it was opened.
    qint64 size() const { return size_; }
    // From now on the file may give no more than the size it had when it was
    // opened (a copy that stops at its size).
    void holdToSize() { limit_ = size_; }
    // Moves to byte `at` of the file (a piece from the middle of a clip):
    // the bytes before it count as given. tooLarge past the limit,
    // unreadable when the file is not open or the move failed.
    BoundedFile::Status seek(qint64 at);
    // Reads at most `room` bytes into `data` and tells how many in `count`
    // (0 at the end of the file). tooLarge once the file has given more than
    // its limit, unreadable when a read failed or the file is not open.
    BoundedFile::Status read(char* data, qint64 room, qint64& count);
    // The next piece of at most `most` bytes (empty at the end of the file).
    BoundedFile::Status readPiece(QByteArray& piece, qint64 most);

private:
    int fd_ = -1;
    qint64 size_ = 0;
    qint64 limit_ = 0;
    qint64 got_ = 0;
};

}  // namespace rt
