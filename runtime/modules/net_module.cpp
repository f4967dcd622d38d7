// The network module: the HTTP client on QNetworkAccessManager and TCP
// connections on QTcpSocket, loaded at first use (runtime/net.h).
#include "runtime/net_module.h"

#include "runtime/http_client.h"
#include "runtime/net.h"
#include "runtime/net_address.h"
#include "runtime/numbers.h"
#include "runtime/waker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace rt {

namespace http_client_impl {

// The bytes of a head's text, for the number readers.
std::string_view latin(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// Resumes the awaiting coroutine, from the event loop, once the reply has
// finished: the coroutine may then let go of the reply, its client or what
// owns them without doing so inside the reply's own signal.
struct ReplyFinished {
    QNetworkReply* reply;
    Waker waker{};
    QMetaObject::Connection conn{};
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        waker.arm(h);
        conn = QObject::connect(reply, &QNetworkReply::finished, reply, waker.trigger());
    }
    void await_resume() noexcept { QObject::disconnect(conn); }
    ~ReplyFinished() { QObject::disconnect(conn); }
};

// Owns a reply of the manager: lets it go once its caller is done. The
// manager deletes its replies when it goes, so the reply may already be gone.
class ReplyHold {
public:
    explicit ReplyHold(QNetworkReply* r) : reply_(r) {}
    ~ReplyHold() {
        if (reply_) reply_->deleteLater();
    }
    ReplyHold(const ReplyHold&) = delete;
    ReplyHold& operator=(const ReplyHold&) = delete;
    QNetworkReply* get() const { return reply_.data(); }
    explicit operator bool() const { return !reply_.isNull(); }

private:
    QPointer<QNetworkReply> reply_;
};

// Errors that Qt derives from an HTTP status: the reply is still an answer.
bool isStatusError(QNetworkReply::NetworkError e) {
    const int c = static_cast<int>(e);
    return (c >= 201 && c <= 299 && e != QNetworkReply::ContentReSendError) ||
           e == QNetworkReply::ProtocolInvalidOperationError /* 400 */ || (c >= 401 && c <= 499);
}

QString failureReason(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection_refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection_closed");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host_not_found");
    case QNetworkReply::TimeoutError: return QStringLiteral("timeout");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("tls_error");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("redirect_error");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return QStringLiteral("protocol_error");
    default: return QStringLiteral("network_error");
    }
}

bool hasLineBreak(const QByteArray& s) { return s.contains('\r') || s.contains('\n') || s.contains('\0'); }

bool validHeaderName(const QByteArray& name) {
    if (name.isEmpty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':') return false;
    }
    return true;
}

// The time limit of one request: aborts the reply when it runs out.
struct RequestLimit {
    RequestLimit(Clock& c, QNetworkReply* r) : clock(c), reply(r) {}
    Clock& clock;
    QPointer<QNetworkReply> reply;
    bool timedOut = false;
    Timer timer;

    void arm(std::chrono::milliseconds ms) {
        if (ms.count() <= 0) {
            timer = Timer();
            return;
        }
        timer = Timer(clock, std::chrono::duration_cast<Micros>(ms), [this] {
            timedOut = true;
            if (reply) reply->abort();
        });
    }
};

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

bool isPlainHttp(const QUrl& url) { return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0; }

bool isHttpUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void removeHeaders(HttpHeaders& headers, std::initializer_list<const char*> names) {
    headers.removeIf([&](const std::pair<QByteArray, QByteArray>& h) {
        for (const char* n : names)
            if (h.first.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    });
}

// Qt's network stack puts the system's languages into every request without
// an Accept-Language header and cannot leave the header out; "*" (any
// language) is the value that names no preference.
constexpr char kNoLanguage[] = "*";

// The body length the answer announces, as Qt read it from Content-Length;
// none when the answer gives none it could read.
std::optional<qint64> announcedLength(QNetworkReply* reply) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return std::nullopt;
    return length.value<qint64>();
}

