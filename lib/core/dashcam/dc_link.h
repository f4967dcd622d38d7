#pragma once
// What every camera family shares: the camera link (one conversation with one
// camera: requests, ranged downloads, the short log shown by the camera
// test, and the pause flags), the driver interface, the records that travel
// between drivers and the service, and the shared readers of clip times,
// file names, XML elements and script variables.
#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/http_client.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mer {

// The one failure of the camera side: a short code and a detail text.
// Domain "dashcam"; code() is the short code.
class DcException : public rt::Error {
public:
    explicit DcException(QString code, QString detail = {});
    const QString& detail() const { return detail_; }
    // "DcException(code)" or "DcException(code: detail)".
    QString toString() const;

private:
    QString detail_;
};

struct DashClip {
    QString path;
    QString name;
    std::optional<qint64> size;
    bool sizeExact = false;
    std::optional<rt::Instant> at;
    bool locked = false;
    bool operator==(const DashClip&) const = default;
};

struct DcProbe {
    bool ok = false;
    QString info;
};

struct DcAnswer {
    int status = 0;
    QString body;
    bool success() const { return status >= 200 && status <= 299; }
};

struct DcBody {
    std::shared_ptr<rt::HttpBodyStream> bytes;
    qint64 from = 0;
    std::optional<qint64> total;
};

// The length a Content-Length header gives; none when it is absent, not
// digits or negative.
std::optional<qint64> contentLengthOf(const QByteArray& header);
// The first byte and the whole length a Content-Range header gives
// ("bytes 100-199/1000"; the whole length is none for "*"); none when it
// gives no first byte that can be read.
struct DcRange {
    qint64 from = 0;
    std::optional<qint64> total;
};
std::optional<DcRange> contentRangeOf(const QByteArray& header);
// A whole number an answer writes as text (blanks around it allowed); none
// when there is no text or it is not one.
std::optional<qint64> wholeIn(const std::optional<QString>& text);

enum class DcTrust { documented, community, thin };
QString toString(DcTrust trust);

// A TCP connection to a camera.
class DcSocket {
public:
    virtual ~DcSocket() = default;
    // The next chunk received, or nullopt when the connection ended.
    virtual rt::Task<std::optional<QByteArray>> next() = 0;
    // Queues bytes for sending without waiting.
    virtual void add(const QByteArray& bytes) = 0;
    // Ends the connection in both directions at once; a waiting next() ends.
    virtual void close() = 0;
};

// Opens a TCP connection (host, port, time-out); fails when it cannot.
using DcConnect = std::function<rt::Task<std::shared_ptr<DcSocket>>(QString host, int port, rt::Micros timeout)>;
// This device's address on the camera's network for a camera host, or none.
using DcPhoneAddress = std::function<std::optional<QString>(QString host)>;
using DcWait = std::function<rt::Task<void>(rt::Micros)>;

// How the service reaches a camera beyond HTTP: TCP connections to it and
// this device's own address on its network. Both must be given; the device's
// own are deviceReach() (camera_socket.h).
struct DcReach {
    DcConnect connect;
    DcPhoneAddress phoneAddress;
    // No camera socket: every connection fails as "no-socket" and this
    // device's address on the camera's network is never known, so nothing
    // but the service's HTTP client is ever used (tests, tools).
    static DcReach noSocket();
};

class DcLink {
public:
    static constexpr int kMaxNotes = 80;
    static constexpr int kNoteChars = 320;
    // Bodies read whole (answers, pages) are limited to maxBody, a longer one
    // fails as "bad-answer": kMaxBody, or kMaxListing while a driver lists the
    // camera's clips (tens of thousands of entries on a large card).
    static constexpr qint64 kMaxBody = 8LL * 1024 * 1024;
    static constexpr qint64 kMaxListing = 64LL * 1024 * 1024;

    DcLink(rt::HttpClient& client, QUrl base, DcConnect connect, DcPhoneAddress phoneAddress,
           rt::Micros fastTimeout, DcWait wait);

    rt::HttpClient& client;
    const QUrl base;
    const DcConnect connect;
    const DcPhoneAddress phoneAddress;
    const rt::Micros fastTimeout;
    const rt::Micros slowTimeout{std::chrono::seconds(30)};
    const DcWait wait;
    // The clock of the socket camera's answer time-outs (none: no limit).
    rt::Clock* clock = nullptr;
    QStringList notes;
    qint64 maxBody = kMaxBody;
    bool paused = false;
    bool needsPause = false;
    bool recUnconfirmed = false;

    // The camera's own scheme and authority with `path` as it stands (a "/"
    // put in front when missing). The result always stays on the camera's
    // host and port.
    QUrl at(const QString& path) const;
    rt::Task<DcAnswer> get(QString path, bool fast = false, rt::HttpHeaders headers = {});
    rt::Task<DcAnswer> post(QString path, QString body, bool fast = false, rt::HttpHeaders headers = {});
    // Every status comes back; fails only for transport problems ("no-answer")
    // and for an answer above maxBody ("bad-answer").
    rt::Task<DcAnswer> send(QByteArray method, QUrl address, std::optional<QString> body = std::nullopt,
                            bool fast = false, rt::HttpHeaders headers = {});
    // Opens a download from byte `from` ("range" header when above 0).
    rt::Task<DcBody> download(QUrl address, qint64 from = 0);

    // Adds a note line within the bounds (80 lines, 320 characters).
    void note(const QString& line);

private:
    QString pathOf(const QUrl& address) const;
};
using DcLinkPtr = std::shared_ptr<DcLink>;

// The driver of one camera family. Stateless: what lasts for a round lives in
// the link, which is handed over by shared pointer so that it outlives every
// suspended call.
class DashCamDriver {
public:
    virtual ~DashCamDriver() = default;
    virtual QString id() const = 0;
    virtual QString label() const = 0;
    virtual QString defaultAddress() const = 0;
    virtual DcTrust trust() const = 0;
    virtual bool pausesRecording() const { return false; }

    virtual rt::Task<DcProbe> probe(DcLinkPtr link) const = 0;
    virtual rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const = 0;
    virtual rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const = 0;
    virtual rt::Task<void> done(DcLinkPtr link) const;
};

// The driver's clip list, read with the listing cap (kMaxListing) on the
// link's whole bodies.
rt::Task<QList<DashClip>> listClips(const DashCamDriver* driver, DcLinkPtr link, bool mayPause);

// The typed (or default) address as an http(s) address with a host, or none.
std::optional<QUrl> cameraAddress(const QString& text);

// --- shared readers ------------------------------------------------------------

// The recording time in a clip's file name (first match only), or none.
std::optional<rt::Instant> stampIn(const QString& fileName);
// A date and time inside a text ("2024/3/5 7:03:09"), carried over when out of range.
std::optional<rt::Instant> clockIn(const QString& text);
// A video file name: .mp4 .mov .ts .avi .mkv .m4v, any case.
bool videoExt(const QString& name);
// The trimmed text of the first element <name>…</name> without "<" inside.
std::optional<QString> tagIn(const QString& xml, const QString& name);
// The value of the first `var name = "…"` assignment, untrimmed.
std::optional<QString> varIn(const QString& text, const QString& name);
// Each "/"-separated piece percent-encoded as a URI component.
QString encodePath(const QString& path);

}  // namespace mer
