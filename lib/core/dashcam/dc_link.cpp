/*
 * Talks HTTP to one camera through DcLink and turns the answers into plain values. get and post
 * bind a path to the camera with at() and go on to send, which reads a whole body under the
 * maxBody cap; download opens a stream instead and works out where it starts and how long the
 * whole clip is. Both ways log through note and report transport failures as DcException.
 * listClips raises the cap around a driver's listing, so the link carries shared state while it
 * runs. The free functions parse headers, addresses, file names, XML and script text.
 */
#include "lib/core/dashcam/dc_link.h"

#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QHash>
#include <QRegularExpression>
#include <chrono>
#include <limits>

namespace mer {

// The base class is built before detail_, so the message still reads detail before it is moved
// away. An empty detail leaves out the colon: "DcException(range)".
DcException::DcException(QString code, QString detail)
    : rt::Error(QStringLiteral("dashcam"), code, ("DcException(" + code + (detail.isEmpty() ? QString() : ": " + detail) + ")").toStdString()),
      detail_(std::move(detail)) {}

QString DcException::toString() const { return QString::fromStdString(what()); }

QString toString(DcTrust trust) {
    switch (trust) {
    case DcTrust::documented: return QStringLiteral("DcTrust.documented");
    case DcTrust::community: return QStringLiteral("DcTrust.community");
    case DcTrust::thin: return QStringLiteral("DcTrust.thin");
    }
    return {};
}

// Default for drivers with nothing to finish: a task that completes at once.
rt::Task<void> DashCamDriver::done(DcLinkPtr) const { co_return; }

DcReach DcReach::noSocket() {
    return DcReach{
        .connect = [](QString, int, rt::Micros) -> rt::Task<std::shared_ptr<DcSocket>> {
            throw DcException(QStringLiteral("no-socket"));
            // Not reached, but it makes the lambda a coroutine, so the exception travels in the
            // task instead of leaving the call itself.
            co_return std::shared_ptr<DcSocket>();
        },
        .phoneAddress = [](QString) { return std::optional<QString>(); },
    };
}

DcLink::DcLink(rt::HttpClient& c, QUrl b, DcConnect con, DcPhoneAddress phone, rt::Micros fast, DcWait w)
    : client(c), base(std::move(b)), connect(std::move(con)), phoneAddress(std::move(phone)), fastTimeout(fast),
      wait(std::move(w)) {}

QUrl DcLink::at(const QString& path) const {
    QString p = path;
    // The slash ends the authority. Without it a path "1/a" behind port 80 would read as port 801.
    if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
    const QString text = base.scheme() + QStringLiteral("://") + base.authority(QUrl::FullyEncoded) + p;
    QUrl url(text, QUrl::TolerantMode);
    // A path never takes a request away from the camera.
    if (!url.isValid() || url.host() != base.host() || url.port(-1) != base.port(-1) ||
        url.scheme() != base.scheme())
        throw DcException(QStringLiteral("bad-answer"));
    return url;
}

// The part of an address worth a note line: still percent-encoded, without scheme, host or
// fragment.
QString DcLink::pathOf(const QUrl& address) const {
    QString s = address.path(QUrl::FullyEncoded);
    if (address.hasQuery()) s += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    return s;
}

void DcLink::note(const QString& line) {
    // Once the list is full, later lines are dropped, so the first requests of a conversation are
    // the ones kept. A cut line is 320 characters plus the ellipsis.
    if (notes.size() >= kMaxNotes) return;
    notes << (line.size() > kNoteChars ? line.left(kNoteChars) + QChar(0x2026) : line);
}

// The arguments are taken by value because the task may run on after the caller's own are gone. A
// path refused by at() fails inside the task, when it is awaited.
rt::Task<DcAnswer> DcLink::get(QString path, bool fast, rt::HttpHeaders headers) {
    const QUrl url = at(path);
    co_return co_await send("GET", url, std::nullopt, fast, std::move(headers));
}

// Works like get, but the body is always present: even an empty string is sent as a body.
rt::Task<DcAnswer> DcLink::post(QString path, QString body, bool fast, rt::HttpHeaders headers) {
    const QUrl url = at(path);
    co_return co_await send("POST", url, std::move(body), fast, std::move(headers));
}

rt::Task<QList<DashClip>> listClips(const DashCamDriver* driver, DcLinkPtr link, bool mayPause) {
    // send reads maxBody when it builds each request, so the larger cap applies to every request
    // started on this link until it is set back.
    link->maxBody = DcLink::kMaxListing;
    // The failure is held here so that the cap is set back on both ways out, and only then thrown
    // on. The cap returns to kMaxBody, not to whatever it was before.
    std::exception_ptr failed;
    QList<DashClip> clips;
    try {
        auto t = driver->list(link, mayPause);
        clips = co_await std::move(t);
    } catch (...) {
        failed = std::current_exception();
    }
    link->maxBody = DcLink::kMaxBody;
    if (failed) std::rethrow_exception(failed);
    co_return clips;
}

namespace dc_link_impl {
// Cuts towards zero: 1500 microseconds become 1 ms, and less than 1 ms becomes 0.
std::chrono::milliseconds ms(rt::Micros d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); }

// The body with each run of white space as one blank, trimmed; only its
// start, up to a little more than `room` characters (a note line is cut there
// anyway, and a listing may be megabytes long).
QString collapse(const QString& body, qsizetype room) {
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
    };
    QString out;
    out.reserve(std::min(body.size(), room + 1));
    bool inBlank = false;
    for (const QChar c : body) {
        // Tested before each character, and one pass adds at most a blank and a character, so the
        // result has at most room + 2 characters.
        if (out.size() > room) break;
        if (blank(c)) {
            inBlank = true;
            continue;
        }
        // A blank is written only when a further character follows, and not at the start: "  a
        // \n\n b " becomes "a b".
        if (inBlank && !out.isEmpty()) out += QLatin1Char(' ');
        inBlank = false;
        out += c;
    }
    return out.trimmed();
}
}  // namespace dc_link_impl
using dc_link_impl::ms;