// Qt takes a connection that closes in the middle of a body for the body's
// end once it has handed over what arrived, whatever length the answer
// announced: a body shorter than its Content-Length is a transfer that broke
// off. (Qt drops the header when it decompresses an answer itself, and an
// answer to HEAD, a 204 or a 304 announces a body it does not carry.)
bool cutShort(QNetworkReply* reply, const QByteArray& method, qint64 delivered) {
    if (method == "HEAD") return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 204 || status == 304 || (status >= 100 && status < 200)) return false;
    const std::optional<qint64> announced = announcedLength(reply);
    return announced && delivered < *announced;
}

// At most this many redirects are followed for one request.
constexpr int kMaxRedirects = 20;

// Qt's buffer of answer bytes not yet read: a whole answer is drained into
// its own body as it arrives.
constexpr qint64 kReadBuffer = 1 << 20;
// A streamed answer's bytes held for its reader, beyond which the sender
// waits for the reader.
constexpr qint64 kStreamBuffer = 1 << 20;
// An announced length is reserved up front only up to this.
constexpr qint64 kReserveLimit = qint64(256) << 20;

class SocketStream;

class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(Clock& clock) : clock_(clock) {
        manager_.setAutoDeleteReplies(false);
    }
    ~QtHttpClient() override;

    Task<HttpResponse> send(HttpRequest request) override;
    Task<HttpStream> open(HttpRequest request) override;

private:
    // One request and its answer, without following redirects.
    Task<HttpResponse> exchange(const HttpRequest& request);
    // Starts the request; Qt keeps at most `readBuffer` bytes of the answer
    // that were not read yet.
    QNetworkReply* start(const HttpRequest& request, qint64 readBuffer);

    Clock& clock_;
    QNetworkAccessManager manager_;
    QList<QPointer<QNetworkReply>> inFlight_;
    QList<std::weak_ptr<SocketStream>> streams_;
    Liveness liveness_;
};

// Redirects are followed here rather than inside Qt, the way browsers do:
// 303 (and 301/302 after a POST) turn into a GET without a body, 307/308 repeat
// the method and body, https never leads to http, plain http leads only to
// this machine, and credentials are not carried to another origin.
Task<HttpResponse> QtHttpClient::send(HttpRequest request) {
    if (!isHttpUrl(request.url) || !validHeaderName(request.method))
        throw HttpFailure(QStringLiteral("invalid_request"));
    for (const auto& [name, value] : request.headers)
        if (!validHeaderName(name) || hasLineBreak(value)) throw HttpFailure(QStringLiteral("invalid_request"));

    const LiveToken alive = liveness_.token();
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await exchange(request);
        if (!request.followRedirects) co_return response;
        const QByteArray location = response.header("location");
        if (!isRedirectStatus(response.status) || location.isEmpty()) co_return response;
        if (!alive) throw HttpFailure(QStringLiteral("cancelled"));
        if (redirects >= kMaxRedirects) throw HttpFailure(QStringLiteral("redirect_error"));

        const QUrl next = request.url.resolved(QUrl::fromEncoded(location.trimmed()));
        if (!isHttpUrl(next)) throw HttpFailure(QStringLiteral("redirect_error"));
        // Every hop keeps to the rule of the first: plain http only on this
        // machine, so a body (a password, a device secret) is never repeated
        // in the clear across the network, and https never leads to http.
        if (isPlainHttp(next) && (!isPlainHttp(request.url) || !isLoopbackHost(next.host())))
            throw HttpFailure(QStringLiteral("insecure_redirect"));
        const bool toGet = response.status == 303 ? request.method != "HEAD"
                                                  : (response.status == 301 || response.status == 302) &&
                                                        request.method == "POST";
        if (toGet) {
            request.method = "GET";
            request.body.clear();
            request.hasBody = false;
            removeHeaders(request.headers, {"content-type", "content-length"});
        }
        if (!sameOrigin(request.url, next))
            removeHeaders(request.headers, {"authorization", "cookie", "proxy-authorization"});
        request.url = next;
    }
}

