/*
 * Keeps clips as named byte files, on disk or in memory, and reads them back in ranges. On disk
 * every access by name goes through DiskClipFiles::file(), which refuses a name that could lead
 * out of the folder; in memory write() makes the same check, so no other name gets in. Hashing
 * works on top of length() and read() and is the same for both stores. Apart from the store, the
 * last functions find the device address that shares the camera's network.
 */
#include "lib/core/dashcam/clip_files.h"

#include "runtime/app_paths.h"
#include "runtime/bounded_file.h"
#include "runtime/net_address.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace mer {

bool plainClipName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

namespace {
void checkName(const QString& name) {
    if (!plainClipName(name)) throw ClipFilesError("clip name refused");
}
}  // namespace

// A missing file has length 0 in both stores, so nothing is read and the result is the MD5 of no
// bytes rather than an error.
QString ClipFiles::md5Hex(const QString& name) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    hashRange(hash, name, 0, length(name));
    return QString::fromLatin1(hash.result().toHex());
}

void ClipFiles::hashRange(QCryptographicHash& hash, const QString& name, qint64 from, qint64 to) {
    constexpr qint64 piece = 8LL * 1024 * 1024;
    for (qint64 at = from; at < to; at += piece) {
        // Pieces are 8 MiB: a range of 20 MiB is read as 8, 8 and 4. An empty piece means the file
        // ends before `to`, and the hash then covers only what was there.
        const QByteArray bytes = read(name, at, std::min(piece, to - at));
        if (bytes.isEmpty()) break;
        hash.addData(bytes);
    }
}

// --- on disk -------------------------------------------------------------------

void readClipFile(const QString& path, qint64 from, qint64 count, QByteArray& buffer) {
    using Status = rt::BoundedFile::Status;
    rt::BoundedReader in;
    const Status opened = in.open(path, kMaxClipBytes);
    if (opened == Status::tooLarge) throw ClipFilesError("clip file too large");
    if (opened != Status::ok) throw ClipFilesError("clip file cannot be read");
    // A clip still being written is read as far as it was when opened.
    in.holdToSize();
    const qint64 at = std::max<qint64>(0, from);
    // Clamped to what the file holds: with 100 bytes, from 90 and count 50 this is 10; from 120
    // the difference is negative and becomes 0. A negative count also reads nothing.
    const qint64 want = std::clamp<qint64>(in.size() - at, 0, std::max<qint64>(0, count));
    if (want == 0) {
        buffer = QByteArray();
        return;
    }
    if (in.seek(at) != Status::ok) throw ClipFilesError("clip file cannot be read");
    // Bytes that someone else still holds must stay unchanged, so a new array is taken then, as it
    // is when the room is too small.
    if (!buffer.isDetached() || buffer.capacity() < want)
        buffer = QByteArray(qsizetype(want), Qt::Uninitialized);
    else
        buffer.resize(qsizetype(want));
    qint64 got = 0;
    while (got < want) {
        qint64 n = 0;
        if (in.read(buffer.data() + got, want - got, n) != Status::ok) {
            // Emptied so that a caller who catches the error cannot take the part read, or the
            // uninitialized rest, for clip bytes.
            buffer = QByteArray();
            throw ClipFilesError("clip file cannot be read");
        }
        if (n == 0) break;  // cut shorter meanwhile
        got += n;
    }
    buffer.resize(qsizetype(got));
}

namespace {
class DiskSink final : public ClipSink {
public:
    explicit DiskSink(std::unique_ptr<QFile> f) : file_(std::move(f)) {}
    ~DiskSink() override { close(); }
    void add(const QByteArray& bytes) override {
        // A write that takes fewer bytes than given counts as failed; the part that was taken
        // stays in the file.
        if (!file_->isOpen() || file_->write(bytes) != bytes.size()) throw ClipFilesError("clip write failed");
    }
    void close() override {
        if (file_->isOpen()) file_->close();
    }

private:
    std::unique_ptr<QFile> file_;
};
}  // namespace

QString DiskClipFiles::file(const QString& name) const {
    checkName(name);
    return folder_ + QLatin1Char('/') + name;
}

std::unique_ptr<ClipSink> DiskClipFiles::write(const QString& name, bool truncate) {
    auto f = std::make_unique<QFile>(file(name));
    if (!f->open(QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append)))
        throw ClipFilesError("clip file cannot be opened");
    return std::make_unique<DiskSink>(std::move(f));
}

QByteArray DiskClipFiles::read(const QString& name, qint64 from, qint64 count) {
    QByteArray bytes;
    readClipFile(file(name), from, count, bytes);
    return bytes;
}