rt::Task<DcAnswer> DcLink::send(QByteArray method, QUrl address, std::optional<QString> body, bool fast,
                                rt::HttpHeaders headers) {
    rt::HttpRequest req;
    req.method = method;
    req.url = address;
    req.headers = std::move(headers);
    if (body) {
        req.body = body->toUtf8();
        req.hasBody = true;
    }
    // The same limit is set for the headers and for the body, so it is not one limit over the
    // whole call.
    const rt::Micros limit = fast ? fastTimeout : slowTimeout;
    req.headerTimeout = ms(limit);
    req.bodyTimeout = ms(limit);
    req.maxBodyBytes = maxBody;
    // A redirect comes back as an ordinary answer with its 3xx status, so the request does not
    // leave the address it was given.
    req.followRedirects = false;
    const QString what = QString::fromLatin1(method) + QLatin1Char(' ') + pathOf(address);
    rt::HttpResponse resp;
    try {
        auto t = client.send(std::move(req));
        resp = co_await std::move(t);
    } catch (const rt::HttpFailure& f) {
        // The note is written before the throw, so the log shows failed requests too. "timeout"
        // gets a bare dash, other reasons are named; "too_large" is the one reason blamed on the
        // answer and not on the connection.
        if (f.reason() == QLatin1String("timeout")) {
            note(what + QStringLiteral(" → —"));
            throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        }
        note(what + QStringLiteral(" → — (") + f.reason() + QLatin1Char(')'));
        if (f.reason() == QLatin1String("too_large")) throw DcException(QStringLiteral("bad-answer"));
        throw DcException(QStringLiteral("no-answer"), f.reason());
    }
    DcAnswer a{resp.status, QString::fromUtf8(resp.body)};
    // collapse puts the body on one line; note then cuts the whole line, method and path included.
    note(what + QStringLiteral(" → ") + QString::number(a.status) + QLatin1Char(' ') +
         dc_link_impl::collapse(a.body, kNoteChars));
    co_return a;
}

