#pragma once
// The HTTP client interface, the Qt client (in the network module, runtime/net.h)
// and the failure it raises.
#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace rt {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;  // sent in this order
    QByteArray body;      // sent when non-empty or when hasBody is set
    bool hasBody = false;
    // Limit while waiting for the status line and headers, then again while
    // reading the whole body. Zero means no limit.
    std::chrono::milliseconds headerTimeout{12000};
    std::chrono::milliseconds bodyTimeout{12000};
    // Called as body bytes arrive (received, total or -1).
    std::function<void(qint64, qint64)> onProgress;
    // The largest answer body taken; a longer one (announced or received)
    // fails with "too_large" instead of growing without bound. Zero or less
    // takes any size (for the few downloads that must).
    qint64 maxBodyBytes = kDefaultMaxBody;
    // Qt adds an Accept-Language header of the system's languages when the
    // request has none; false names no language instead ("*", any language:
    // Qt cannot leave the header out).
    bool systemAcceptLanguage = true;

    static constexpr qint64 kDefaultMaxBody = qint64(64) * 1024 * 1024;
    // Off: a redirect status comes back to the caller as it is.
    bool followRedirects = true;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;  // names in lower case
    QByteArray body;

    // The first header of that name (case-insensitive), or a null QByteArray.
    QByteArray header(const QByteArray& name) const;
};

// A request that did not complete. `reason` is "timeout" when a limit ran out,
// else a short stable name of the failure: "connection_refused",
// "connection_closed" (dropped before the answer was complete), "host_not_found",
// "tls_error", "redirect_error" (too many, or to an address that does not
// read), "insecure_redirect" (from https to http, or to plain http off this
// machine: refused before anything is sent there),
// "too_large" (the answer body is longer than the request's maxBodyBytes),
// "protocol_error", "invalid_request" (not http/https, or a header with line
// breaks), "cancelled" (the client went away first) or "network_error".
class HttpFailure : public Error {
public:
    explicit HttpFailure(QString reason)
        : Error(QStringLiteral("http"), reason, reason.toStdString()), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// The body of a streamed answer, read chunk by chunk.
class HttpBodyStream {
public:
    virtual ~HttpBodyStream() = default;
    // The next chunk of bytes (never empty), or nullopt at the end of the body.
    // Raises HttpFailure when the transfer breaks off, once the bytes that
    // arrived have been handed over ("connection_closed" also for a body that
    // ends short of its Content-Length; "cancelled" after cancel()).
    virtual Task<std::optional<QByteArray>> next() = 0;
    // Stops the transfer; a waiting or later next() ends with HttpFailure("cancelled").
    virtual void cancel() = 0;
    // The most bytes the transport held at once that were not read yet: what
    // a slow reader lets pile up (bounded by the client's read buffer).
    virtual qint64 peakBuffered() const { return 0; }
};

// The head of an answer whose body is read as it arrives.
struct HttpStream {
    int status = 0;
    HttpHeaders headers;  // names in lower case
    std::shared_ptr<HttpBodyStream> body;

    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends the request; gives the reply whatever its status. Raises HttpFailure.
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
    // Sends the request and completes once the status and headers are in
    // (within headerTimeout); the body is then read through the stream, with
    // no time limit of its own and no redirect followed. The request goes out
    // once only: a connection that drops is a failure of the stream, never a
    // request sent again. This base form sends the request whole and hands the
    // body over as one chunk; clients that can stream do better.
    virtual Task<HttpStream> open(HttpRequest request);
};

// One part of a multipart/form-data body.
struct MultipartPart {
    QByteArray name;
    QByteArray filename;      // empty for a text field
    QByteArray contentType;   // empty for a text field
    QByteArray data;
};

// Builds a multipart/form-data body; gives (content type with boundary, body).
// Without a boundary a random one is chosen that occurs in no part. Quotes,
// backslashes and control characters (line breaks, NUL, the rest of C0 and
// DEL) in names and file names are percent-encoded ("%22", "%5C", "%0D").
// Throws std::invalid_argument for a given boundary that is malformed or
// occurs in a part.
std::pair<QByteArray, QByteArray> buildMultipart(const QList<MultipartPart>& parts,
                                                 const QByteArray& boundary = {});

// The real client on QNetworkAccessManager, living on the calling (UI) thread
// and made at its first request, when the network module loads (runtime/net.h);
// `clock` runs the time limits, which start afresh for every redirect hop. TLS
// errors are never ignored. Redirects are followed (at most 20) as browsers do:
// 303, and 301/302 after a POST, continue as a GET without body; 307/308 repeat
// method and body; never from https to http; Authorization and Cookie headers
// are dropped when the redirect leaves the origin. Cookies are neither stored
// nor added; a body without a Content-Type header goes as application/octet-stream.
// Destroying the client ends its open requests with HttpFailure("cancelled").
std::unique_ptr<HttpClient> makeQtHttpClient(Clock& clock = Clock::system());

}  // namespace rt