QNetworkReply* QtHttpClient::start(const HttpRequest& request, qint64 readBuffer) {
    QNetworkRequest req(request.url);
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(name, value);
        if (name.compare("content-type", Qt::CaseInsensitive) == 0) hasContentType = true;
    }
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!request.systemAcceptLanguage) {
        bool named = false;
        for (const auto& h : request.headers)
            if (h.first.compare("accept-language", Qt::CaseInsensitive) == 0) named = true;
        if (!named) req.setRawHeader("Accept-Language", kNoLanguage);
    }

    const bool withBody = request.hasBody || !request.body.isEmpty();
    if (withBody && !hasContentType) req.setRawHeader("Content-Type", "application/octet-stream");

    const QByteArray& m = request.method;
    QNetworkReply* reply = nullptr;
    if (m == "GET" && !withBody)
        reply = manager_.get(req);
    else if (m == "HEAD" && !withBody)
        reply = manager_.head(req);
    else if (m == "DELETE" && !withBody)
        reply = manager_.deleteResource(req);
    else if (m == "POST")
        reply = manager_.post(req, request.body);
    else if (m == "PUT")
        reply = manager_.put(req, request.body);
    else if (withBody)
        reply = manager_.sendCustomRequest(req, m, request.body);
    else
        reply = manager_.sendCustomRequest(req, m);
    // Qt holds at most this much of the answer that was not read yet; the
    // transfer waits for the reader beyond it. (Set before the event loop runs
    // again, so before the first byte arrives.)
    reply->setReadBufferSize(readBuffer);
    // The client's destruction aborts what is still open, so every waiting
    // caller gets its answer.
    inFlight_.removeIf([](const QPointer<QNetworkReply>& r) { return !r || r->isFinished(); });
    inFlight_.append(QPointer<QNetworkReply>(reply));
    return reply;
}

Task<HttpResponse> QtHttpClient::exchange(const HttpRequest& request) {
    QNetworkReply* raw = start(request, kReadBuffer);
    const ReplyHold reply(raw);

    // Every connection below uses `scope` as context, so none outlives this call.
    QObject scope;
    bool headersSeen = false;
    RequestLimit limit(clock_, raw);
    limit.arm(request.headerTimeout);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, [&] {
        if (headersSeen) return;
        headersSeen = true;
        limit.arm(request.bodyTimeout);
    });
    // The body is taken from the reply as it arrives and counted, so it stops
    // at the request's cap whether or not the answer announced its length
    // (chunked, or ended by closing): Qt holds no more than its read buffer.
    bool tooLarge = false;
    const qint64 cap = request.maxBodyBytes;
    QByteArray body;
    const auto refuse = [&] {
        tooLarge = true;
        body = QByteArray();
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, [&, raw] {
        if (tooLarge) return;
        const std::optional<qint64> announced = announcedLength(raw);
        if (!announced || *announced < 0) return;
        if (cap > 0 && *announced > cap)
            refuse();
        else if (*announced > body.capacity() && *announced <= kReserveLimit)
            body.reserve(qsizetype(*announced));
    });
    const auto take = [&, raw] {
        if (tooLarge) return;
        const qint64 waiting = raw->bytesAvailable();
        if (waiting <= 0) return;
        if (cap > 0 && body.size() + waiting > cap) {
            refuse();
            return;
        }
        // Read straight onto the end of the body: taken as a chunk of its own
        // first, each of a long answer's megabytes was allocated, faulted in
        // and copied once more on the window's thread.
        const qsizetype at = body.size();
        body.resize(at + qsizetype(waiting));
        const qint64 got = raw->read(body.data() + at, waiting);
        body.resize(at + qsizetype(std::max<qint64>(got, 0)));
    };
    QObject::connect(raw, &QNetworkReply::readyRead, &scope, take);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &scope, [&](qint64 received, qint64 total) {
        if (!tooLarge && request.onProgress) request.onProgress(received, total);
    });

    ReplyFinished finished{raw};
    co_await finished;
    // The client, and its replies with it, may have gone meanwhile.
    if (!reply) throw HttpFailure(QStringLiteral("cancelled"));

    limit.timer.cancel();
    take();
    if (tooLarge) throw HttpFailure(QStringLiteral("too_large"));
    if (limit.timedOut) throw HttpFailure(QStringLiteral("timeout"));

    const QNetworkReply::NetworkError err = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (err != QNetworkReply::NoError && !(status.isValid() && isStatusError(err)))
        throw HttpFailure(failureReason(err));
    if (!status.isValid()) throw HttpFailure(QStringLiteral("protocol_error"));
    if (cutShort(raw, request.method, body.size())) throw HttpFailure(QStringLiteral("connection_closed"));

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs()) response.headers.append({name.toLower(), value});
    response.body = std::move(body);
    co_return response;
}

