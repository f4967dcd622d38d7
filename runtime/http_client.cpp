#include "runtime/http_client.h"

#include "runtime/waker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <array>
#include <stdexcept>

namespace rt {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QByteArray HttpStream::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

namespace http_client_impl {

// A body that is already whole: given as one chunk.
class WholeBody final : public HttpBodyStream {
public:
    explicit WholeBody(QByteArray bytes) : bytes_(std::move(bytes)) {}
    Task<std::optional<QByteArray>> next() override {
        if (cancelled_) throw HttpFailure(QStringLiteral("cancelled"));
        if (given_ || bytes_.isEmpty()) co_return std::nullopt;
        given_ = true;
        co_return std::optional<QByteArray>(std::move(bytes_));
    }
    void cancel() override { cancelled_ = true; }

private:
    QByteArray bytes_;
    bool given_ = false;
    bool cancelled_ = false;
};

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

// At most this many redirects are followed for one request.
constexpr int kMaxRedirects = 20;

// Qt's buffer of answer bytes not yet read: a whole answer is drained into
// its own body as it arrives, a streamed one waits for its reader.
constexpr qint64 kReadBuffer = 1 << 20;
constexpr qint64 kStreamBuffer = 1 << 20;
// An announced length is reserved up front only up to this.
constexpr qint64 kReserveLimit = qint64(256) << 20;

class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(Clock& clock) : clock_(clock) {
        manager_.setAutoDeleteReplies(false);
    }

    ~QtHttpClient() override {
        // Every caller still waiting gets its answer ("cancelled"): the
        // aborted replies finish now, and their callers, woken from the event
        // loop once the replies are gone, find them gone.
        const auto open = inFlight_;
        inFlight_.clear();
        for (const QPointer<QNetworkReply>& r : open)
            if (r) r->abort();
    }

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
    Liveness liveness_;
};

// Redirects are followed here rather than inside Qt, the way browsers do:
// 303 (and 301/302 after a POST) turn into a GET without a body, 307/308 repeat
// the method and body, https never leads to http, and credentials are not
// carried to another origin.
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
        if (!isHttpUrl(next) || (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                                 next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0))
            throw HttpFailure(QStringLiteral("redirect_error"));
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
        bool known = false;
        const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || announced < 0) return;
        if (cap > 0 && announced > cap)
            refuse();
        else if (announced > body.capacity() && announced <= kReserveLimit)
            body.reserve(qsizetype(announced));
    });
    const auto take = [&, raw] {
        if (tooLarge) return;
        const qint64 waiting = raw->bytesAvailable();
        if (waiting <= 0) return;
        if (cap > 0 && body.size() + waiting > cap) {
            refuse();
            return;
        }
        body += raw->readAll();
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

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs()) response.headers.append({name.toLower(), value});
    response.body = std::move(body);
    co_return response;
}

// Resumes a waiting coroutine, from the event loop, on the first of a reply's
// readyRead, finished or metaDataChanged signals.
struct ReplyActivity {
    QNetworkReply* reply;
    bool forHead = false;
    Waker waker{};
    std::array<QMetaObject::Connection, 2> conns{};
    bool await_ready() const noexcept {
        if (reply->isFinished()) return true;
        if (forHead) return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        return reply->bytesAvailable() > 0;
    }
    void await_suspend(std::coroutine_handle<> h) {
        waker.arm(h);
        const auto wake = waker.trigger();
        conns[0] = QObject::connect(reply, &QNetworkReply::finished, reply, wake);
        conns[1] = forHead ? QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, wake)
                           : QObject::connect(reply, &QNetworkReply::readyRead, reply, wake);
    }
    void await_resume() noexcept { unhook(); }
    ~ReplyActivity() { unhook(); }
    void unhook() {
        QObject::disconnect(conns[0]);
        QObject::disconnect(conns[1]);
    }
};

// The body of a streamed Qt reply, read as it arrives.
class QtBodyStream final : public HttpBodyStream {
public:
    explicit QtBodyStream(QNetworkReply* reply) : reply_(reply) {}
    Task<std::optional<QByteArray>> next() override {
        for (;;) {
            // The client, and its replies with it, may have gone meanwhile.
            if (cancelled_ || !reply_) throw HttpFailure(QStringLiteral("cancelled"));
            QNetworkReply* r = reply_.get();
            const qint64 waiting = r->bytesAvailable();
            if (waiting > 0) {
                peak_ = std::max(peak_, waiting);
                co_return std::optional<QByteArray>(r->read(kStreamBuffer));
            }
            if (r->isFinished()) {
                const QNetworkReply::NetworkError err = r->error();
                if (err != QNetworkReply::NoError && !isStatusError(err)) throw HttpFailure(failureReason(err));
                co_return std::nullopt;
            }
            ReplyActivity activity{r};
            co_await activity;
        }
    }
    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        if (reply_ && !reply_.get()->isFinished()) reply_.get()->abort();
    }
    qint64 peakBuffered() const override { return peak_; }