rt::Task<DcBody> DcLink::download(QUrl address, qint64 from) {
    rt::HttpRequest req;
    req.url = address;
    // An open-ended range: from = 1000 asks for "bytes=1000-". At 0 no header is sent, and a plain
    // 200 is the expected answer.
    if (from > 0) req.headers.append(std::pair<QByteArray, QByteArray>("range", "bytes=" + QByteArray::number(from) + "-"));
    req.headerTimeout = ms(slowTimeout);
    // Only the wait for the headers gets slowTimeout; a clip can take far longer than those 30
    // seconds to stream.
    req.bodyTimeout = std::chrono::milliseconds(0);
    req.followRedirects = false;
    rt::HttpStream head;
    const QString what = QStringLiteral("GET ") + pathOf(address) +
                         (from > 0 ? QStringLiteral(" [bytes=") + QString::number(from) + QStringLiteral("-]") : QString());
    try {
        auto t = client.open(std::move(req));
        head = co_await std::move(t);
    } catch (const DcException&) {
        throw;
    } catch (const rt::HttpFailure& f) {
        if (f.reason() == QLatin1String("timeout")) {
            note(what + QStringLiteral(" → —"));
            throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        }
        note(what + QStringLiteral(" → — (") + f.reason() + QLatin1Char(')'));
        throw DcException(QStringLiteral("no-answer"), f.reason());
    }
    const std::optional<qint64> length = contentLengthOf(head.header("content-length"));
    note(what + QStringLiteral(" → ") + QString::number(head.status) + QLatin1Char(' ') +
         (length ? QString::number(*length) : QStringLiteral("?")));

    DcBody out;
    out.bytes = head.body;
    if (head.status == 206) {
        // The requested offset stands only until the camera names its own in Content-Range, which
        // then wins. Callers should place the bytes by out.from and not by what they asked for.
        out.from = from;
        bool totalKnown = false;
        if (const std::optional<DcRange> range = contentRangeOf(head.header("content-range"))) {
            out.from = range->from;
            if (range->total) {
                out.total = range->total;
                totalKnown = true;
            }
        }
        // The bytes before the first one sent and those sent: none when the
        // sum is past what a length holds.
        if (!totalKnown && length && *length <= std::numeric_limits<qint64>::max() - out.from) out.total = *length + out.from;
    } else if (head.status == 200) {
        // The camera sent the whole clip, even if a range was asked for, so the stream starts at
        // byte 0 again.
        out.from = 0;
        out.total = length;
    } else {
        // The body of an error answer is not read; the stream is cancelled before the throw. 416
        // gets its own code so that a caller can tell a bad offset from other failures.
        if (head.body) head.body->cancel();
        if (head.status == 416) throw DcException(QStringLiteral("range"));
        throw DcException(QStringLiteral("http-") + QString::number(head.status));
    }
    co_return out;
}

// --- address and readers ----------------------------------------------------------

std::optional<qint64> contentLengthOf(const QByteArray& header) {
    const std::optional<qint64> n = rt::parseInt(QString::fromLatin1(header.trimmed()));
    // Zero is a real length and passes.
    if (!n || *n < 0) return std::nullopt;
    return n;
}

std::optional<qint64> wholeIn(const std::optional<QString>& text) {
    // Unlike contentLengthOf this makes no sign check, so callers must expect a negative number.
    if (!text) return std::nullopt;
    return rt::parseInt(QStringView(text->trimmed()));
}

std::optional<DcRange> contentRangeOf(const QByteArray& header) {
    // The last byte may be missing and is not read. A total of "*", or one beyond 64 bits, fails
    // to parse and leaves total empty while the offset still counts.
    static const QRegularExpression range(QStringLiteral("bytes\\s+(\\d+)-(\\d*)/(\\d+|\\*)"));
    const QString text = QString::fromLatin1(header);
    const auto m = range.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const std::optional<qint64> from = rt::parseInt(m.capturedView(1));
    if (!from) return std::nullopt;  // beyond 64 bits: no offset to trust
    return DcRange{*from, rt::parseInt(m.capturedView(3))};
}

