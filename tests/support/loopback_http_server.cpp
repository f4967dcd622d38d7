/*
 * Plays scripted HTTP/1.1 replies over real loopback sockets, driven by the Qt event loop of the
 * thread that owns the server. Each accepted socket gets a Connection that gathers bytes, cuts one
 * complete request out of them, hands it to the server to be recorded and matched to a reply, then
 * sends that reply in up to three stages: head, part of the body, rest. While a reply is under
 * way, further bytes only pile up in the buffer. A connection that ends reports this once, and the
 * server destroys it on a later turn of the event loop.
 */
#include "tests/support/loopback_http_server.h"

#include "runtime/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

namespace mtest {

namespace loopback_http_impl {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Any other code still gives a well-formed status line: 418 goes out as "HTTP/1.1 418 Status"
    // unless the reply brings its own reason.
    default: return "Status";
    }
}

bool hasHeader(const rt::HttpHeaders& headers, const QByteArray& name) {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Frames the payload as chunks: size in hex, CRLF, data, CRLF. "hello world" (11 bytes) with a
// chunk size of 4 gives chunks of 4, 4 and 3 bytes; a chunk of 26 bytes is announced as "1a". An
// empty payload skips the loop and leaves only the closing "0" chunk.
QByteArray chunkedBody(const QByteArray& payload, qsizetype chunkSize) {
    QByteArray out;
    // At least 1, so the step stays positive for an empty payload too.
    const qsizetype step = chunkSize > 0 ? chunkSize : std::max<qsizetype>(payload.size(), 1);
    for (qsizetype at = 0; at < payload.size(); at += step) {
        const QByteArray part = payload.mid(at, step);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

constexpr qsizetype kMaxHeaderBytes = 1 << 20;

// The body length a request's Content-Length headers give: none when it has
// none, -1 when one is not a plain decimal number, the headers disagree or the
// number does not fit.
std::optional<qint64> declaredLength(const rt::HttpHeaders& headers, bool* bad) {
    std::optional<qint64> length;
    for (const auto& [k, v] : headers) {
        if (k.compare("content-length", Qt::CaseInsensitive) != 0) continue;
        // Eighteen digits at most stay below the largest qint64 (about 9.2e18). The digit test
        // also refuses signs such as "+5", which toLongLong would accept.
        bool ok = !v.isEmpty() && v.size() <= 18;
        for (const char c : v) ok = ok && c >= '0' && c <= '9';
        const qint64 n = ok ? v.toLongLong(&ok) : -1;
        // Repeated headers pass when they give the same number: "5" and "5" mean 5, while "5" and
        // "6" make the request bad.
        if (!ok || (length && *length != n)) {
            *bad = true;
            return std::nullopt;
        }
        length = n;
    }
    return length;
}

}  // namespace loopback_http_impl

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// This is what the scripts of on() are matched against, so "/a?b=1" finds the script for "/a".
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

ScriptedReply ScriptedReply::ok(QByteArray body, QByteArray contentType) {
    ScriptedReply r;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

ScriptedReply ScriptedReply::withStatus(int status, QByteArray body) {
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

ScriptedReply ScriptedReply::redirect(int status, QByteArray location) {
    ScriptedReply r;
    r.status = status;
    r.headers.append({"Location", std::move(location)});
    return r;
}

ScriptedReply ScriptedReply::dropAfterRequest() {
    ScriptedReply r;
    r.drop = Drop::AfterRequest;
    return r;
}

// One accepted connection: reads requests one after the other and answers
// each before reading the next.
class LoopbackHttpServer::Connection {
public:
    Connection(LoopbackHttpServer& server, QTcpSocket* socket, int number)
        : server_(server), socket_(socket), number_(number) {
        // Bytes are buffered even while an answer is under way, so pipelined requests are kept
        // until their turn. The context object ties these handlers to the life of the connection,
        // which is no QObject itself.
        QObject::connect(socket_, &QTcpSocket::readyRead, &context_, [this] {
            buffer_ += socket_->readAll();
            nextRequest();
        });
        QObject::connect(socket_, &QTcpSocket::disconnected, &context_, [this] { end(); });
    }

    ~Connection() {
        timer_.cancel();
        // Must come before abort(), which can emit disconnected at once and would run end() on an
        // object that is being destroyed.
        QObject::disconnect(socket_, nullptr, &context_, nullptr);
        socket_->abort();
        socket_->deleteLater();
    }

private:
    // Takes at most one request from the buffer. It is called again on each arrival of data, so a
    // request whose body is incomplete is parsed afresh from its head until all of it is there;
    // nothing is removed from the buffer before that.
    void nextRequest() {
        if (answering_ || ended_) return;
        const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // The limit applies only while the blank line that ends the head is missing; the
            // connection is then closed without a reply.
            if (buffer_.size() > loopback_http_impl::kMaxHeaderBytes) close();
            return;
        }
        RecordedRequest r;
        r.connection = number_;
        // Splitting at the line feed leaves a carriage return on each line, which is cut off
        // below. value() yields an empty array for a missing part, so a short request line leaves
        // the method, target or version empty.
        const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
        r.requestLine = lines.value(0).trimmed();
        const QList<QByteArray> parts = r.requestLine.split(' ');
        r.method = parts.value(0);
        r.target = parts.value(1);
        r.version = parts.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            // Skips lines with no colon or with nothing before it.
            if (colon <= 0) continue;
            r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // A length that is no number, or one the server will not hold, is
        // answered at once and the connection closed: what follows the head
        // cannot be told apart from the next request.
        bool badLength = false;
        // Without a Content-Length the request counts as having no body.
        const qint64 length = loopback_http_impl::declaredLength(r.headers, &badLength).value_or(0);
        if (badLength || length > server_.maxBodyBytes_) {
            ScriptedReply refusal =
                ScriptedReply::withStatus(badLength ? 400 : 413, badLength ? "bad Content-Length\n" : "request body too large\n");
            refusal.headers.append({"Content-Type", QByteArray("text/plain")});
            buffer_.clear();
            // A refused request is not recorded, so requests() and waitForRequests() do not see
            // it.
            answer(r, std::move(refusal), true);
            return;
        }
        // The 4 is the blank-line marker itself: with the marker at offset 40 and a length of 5,
        // the request takes 49 bytes, and whatever follows belongs to the next one.
        const qsizetype total = headEnd + 4 + qsizetype(length);
        if (buffer_.size() < total) return;  // the body is still on its way
        r.raw = buffer_.left(total);
        r.body = buffer_.mid(headEnd + 4, length);
        buffer_.remove(0, total);
        // Recorded before the reply is chosen, so a handler already finds the request in
        // requests() while recording is on.
        server_.recordRequest(r);
        answer(r, server_.replyFor(r));
    }

    void answer(const RecordedRequest& request, ScriptedReply reply, bool thenClose = false) {
        // Stays set through delays and pauses until sendRest() has written everything, which holds
        // back nextRequest().
        answering_ = true;
        if (reply.drop == ScriptedReply::Drop::AfterRequest) {
            close();
            return;
        }
        reply_ = std::move(reply);
        // The body is left out for these, but a HEAD reply still announces the Content-Length that
        // the full body would have.
        const bool noBody = request.method == "HEAD" || reply_.status == 204 || reply_.status == 304 ||
                            (reply_.status >= 100 && reply_.status < 200);
        // With neither chunks nor a length, the client can find the end of the body only by the
        // close. Decided before the head is built, since the head announces it.
        closeAfter_ = thenClose || request.header("connection").compare("close", Qt::CaseInsensitive) == 0 ||
                      (!reply_.chunked && !reply_.contentLength);

        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply_.status) + ' ' +
                          (reply_.reason.isEmpty() ? loopback_http_impl::reasonPhrase(reply_.status) : reply_.reason) +
                          "\r\n";
        for (const auto& [k, v] : reply_.headers) head += k + ": " + v + "\r\n";
        if (reply_.chunked) {
            // A framing header set by the script wins over the generated one, so a test can send a
            // value of its own.
            if (!loopback_http_impl::hasHeader(reply_.headers, "transfer-encoding"))
                head += "Transfer-Encoding: chunked\r\n";
        } else if (reply_.contentLength && reply_.status != 204 && reply_.status != 304 &&
                   !loopback_http_impl::hasHeader(reply_.headers, "content-length")) {
            head += "Content-Length: " + QByteArray::number(reply_.body.size()) + "\r\n";
        }
        if (closeAfter_ && !loopback_http_impl::hasHeader(reply_.headers, "connection")) head += "Connection: close\r\n";
        head += "\r\n";
        head_ = head;
        // Framing is applied here, so pauseAt and dropAt count chunk sizes and line ends as well
        // as payload.
        wireBody_ = noBody ? QByteArray()
                    : reply_.chunked ? loopback_http_impl::chunkedBody(reply_.body, reply_.chunkSize)
                                     : reply_.body;

        if (reply_.headerDelay.count() > 0)
            timer_ = rt::Timer(rt::Clock::system(), reply_.headerDelay, [this] { sendHead(); });
        else
            sendHead();
    }

    void sendHead() {
        socket_->write(head_);
        const bool dropping = reply_.drop == ScriptedReply::Drop::MidBody;
        // Drops right away when the drop comes no later than the pause. With dropAt 3 and pauseAt
        // 4, three bytes go out and the pause is not reached; with dropAt 7, four go out now and
        // three after the pause.
        if (dropping && (reply_.pauseAt < 0 || reply_.dropAt <= reply_.pauseAt)) {
            socket_->write(wireBody_.left(reply_.dropAt));
            close();
            return;
        }
        // A pause at or beyond the end of the body is ignored.
        if (reply_.pauseAt >= 0 && reply_.pauseAt < wireBody_.size()) {
            socket_->write(wireBody_.left(reply_.pauseAt));
            sent_ = reply_.pauseAt;
            timer_ = rt::Timer(rt::Clock::system(), reply_.pause, [this] { sendRest(); });
            return;
        }
        sent_ = 0;
        sendRest();
    }

    void sendRest() {
        if (reply_.drop == ScriptedReply::Drop::MidBody) {
            // Sends only what lies between the bytes already sent and the drop point.
            socket_->write(wireBody_.mid(sent_, std::max<qsizetype>(0, reply_.dropAt - sent_)));
            close();
            return;
        }
        socket_->write(wireBody_.mid(sent_));
        wireBody_.clear();
        if (closeAfter_) {
            close();
            return;
        }
        answering_ = false;
        // The next request waits for the event loop: requests sent back to
        // back are answered one after the other, never one inside another.
        if (!buffer_.isEmpty()) QMetaObject::invokeMethod(&context_, [this] { nextRequest(); }, Qt::QueuedConnection);
    }

    // Closes after what was written has gone out.
    void close() {
        // Set first so that data still arriving starts no new request.
        ended_ = true;
        socket_->disconnectFromHost();
        // A socket that is already down emits no further disconnected signal, so the end is
        // reported by hand. If the signal did fire inside disconnectFromHost(), the flag in end()
        // makes this second call harmless.
        if (socket_->state() == QAbstractSocket::UnconnectedState) end();
    }

    void end() {
        ended_ = true;
        // Stops a delayed head or paused body from being written to a closed socket.
        timer_.cancel();
        if (reported_) return;
        reported_ = true;
        server_.connectionEnded(this);
    }

    LoopbackHttpServer& server_;
    QTcpSocket* socket_;
    int number_;
    // Receiver of the socket signals and queued calls; destroyed with the connection, it takes any
    // call still waiting with it.
    QObject context_;
    QByteArray buffer_;
    bool answering_ = false;
    bool ended_ = false;
    bool reported_ = false;
    bool closeAfter_ = false;
    ScriptedReply reply_;
    QByteArray head_;
    QByteArray wireBody_;
    qsizetype sent_ = 0;
    rt::Timer timer_;
};

LoopbackHttpServer::LoopbackHttpServer(quint16 port) : server_(new QTcpServer(this)) {
    fallback_ = ScriptedReply::withStatus(404);
    if (!server_->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("loopback server cannot listen: " + server_->errorString().toStdString());
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            // The socket starts as a child of the QTcpServer. Detached, it belongs to the
            // Connection alone, whose destructor disposes of it.
            s->setParent(nullptr);
            connections_.push_back(std::make_unique<Connection>(*this, s, ++accepted_));
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_->close();
    // Connections refer back to this server, so they go while its members still exist.
    connections_.clear();
}

quint16 LoopbackHttpServer::port() const { return server_->serverPort(); }

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::setHandler(std::function<std::optional<ScriptedReply>(const RecordedRequest&)> handler) {
    handler_ = std::move(handler);
}

void LoopbackHttpServer::on(const QByteArray& path, ScriptedReply reply) {
    // Setting a path again replaces its reply, so each path has one entry.
    for (auto& [p, r] : byPath_)
        if (p == path) {
            r = std::move(reply);
            return;
        }
    byPath_.emplace_back(path, std::move(reply));
}

void LoopbackHttpServer::enqueue(ScriptedReply reply) { queue_.push_back(std::move(reply)); }

void LoopbackHttpServer::setFallback(ScriptedReply reply) { fallback_ = std::move(reply); }

ScriptedReply LoopbackHttpServer::replyFor(const RecordedRequest& request) {
    if (handler_)
        if (auto r = handler_(request)) return *r;
    for (const auto& [p, r] : byPath_)
        if (p == request.path()) return r;
    if (!queue_.empty()) {
        ScriptedReply r = std::move(queue_.front());
        queue_.erase(queue_.begin());
        return r;
    }
    return fallback_;
}

void LoopbackHttpServer::connectionEnded(Connection* c) {
    // Not deleted here: the connection may be inside one of its own calls.
    QMetaObject::invokeMethod(
        this,
        [this, c] {
            // The pointer is only compared, so nothing happens if the connection is already gone.
            for (auto it = connections_.begin(); it != connections_.end(); ++it)
                if (it->get() == c) {
                    connections_.erase(it);
                    return;
                }
        },
        Qt::QueuedConnection);
}

// Counts all recorded requests so far, not just new ones. The server works in this same thread, so
// events must be processed here for requests to arrive. With recording off the count does not
// grow, and the wait can run to its timeout.
bool LoopbackHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (requests_.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return requests_.size() >= count;
}

}  // namespace mtest