private:
    ReplyHold reply_;
    bool cancelled_ = false;
    qint64 peak_ = 0;
};

Task<HttpStream> QtHttpClient::open(HttpRequest request) {
    if (!isHttpUrl(request.url) || !validHeaderName(request.method))
        throw HttpFailure(QStringLiteral("invalid_request"));
    for (const auto& [name, value] : request.headers)
        if (!validHeaderName(name) || hasLineBreak(value)) throw HttpFailure(QStringLiteral("invalid_request"));

    QNetworkReply* raw = start(request, kStreamBuffer);
    auto body = std::make_shared<QtBodyStream>(raw);
    RequestLimit limit(clock_, raw);
    limit.arm(request.headerTimeout);
    ReplyActivity activity{raw, true};
    co_await activity;
    limit.timer.cancel();
    if (!limit.reply) throw HttpFailure(QStringLiteral("cancelled"));  // the client went meanwhile
    if (limit.timedOut) throw HttpFailure(QStringLiteral("timeout"));

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError err = raw->error();
    if (err != QNetworkReply::NoError && !(status.isValid() && isStatusError(err)))
        throw HttpFailure(failureReason(err));
    if (!status.isValid()) throw HttpFailure(QStringLiteral("protocol_error"));

    HttpStream stream;
    stream.status = status.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs()) stream.headers.append({name.toLower(), value});
    stream.body = std::move(body);
    co_return stream;
}

// A character allowed in a multipart boundary.
bool boundaryChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("'()+_,-./:=?").contains(c);
}

bool boundaryOccurs(const QList<MultipartPart>& parts, const QByteArray& boundary) {
    const QByteArray marker = "--" + boundary;
    for (const MultipartPart& p : parts)
        if (p.data.contains(marker)) return true;
    return false;
}

// A quote would end the quoted value, a backslash would quote the character
// after it (the closing quote too) for a reader of quoted strings, and a
// line break would end the header line; no other control character (NUL,
// tab, escape, DEL, ...) has a place in a header either. Each is sent
// percent-encoded, as browsers send quotes and line breaks.
QByteArray escapeFormValue(const QByteArray& v) {
    QByteArray out;
    out.reserve(v.size());
    for (char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray withoutLineBreaks(QByteArray v) {
    v.replace('\r', ' ').replace('\n', ' ');
    return v.trimmed();
}

}  // namespace http_client_impl

std::pair<QByteArray, QByteArray> buildMultipart(const QList<MultipartPart>& parts, const QByteArray& boundaryIn) {
    namespace impl = http_client_impl;
    QByteArray boundary = boundaryIn;
    if (boundary.isEmpty()) {
        do {
            boundary = "mervane-boundary-";
            for (int i = 0; i < 4; ++i)
                boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
        } while (impl::boundaryOccurs(parts, boundary));
    } else {
        if (boundary.size() > 70 || boundary.endsWith(' ') ||
            !std::all_of(boundary.begin(), boundary.end(), impl::boundaryChar))
            throw std::invalid_argument("malformed multipart boundary");
        if (impl::boundaryOccurs(parts, boundary)) throw std::invalid_argument("multipart boundary occurs in a part");
    }

    QByteArray body;
    qsizetype size = 0;
    for (const MultipartPart& p : parts) size += p.data.size() + p.name.size() + p.filename.size() + 160;
    body.reserve(size);
    for (const MultipartPart& p : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + impl::escapeFormValue(p.name) + '"';
        if (!p.filename.isEmpty()) body += "; filename=\"" + impl::escapeFormValue(p.filename) + '"';
        body += "\r\n";
        QByteArray type = impl::withoutLineBreaks(p.contentType);
        if (type.isEmpty() && !p.filename.isEmpty()) type = "application/octet-stream";
        if (!type.isEmpty()) body += "Content-Type: " + type + "\r\n";
        body += "\r\n";
        body += p.data;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body};
}

Task<HttpStream> HttpClient::open(HttpRequest request) {
    request.followRedirects = false;
    HttpResponse response = co_await send(std::move(request));
    HttpStream stream;
    stream.status = response.status;
    stream.headers = std::move(response.headers);
    stream.body = std::make_shared<http_client_impl::WholeBody>(std::move(response.body));
    co_return stream;
}

std::unique_ptr<HttpClient> makeQtHttpClient(Clock& clock) {
    return std::make_unique<http_client_impl::QtHttpClient>(clock);
}

}  // namespace rt