std::optional<QUrl> cameraAddress(const QString& typed) {
    QString t = typed.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // A bare host gets http, so "cam:8080" works as typed. An address with another scheme, such as
    // ftp, is refused below.
    if (!t.contains(QStringLiteral("://"))) t.prepend(QStringLiteral("http://"));
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

std::optional<rt::Instant> stampIn(const QString& fileName) {
    // Separators are optional: "20240305_070309F.MP4" gives 5 March 2024, 07:03:09. The years are
    // limited to 2000 to 2099.
    static const QRegularExpression stamp(
        QStringLiteral("(20\\d{2})[_-]?(\\d{2})[_-]?(\\d{2})[_-]?(\\d{2})[_-]?(\\d{2})[_-]?(\\d{2})"));
    const auto m = stamp.match(fileName);
    if (!m.hasMatch()) return std::nullopt;
    const auto at = [&m](int i) { return int(rt::parseInt(m.capturedView(i)).value_or(0)); };
    const int y = at(1), mo = at(2), d = at(3);
    const int h = at(4), mi = at(5), s = at(6);
    // Keeps a digit run that merely looks like a stamp from becoming a time. Only the first match
    // is tried; if it fails here, the result is none.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return rt::localTime(y, mo, d, h, mi, s);
}

std::optional<rt::Instant> clockIn(const QString& text) {
    // Month, day and hour may have one digit, minutes and seconds need two. The parts go to
    // localTime without the range check stampIn makes, and text after the seconds is not read.
    static const QRegularExpression clock(
        QStringLiteral("(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})[ T](\\d{1,2}):(\\d{2}):(\\d{2})"));
    const auto m = clock.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto at = [&m](int i) { return int(rt::parseInt(m.capturedView(i)).value_or(0)); };
    return rt::localTime(at(1), at(2), at(3), at(4), at(5), at(6));
}

bool videoExt(const QString& name) {
    // Anchored at the end, so "a.mp4.tmp" is no video.
    static const QRegularExpression ext(QStringLiteral("\\.(mp4|mov|ts|avi|mkv|m4v)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ext.match(name).hasMatch();
}

std::optional<QString> tagIn(const QString& xml, const QString& name) {
    // A listing asks for the same few names tens of thousands of times.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.constFind(name);
    if (it == compiled.cend()) {
        const QString n = QRegularExpression::escape(name);
        // Case is ignored and attributes are not accepted: "<Size> 12 </size>" gives "12", "<size
        // unit=..>" is passed over. An empty element gives an empty text, not none.
        it = compiled.insert(name, QRegularExpression(QLatin1Char('<') + n + QStringLiteral(">([^<]*)</") + n +
                                                          QLatin1Char('>'),
                                                      QRegularExpression::CaseInsensitiveOption));
    }
    const auto m = it->match(xml);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).trimmed();
}

std::optional<QString> varIn(const QString& text, const QString& name) {
    // Only double quotes count, and case matters. An assignment of "" gives an empty text, which
    // differs from none.
    const QRegularExpression re(QStringLiteral("var\\s+") + QRegularExpression::escape(name) +
                                QStringLiteral("\\s*=\\s*\"([^\"]*)\""));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

QString encodePath(const QString& path) {
    const QStringList pieces = path.split(QLatin1Char('/'));
    QStringList out;
    // Splitting first keeps the slashes: "a b/c#1.mp4" becomes "a%20b/c%231.mp4". The path must be
    // raw, since an existing "%20" would turn into "%2520".
    for (const QString& p : pieces) out << QString::fromLatin1(QUrl::toPercentEncoding(p, "!~*'()"));
    return out.join(QLatin1Char('/'));
}

}  // namespace mer
