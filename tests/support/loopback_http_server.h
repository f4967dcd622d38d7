#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: records every request byte for
// byte and plays scripted answers (status, headers, body, delays, dropped
// connections, chunked bodies).
#include "runtime/http_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace mtest {

struct RecordedRequest {
    QByteArray raw;          // every byte of the request as received
    QByteArray requestLine;  // "GET /a?b=1 HTTP/1.1"
    QByteArray method;
    QByteArray target;       // "/a?b=1"
    QByteArray version;      // "HTTP/1.1"
    rt::HttpHeaders headers; // as received: order and case kept
    QByteArray body;
    int connection = 0;      // which accepted connection it came on (1, 2, ...)

    // The first header of that name (case-insensitive), or a null QByteArray.
    QByteArray header(const QByteArray& name) const;
    // The target without its query.
    QByteArray path() const;
};

struct ScriptedReply {
    enum class Drop {
        None,
        AfterRequest,  // close as soon as the request has arrived
        MidBody,       // close after `dropAt` body bytes
    };

    int status = 200;
    QByteArray reason;          // empty: the usual phrase of the status
    rt::HttpHeaders headers;    // sent in this order after the status line
    QByteArray body;
    bool chunked = false;       // Transfer-Encoding: chunked
    qsizetype chunkSize = 0;    // payload bytes per chunk; 0 sends one chunk
    bool contentLength = true;  // add Content-Length (not for chunked); false ends the body by closing
    std::chrono::milliseconds headerDelay{0};  // wait before the status line
    // Body offsets count bytes as sent on the wire (chunk framing included).
    qsizetype pauseAt = -1;                    // send this many body bytes, then
    std::chrono::milliseconds pause{0};        // wait this long, then the rest
    Drop drop = Drop::None;
    qsizetype dropAt = 0;

    static ScriptedReply ok(QByteArray body, QByteArray contentType = "text/plain");
    static ScriptedReply withStatus(int status, QByteArray body = {});
    static ScriptedReply redirect(int status, QByteArray location);
    static ScriptedReply dropAfterRequest();
};

class LoopbackHttpServer : public QObject {
public:
    // Listens on 127.0.0.1 on a free port, or on `port` when given; throws
    // std::runtime_error if it cannot.
    explicit LoopbackHttpServer(quint16 port = 0);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port><pathAndQuery>
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Who answers a request, first match wins: the handler (when it gives a
    // reply), the script of the request's path (every time), the queue (each
    // reply once, in order), the fallback (404 unless set).
    void setHandler(std::function<std::optional<ScriptedReply>(const RecordedRequest&)> handler);
    void on(const QByteArray& path, ScriptedReply reply);
    void enqueue(ScriptedReply reply);
    void setFallback(ScriptedReply reply);

    const QList<RecordedRequest>& requests() const { return requests_; }
    // Off: requests are answered but not kept (long benchmark runs).
    void setRecording(bool on) { recording_ = on; }
    int connectionsAccepted() const { return accepted_; }
    // The largest request body taken (64 MiB unless set): a request that
    // declares more is answered 413 and its connection closed.
    void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }
    // Runs the event loop until `count` requests have arrived or the time ran out.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    class Connection;

private:
    friend class Connection;
    ScriptedReply replyFor(const RecordedRequest& request);
    void recordRequest(const RecordedRequest& request) {
        if (recording_) requests_.append(request);
    }
    void connectionEnded(Connection* c);

    QTcpServer* server_ = nullptr;
    std::function<std::optional<ScriptedReply>(const RecordedRequest&)> handler_;
    std::vector<std::pair<QByteArray, ScriptedReply>> byPath_;
    std::vector<ScriptedReply> queue_;
    ScriptedReply fallback_;
    QList<RecordedRequest> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int accepted_ = 0;
    bool recording_ = true;
    qint64 maxBodyBytes_ = qint64(64) << 20;
};

}  // namespace mtest