// ------------------------------------------------------------ streamed answers

// A streamed answer goes over a connection of its own that this client drives
// itself. Qt's network stack sends a request a second time on its own when a
// connection drops at some moments, also after the answer has begun to arrive
// (the answer to the second one is then dropped), and no attribute of Qt 6.4
// stops it; a download must reach the server once.

// The longest head of an answer (status line and headers) that is read.
constexpr qsizetype kMaxHead = 64 * 1024;
// The longest line that frames a chunk of a chunked body.
constexpr qsizetype kMaxChunkLine = 4096;

QString socketFailure(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("connection_refused");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("connection_closed");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("host_not_found");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("timeout");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QStringLiteral("tls_error");
    default: return QStringLiteral("network_error");
    }
}

// "Host" as a request names it: the port only when it is not the scheme's own.
QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = url.port(-1);
    if (port != -1 && port != (tls ? 443 : 80)) host += ':' + QByteArray::number(port);
    return host;
}

// How the body of an answer ends.
enum class Framing { none, length, chunked, close };

// One request over a connection of its own, and its answer read as it
// arrives: the head by open(), the body by next(). Nothing is ever sent a
// second time; a connection that drops before the body's end is a failure.
class SocketStream final : public HttpBodyStream {
public:
    explicit SocketStream(bool tls) {
        if (tls) {
            auto* ssl = new QSslSocket();
            // The peer is verified against the system's authorities; an error
            // ends the handshake and is never ignored.
            QObject::connect(ssl, &QSslSocket::encrypted, &context_, waker_.trigger());
            socket_.reset(ssl);
        } else {
            socket_.reset(new QTcpSocket());
        }
        // Bytes not read yet stay in the system's buffers beyond this: a
        // reader that lags holds the sender back.
        socket_->setReadBufferSize(kStreamBuffer);
        const auto wake = waker_.trigger();
        QObject::connect(socket_.get(), &QTcpSocket::connected, &context_, wake);
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, &context_, wake);
        QObject::connect(socket_.get(), &QTcpSocket::disconnected, &context_, wake);
        QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, &context_, wake);
    }
    ~SocketStream() override { socket_->abort(); }

    // Connects, sends the request and reads the head of the answer within
    // the request's header time; raises HttpFailure.
    Task<HttpStream> exchange(HttpRequest request, Clock& clock, std::shared_ptr<SocketStream> self) {
        method_ = request.method;
        bool timedOut = false;
        Timer timer;
        if (request.headerTimeout.count() > 0)
            timer = Timer(clock, std::chrono::duration_cast<Micros>(request.headerTimeout), [this, &timedOut] {
                timedOut = true;
                socket_->abort();
                waker_.wake();
            });
        const QUrl& url = request.url;
        const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (auto* ssl = qobject_cast<QSslSocket*>(socket_.get()))
            ssl->connectToHostEncrypted(url.host(), port);
        else
            socket_->connectToHost(url.host(), port);
        // Wait for the connection (and its encryption) to be made.
        for (;;) {
            if (cancelled_) throw HttpFailure(QStringLiteral("cancelled"));
            if (timedOut) throw HttpFailure(QStringLiteral("timeout"));
            if (socket_->state() == QAbstractSocket::ConnectedState) {
                const auto* ssl = qobject_cast<QSslSocket*>(socket_.get());
                if (!ssl || ssl->isEncrypted()) break;
            }
            if (socket_->state() == QAbstractSocket::UnconnectedState) throw HttpFailure(socketFailure(socket_->error()));
            Wait woken{waker_};
            co_await woken;
        }
        socket_->write(requestBytes(request));
        // Wait for the head, skipping interim (1xx) answers.
        HttpStream head;
        for (;;) {
            if (cancelled_) throw HttpFailure(QStringLiteral("cancelled"));
            if (timedOut) throw HttpFailure(QStringLiteral("timeout"));
            pull();
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end >= 0) {
                if (!readHead(buffer_.left(end), head)) throw HttpFailure(QStringLiteral("protocol_error"));
                buffer_.remove(0, end + 4);
                if (head.status >= 100 && head.status < 200 && head.status != 101) {
                    head = HttpStream();
                    continue;
                }
                break;
            }
            if (buffer_.size() > kMaxHead) throw HttpFailure(QStringLiteral("protocol_error"));
            if (socket_->bytesAvailable() > 0) continue;
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                const QAbstractSocket::SocketError e = socket_->error();
                throw HttpFailure(e == QAbstractSocket::UnknownSocketError ? QStringLiteral("connection_closed") : socketFailure(e));
            }
            Wait woken{waker_};
            co_await woken;
        }
        timer.cancel();
        if (!frame(head)) throw HttpFailure(QStringLiteral("protocol_error"));
        head.body = std::move(self);
        co_return head;
    }

    Task<std::optional<QByteArray>> next() override {
        for (;;) {
            if (cancelled_) throw HttpFailure(QStringLiteral("cancelled"));
            if (failure_) throw HttpFailure(*failure_);
            pull();
            std::optional<QByteArray> chunk = take();
            if (failure_) throw HttpFailure(*failure_);
            if (chunk) co_return chunk;
            if (done_) {
                socket_->abort();
                co_return std::nullopt;
            }
            if (socket_->bytesAvailable() > 0) continue;
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                // A body that ends with the connection is whole; any other
                // was cut off.
                if (framing_ == Framing::close && buffer_.isEmpty()) {
                    done_ = true;
                    co_return std::nullopt;
                }
                const QAbstractSocket::SocketError e = socket_->error();
                failure_ = e == QAbstractSocket::UnknownSocketError ? QStringLiteral("connection_closed") : socketFailure(e);
                continue;
            }
            Wait woken{waker_};
            co_await woken;
        }
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        socket_->abort();
        waker_.wake();
    }
    qint64 peakBuffered() const override { return peak_; }