qint64 DiskClipFiles::length(const QString& name) {
    const QFileInfo info(file(name));
    return info.exists() && info.isFile() ? info.size() : 0;
}

QStringList DiskClipFiles::names() {
    // Hidden files are listed too, since a clip name may start with a dot and a caller clearing
    // out the folder must see it.
    return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
}

std::optional<QString> DiskClipFiles::path(const QString& name) { return file(name); }

void DiskClipFiles::remove(const QString& name) {
    const QString p = file(name);
    if (QFileInfo(p).isFile()) QFile::remove(p);
}

std::unique_ptr<ClipFiles> openClipFilesIn(const QString& supportFolder) {
    // An empty path would make QDir use the working directory.
    if (supportFolder.isEmpty()) throw ClipFilesError("no support folder");
    const QString folder = QDir(supportFolder).filePath(QStringLiteral("dashcam"));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) throw ClipFilesError("clip folder cannot be made");
    return std::make_unique<DiskClipFiles>(QDir(folder).absolutePath());
}

std::unique_ptr<ClipFiles> openClipFiles() { return openClipFilesIn(rt::appSupportDir()); }

// --- in memory -------------------------------------------------------------------

class MemoryClipFiles::Sink final : public ClipSink {
public:
    Sink(MemoryClipFiles& owner, std::shared_ptr<QByteArray> bytes) : owner_(owner), bytes_(std::move(bytes)) {}
    void add(const QByteArray& bytes) override {
        // Counts the bytes of all files, not just this one, and refuses the whole chunk: with a
        // limit of 100 and 90 held, 11 bytes throw and 10 go in.
        if (owner_.heldBytes() + bytes.size() > owner_.limit_) throw ClipFilesError("memory clip store full");
        bytes_->append(bytes);
    }
    void close() override {}

private:
    MemoryClipFiles& owner_;
    std::shared_ptr<QByteArray> bytes_;
};

std::shared_ptr<QByteArray> MemoryClipFiles::find(const QString& name) const {
    for (const auto& [n, b] : files_)
        if (n == name) return b;
    return nullptr;
}

std::unique_ptr<ClipSink> MemoryClipFiles::write(const QString& name, bool truncate) {
    checkName(name);
    auto existing = find(name);
    if (!truncate && existing) return std::make_unique<Sink>(*this, existing);
    auto fresh = std::make_shared<QByteArray>();
    bool replaced = false;
    for (auto& [n, b] : files_)
        if (n == name) {
            // A new array replaces the old one instead of clearing it, so a sink still open on the
            // old bytes no longer writes into this file.
            b = fresh;
            replaced = true;
        }
    if (!replaced) files_.emplace_back(name, fresh);
    return std::make_unique<Sink>(*this, fresh);
}

QByteArray MemoryClipFiles::read(const QString& name, qint64 from, qint64 count) {
    const auto b = find(name);
    if (!b) return {};
    const qint64 n = b->size();
    const qint64 a = std::clamp<qint64>(from, 0, n);
    const qint64 e = std::clamp<qint64>(from + count, 0, n);
    return e > a ? b->mid(a, e - a) : QByteArray();
}

qint64 MemoryClipFiles::length(const QString& name) {
    const auto b = find(name);
    return b ? b->size() : 0;
}

QStringList MemoryClipFiles::names() {
    QStringList out;
    for (const auto& [n, b] : files_) out << n;
    return out;
}

void MemoryClipFiles::remove(const QString& name) {
    std::erase_if(files_, [&](const auto& e) { return e.first == name; });
}

qint64 MemoryClipFiles::heldBytes() const {
    qint64 sum = 0;
    for (const auto& [n, b] : files_) sum += b->size();
    return sum;
}

// --- the phone's address -----------------------------------------------------------

std::optional<QString> phoneAddressNearIn(const QString& address, const QStringList& interfaces) {
    const auto camera = rt::IpAddress::parse(address.trimmed());
    if (!camera || camera->v6) return std::nullopt;
    // Dropping the low 8 bits leaves the /24 network part, which is compared with each own
    // address; the first match in interface order wins.
    const quint32 net = *camera->ipv4() >> 8;
    for (const QString& a : interfaces) {
        const auto own = rt::IpAddress::parse(a);
        if (own && !own->v6 && (*own->ipv4() >> 8) == net) return own->toString();
    }
    return std::nullopt;
}

std::optional<QString> phoneAddressNear(const QString& address) { return phoneAddressNearIn(address, rt::ownAddresses()); }

}  // namespace mer
