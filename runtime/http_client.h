#pragma once
// The HTTP client interface, its Qt implementation and the failure it raises.
#include "runtime/task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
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
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;  // names in lower case
    QByteArray body;

    // The first header of that name (case-insensitive), or a null QByteArray.
    QByteArray header(const QByteArray& name) const;
};

// A request that did not complete. `reason` is "timeout" when a limit ran out,
// else a short stable name of the failure ("connection_refused",
// "connection_closed", "host_not_found", "tls_error", "protocol_error", "network_error").
class HttpFailure : public std::runtime_error {
public:
    explicit HttpFailure(QString reason)
        : std::runtime_error(reason.toStdString()), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends the request; gives the reply whatever its status. Raises HttpFailure.
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

// One part of a multipart/form-data body.
struct MultipartPart {
    QByteArray name;
    QByteArray filename;      // empty for a text field
    QByteArray contentType;   // empty for a text field
    QByteArray data;
};

// Builds a multipart/form-data body; gives (content type with boundary, body).
std::pair<QByteArray, QByteArray> buildMultipart(const QList<MultipartPart>& parts,
                                                 const QByteArray& boundary = {});

// The real client on QNetworkAccessManager. TLS errors are never ignored;
// redirects are followed as the platform does for safe redirects.
std::unique_ptr<HttpClient> makeQtHttpClient();

}  // namespace rt