private:
    struct Wait {
        Waker& waker;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waker.arm(h); }
        void await_resume() const noexcept {}
    };

    // The request as it goes on the wire: the caller's headers in their
    // order, and a connection that is not kept.
    static QByteArray requestBytes(const HttpRequest& request) {
        QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty()) target = "/";
        QByteArray out = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(request.url) + "\r\n";
        bool type = false, language = false, agent = false;
        for (const auto& [name, value] : request.headers) {
            if (name.compare("host", Qt::CaseInsensitive) == 0 || name.compare("connection", Qt::CaseInsensitive) == 0 ||
                name.compare("content-length", Qt::CaseInsensitive) == 0 ||
                name.compare("transfer-encoding", Qt::CaseInsensitive) == 0)
                continue;
            type = type || name.compare("content-type", Qt::CaseInsensitive) == 0;
            language = language || name.compare("accept-language", Qt::CaseInsensitive) == 0;
            agent = agent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
            out += name + ": " + value + "\r\n";
        }
        const bool withBody = request.hasBody || !request.body.isEmpty();
        if (withBody) {
            if (!type) out += "Content-Type: application/octet-stream\r\n";
            out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
        }
        if (!request.systemAcceptLanguage && !language) out += QByteArray("Accept-Language: ") + kNoLanguage + "\r\n";
        if (!agent) out += "User-Agent: Mozilla/5.0\r\n";
        out += "Connection: close\r\n\r\n";
        out += request.body;
        return out;
    }

    // The status and headers of `text` (without the blank line).
    static bool readHead(const QByteArray& text, HttpStream& head) {
        const QList<QByteArray> lines = text.split('\n');
        const QByteArray status = lines.value(0).trimmed();
        if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ') return false;
        const std::optional<qint64> code = parseInt(latin(status.mid(9, 3)));
        if (!code || *code < 100 || *code > 999) return false;
        head.status = int(*code);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) line.chop(1);
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            // A header folded onto a second line is refused, as RFC 9112 allows.
            if (colon <= 0 || line[0] == ' ' || line[0] == '\t') return false;
            const QByteArray name = line.left(colon).trimmed();
            if (!validHeaderName(name)) return false;
            head.headers.append({name.toLower(), line.mid(colon + 1).trimmed()});
        }
        return true;
    }

    // How the body ends, from the head (RFC 9112, 6.3).
    bool frame(const HttpStream& head) {
        if (method_ == "HEAD" || head.status == 204 || head.status == 304) {
            framing_ = Framing::none;
            done_ = true;
            return true;
        }
        const QByteArray coding = head.header("transfer-encoding").trimmed().toLower();
        if (!coding.isNull()) {
            framing_ = coding.endsWith("chunked") ? Framing::chunked : Framing::close;
            return true;
        }
        std::optional<qint64> length;
        for (const auto& [name, value] : head.headers) {
            if (name != "content-length") continue;
            const std::optional<qint64> n = parseInt(latin(value.trimmed()));
            if (!n || *n < 0 || (length && *length != *n)) return false;
            length = *n;
        }
        if (length) {
            framing_ = Framing::length;
            left_ = *length;
            done_ = left_ == 0;
        } else {
            framing_ = Framing::close;
        }
        return true;
    }

    // Takes what the socket holds while little waits here.
    void pull() {
        peak_ = std::max(peak_, socket_->bytesAvailable() + buffer_.size());
        if (buffer_.size() < kStreamBuffer && socket_->bytesAvailable() > 0) buffer_ += socket_->read(kStreamBuffer - buffer_.size());
    }

    // The next piece of the body from what was read; none when more is needed
    // (or at the end, when done_ is set). Sets failure_ on a malformed chunk.
    std::optional<QByteArray> take() {
        switch (framing_) {
        case Framing::none: return std::nullopt;
        case Framing::close: {
            if (buffer_.isEmpty()) return std::nullopt;
            return std::optional<QByteArray>(std::exchange(buffer_, QByteArray()));
        }
        case Framing::length: {
            const qint64 n = std::min<qint64>(buffer_.size(), left_);
            if (n <= 0) return std::nullopt;
            left_ -= n;
            done_ = left_ == 0;
            return front(qsizetype(n));
        }
        case Framing::chunked: return takeChunk();
        }
        return std::nullopt;
    }

    // The first n bytes read, taken out. All of them are handed over as they
    // are: a piece taken with left() would share them, and the remove() after
    // it would copy the whole buffer only to empty it (a copy of every byte
    // of a download).
    QByteArray front(qsizetype n) {
        if (n >= buffer_.size()) return std::exchange(buffer_, QByteArray());
        QByteArray part = buffer_.left(n);
        buffer_.remove(0, n);
        return part;
    }

    std::optional<QByteArray> takeChunk() {
        for (;;) {
            if (left_ > 0) {
                const qint64 n = std::min<qint64>(buffer_.size(), left_);
                if (n <= 0) return std::nullopt;
                left_ -= n;
                if (left_ == 0) chunkEnds_ = true;
                return front(qsizetype(n));
            }
            const qsizetype eol = buffer_.indexOf("\r\n");
            if (eol < 0) {
                if (buffer_.size() > kMaxChunkLine) failure_ = QStringLiteral("protocol_error");
                return std::nullopt;
            }
            const QByteArray line = buffer_.left(eol);
            buffer_.remove(0, eol + 2);
            if (chunkEnds_) {  // the line break after a chunk's data
                chunkEnds_ = false;
                if (!line.isEmpty()) {
                    failure_ = QStringLiteral("protocol_error");
                    return std::nullopt;
                }
                continue;
            }
            if (trailers_) {  // the trailer fields after the last chunk
                if (line.isEmpty()) {
                    done_ = true;
                    return std::nullopt;
                }
                continue;
            }
            const qsizetype extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            // chunk-size is 1*HEXDIG: no sign, no "0x".
            const std::optional<quint64> digits = parseHex(latin(size));
            const qint64 n = digits && *digits <= quint64(std::numeric_limits<qint64>::max()) ? qint64(*digits) : -1;
            if (n < 0) {
                failure_ = QStringLiteral("protocol_error");
                return std::nullopt;
            }
            if (n == 0)
                trailers_ = true;
            else
                left_ = n;
        }
    }

    struct DeleteLater {
        void operator()(QTcpSocket* s) const {
            s->disconnect();
            s->deleteLater();
        }
    };
    std::unique_ptr<QTcpSocket, DeleteLater> socket_;
    QObject context_;  // the socket's connections to the waker end with it
    Waker waker_;
    QByteArray method_;
    QByteArray buffer_;  // read from the socket and not handed over yet
    Framing framing_ = Framing::close;
    qint64 left_ = 0;  // body bytes still due, or of the current chunk
    bool chunkEnds_ = false, trailers_ = false;
    bool done_ = false, cancelled_ = false;
    std::optional<QString> failure_;
    qint64 peak_ = 0;
};

QtHttpClient::~QtHttpClient() {
    // Every caller still waiting gets its answer ("cancelled"): the aborted
    // replies finish now, and their callers, woken from the event loop once
    // the replies are gone, find them gone; open streams end the same way.
    const auto open = inFlight_;
    inFlight_.clear();
    for (const QPointer<QNetworkReply>& r : open)
        if (r) r->abort();
    for (const std::weak_ptr<SocketStream>& s : streams_)
        if (const auto stream = s.lock()) stream->cancel();
}

Task<HttpStream> QtHttpClient::open(HttpRequest request) {
    if (!isHttpUrl(request.url) || !validHeaderName(request.method))
        throw HttpFailure(QStringLiteral("invalid_request"));
    for (const auto& [name, value] : request.headers)
        if (!validHeaderName(name) || hasLineBreak(value)) throw HttpFailure(QStringLiteral("invalid_request"));

    const bool tls = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    auto stream = std::make_shared<SocketStream>(tls);
    // The client's destruction ends the stream, so every waiting caller gets its answer.
    streams_.removeIf([](const std::weak_ptr<SocketStream>& s) { return s.expired(); });
    streams_.append(stream);
    auto exchange = stream->exchange(std::move(request), clock_, stream);
    co_return co_await std::move(exchange);
}
}  // namespace http_client_impl

namespace net_module_impl {

class QtTcpConnection final : public TcpConnection {
public:
    QtTcpConnection() : socket_(new QTcpSocket()) {
        // Each event calls what is set when it comes, kept alive through the
        // call: the connection may be let go, or its events replaced, inside.
        QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] { tell(&Events::connected); });
        QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { tell(&Events::readyRead); });
        QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { tell(&Events::disconnected); });
        QObject::connect(socket_, &QAbstractSocket::errorOccurred, socket_,
                         [this](QAbstractSocket::SocketError) { tell(&Events::failed); });
    }
    ~QtTcpConnection() override {
        socket_->disconnect();
        socket_->abort();
        socket_->deleteLater();
    }
    void setEvents(Events events) override { events_ = std::make_shared<Events>(std::move(events)); }
    void connectToHost(const QString& host, quint16 port) override { socket_->connectToHost(host, port); }
    bool isConnected() const override { return socket_->state() == QAbstractSocket::ConnectedState; }
    qint64 bytesAvailable() const override { return socket_->bytesAvailable(); }
    QByteArray readAll() override { return socket_->readAll(); }
    qint64 write(const QByteArray& bytes) override { return socket_->write(bytes); }
    void flush() override { socket_->flush(); }
    void abort() override { socket_->abort(); }
    Failure failure() const override {
        switch (socket_->error()) {
        case QAbstractSocket::UnknownSocketError: return isConnected() ? Failure::none : Failure::other;
        case QAbstractSocket::ConnectionRefusedError: return Failure::refused;
        case QAbstractSocket::HostNotFoundError: return Failure::hostNotFound;
        default: return Failure::other;
        }
    }
    QString errorString() const override { return socket_->errorString(); }

private:
    void tell(std::function<void()> Events::*which) {
        const std::shared_ptr<Events> events = events_;
        if (const auto& f = (*events).*which) f();
    }
    QTcpSocket* socket_;
    std::shared_ptr<Events> events_ = std::make_shared<Events>();
};

}  // namespace net_module_impl

}  // namespace rt

extern "C" const void* mer_net_module() {
    static const rt::NetModule table{
        .httpClient = [](rt::Clock& clock) -> rt::HttpClient* { return new rt::http_client_impl::QtHttpClient(clock); },
        .tcpConnection = []() -> rt::TcpConnection* { return new rt::net_module_impl::QtTcpConnection(); },
        .loadTls = [] {
            (void)QSslSocket::supportsSsl();
            (void)QSslConfiguration::defaultConfiguration();
        },
    };
    return &table;
}
