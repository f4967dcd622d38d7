/*
 * Builds HTTP requests for the service, sends them and turns the answers into JSON, text or bytes,
 * or into exceptions. An API call gets its address from apiUrl() and its headers from headers(),
 * then reaches the HTTP client in sendRequest(), which maps transport failures to
 * NetworkException. direct() and upload() hand the answer to readJson(), while the other calls
 * check the status themselves; a refused status ends in fail(), which throws ApiException.
 * Address, token and region are asked for through the functions in Config while a request is
 * built, so a change needs no new client.
 */
#include "lib/core/service/api_client.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/format_error.h"
#include "runtime/net_address.h"
#include "runtime/worker.h"

#include <QStringDecoder>
#include <algorithm>
#include <QtGlobal>
#include <stdexcept>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace api_client_impl {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the high four bits, then the low four: 0x2F gives 2 and 15, so "%2F".
void appendPercent(QByteArray& out, unsigned char c) {
    out.append('%');
    out.append(kHex[c >> 4]);
    out.append(kHex[c & 0x0F]);
}

bool isAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The characters a URI component keeps as they are.
bool keptInSegment(unsigned char c) {
    if (isAlnum(c)) return true;
    switch (c) {
    case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
        return true;
    default:
        return false;
    }
}

// The characters a form-encoded query keeps as they are.
bool keptInQuery(unsigned char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

void appendQueryText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        // char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and index kHex
        // out of range in appendPercent.
        const auto c = static_cast<unsigned char>(ch);
        if (keptInQuery(c))
            out.append(ch);
        else if (c == ' ')
            out.append('+');
        else
            appendPercent(out, c);
    }
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Replaces the first header of that name, whatever its case, and appends only when there is none,
// so that a caller's value takes the place of a default instead of being sent beside it.
void putHeader(ApiHeaders& headers, const QString& name, const QString& value) {
    for (auto& h : headers) {
        if (sameName(h.first, name)) {
            h = {name, value};
            return;
        }
    }
    headers.emplace_back(name, value);
}

int portOf(const QUrl& u) {
    const QString scheme = u.scheme().toLower();
    return u.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

// Whether `target` lies on the same scheme, host and port as `base`.
bool sameOrigin(const QUrl& target, const QUrl& base) {
    if (!target.isValid() || !base.isValid() || base.host().isEmpty()) return false;
    return target.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(base.host(), Qt::CaseInsensitive) == 0 && portOf(target) == portOf(base);
}

rt::HttpHeaders toWire(const ApiHeaders& headers) {
    rt::HttpHeaders out;
    out.reserve(headers.size());
    for (const auto& [name, value] : headers) out.append({name.toLatin1(), value.toUtf8()});
    return out;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work on conversion to QString. With auto here,
    // hasError() would be asked before anything was decoded. The Stateless flag makes a character
    // cut off at the end of the bytes an error too.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace api_client_impl

// The environment variable comes first, then the stored setting, then the built-in address. A
// value of spaces alone counts as not given, and the chosen one is returned trimmed.
QString effectiveServerUrl(const std::optional<QString>& setting) {
    const QString env = qEnvironmentVariable(kServerUrlEnv).trimmed();
    if (!env.isEmpty()) return env;
    if (setting && !setting->trimmed().isEmpty()) return setting->trimmed();
    return QString::fromLatin1(kDefaultServerUrl);
}

QString pathSegment(const QString& id) {
    // Dots are kept unescaped, so "." and ".." would act as path steps and lead to another
    // resource, and an empty id would leave an empty segment. Other ids are encoded: "a/b" becomes
    // "a%2Fb" and stays one segment.
    if (id.isEmpty() || id == u"." || id == u"..")
        throw std::invalid_argument("an id must be a text other than \"\", \".\" and \"..\"");
    QByteArray out;
    const QByteArray utf8 = id.toUtf8();
    // In the worst case each byte turns into three characters.
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (api_client_impl::keptInSegment(c))
            out.append(ch);
        else
            api_client_impl::appendPercent(out, c);
    }
    return QString::fromLatin1(out);
}

QString pathSegment(qint64 id) { return QString::number(id); }

// Keeps the order of the pairs and any repeated keys: {"q", "a b&c"} and {"n", "2"} give
// "q=a+b%26c&n=2".
QByteArray encodeQuery(const ApiQuery& query) {
    QByteArray out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty()) out.append('&');
        api_client_impl::appendQueryText(out, key);
        out.append('=');
        api_client_impl::appendQueryText(out, value);
    }
    return out;
}

ApiClient::ApiClient(Config config) : config_(std::move(config)) {
    // Checked once here because resolve() and headers() later call these functions without testing
    // them.
    if (!config_.client) throw std::invalid_argument("ApiClient needs an HTTP client");
    if (!config_.serverUrl || !config_.token || !config_.locale || !config_.region)
        throw std::invalid_argument("ApiClient needs the server address, token, locale and region");
}

QUrl ApiClient::resolve(const QString& url) const {
    if (url.startsWith(u"http://") || url.startsWith(u"https://")) return QUrl(url, QUrl::TolerantMode);
    QString base = config_.serverUrl();
    // Nothing goes to an address nobody gave.
    if (base.trimmed().isEmpty()) throw std::logic_error("no server address is set");
    while (base.endsWith(u'/')) base.chop(1);
    if (!url.startsWith(u'/')) base += u'/';
    return QUrl(base + url, QUrl::TolerantMode);
}

QUrl ApiClient::apiUrl(const QString& path, const std::optional<ApiQuery>& query) const {
    QUrl url = resolve(QStringLiteral("/api/v1") + path);
    // Three cases: without a query the path keeps any "?..." of its own, an empty query removes
    // it, since a null QString unsets the query, and a filled one replaces it. The text is already
    // encoded by encodeQuery.
    if (query) {
        if (query->empty())
            url.setQuery(QString());
        else
            url.setQuery(QString::fromLatin1(encodeQuery(*query)), QUrl::TolerantMode);
    }
    return url;
}

// Judges only the transport: https to any host, or plain http that stays on this machine. Whether
// the host is the service's own is a separate test, and headers() requires both.
bool mayCarryToken(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    return scheme == u"http" && rt::isLoopbackHost(url.host());
}

bool plainHttpOffMachine(const QString& url) {
    const QUrl parsed(url.trimmed());
    // An address that does not read as an http or https one is refused too:
    // what it would reach is unknown.
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return true;
    return scheme == u"http" && !rt::isLoopbackHost(parsed.host());
}

ApiHeaders ApiClient::headers(bool auth, bool json, const ApiHeaders& extra, const QUrl& target) const {
    ApiHeaders h;
    h.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json"));
    h.emplace_back(QStringLiteral("Accept-Language"), language());
    h.emplace_back(QStringLiteral("X-Mervane-Client"), QStringLiteral("%1/%2/%3")
                                                           .arg(config_.platform, QString::fromLatin1(kAppVersion))
                                                           .arg(kBuildNumber));
    if (const std::optional<QString> region = config_.region(); region && !region->isEmpty())
        h.emplace_back(QStringLiteral("X-Mervane-Region"), *region);
    if (json) h.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    if (auth) {
        // The token goes only to the service's own address, never to another host.
        const std::optional<QString> token = config_.token();
        if (token && !token->isEmpty() && api_client_impl::sameOrigin(target, resolve(QStringLiteral("/"))) &&
            mayCarryToken(target))
            h.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    }
    // Applied last so that a caller can override the defaults, as bytes() does by giving its own
    // Accept.
    for (const auto& [name, value] : extra) api_client_impl::putHeader(h, name, value);
    return h;
}

rt::Task<rt::HttpResponse> ApiClient::sendRequest(rt::HttpRequest request) {
    // Only transport failures are caught here; an ApiException passes unchanged.
    std::optional<QString> failure;
    try {
        co_return co_await config_.client->send(std::move(request));
    } catch (const ApiException&) {
        // The handlers for the two exception types that are already in their final form must stay
        // ahead of std::exception, which would otherwise take those derived from it and turn them
        // into "network_error".
        throw;
    } catch (const NetworkException&) {
        throw;
    } catch (const rt::HttpFailure& f) {
        // The transport's own reason becomes the error text, with "network_error" standing in when
        // it is empty.
        failure = f.reason().isEmpty() ? QStringLiteral("network_error") : f.reason();
    } catch (const std::invalid_argument&) {
        failure = QStringLiteral("invalid_request");
    } catch (const std::exception&) {
        failure = QStringLiteral("network_error");
    }
    throw NetworkException(*failure);
}

rt::Task<rt::HttpResponse> ApiClient::send(QByteArray method, QUrl url, SendOptions options) {
    rt::HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    const auto limit = options.timeout.value_or(config_.timeout);
    request.headerTimeout = limit;
    request.bodyTimeout = limit;
    // Uses request.url because url has been moved from, so the address must be set before this
    // step: headers() compares it with the server's origin to decide about the token. A present
    // body also brings the JSON content type.
    request.headers =
        api_client_impl::toWire(headers(options.auth, options.body.has_value(), options.headers, request.url));
    if (options.body) {
        try {
            const std::string text = rt::dumpJson(*options.body);
            request.body = QByteArray(text.data(), qsizetype(text.size()));
        } catch (const std::exception&) {
            // Raised before anything is sent, so here the server has not seen the request.
            throw NetworkException(QStringLiteral("encode_error"));
        }
        request.hasBody = true;
    }
    co_return co_await sendRequest(std::move(request));
}

// Gives the fallback code that fail() uses when the body names none. Statuses not listed, such as
// 400 or 503, become "server_error".
QString ApiClient::codeForStatus(int status) {
    switch (status) {
    case 401: return QStringLiteral("unauthenticated");
    case 403: return QStringLiteral("forbidden");
    case 404: return QStringLiteral("not_found");
    case 409: return QStringLiteral("duplicate");
    case 410: return QStringLiteral("share_revoked");
    case 422: return QStringLiteral("validation_failed");
    case 429: return QStringLiteral("rate_limited");
    default: return QStringLiteral("server_error");
    }
}

// Does not return: callers rely on the throw and go on below it as if the status were accepted. A
// body that is not a JSON object, such as an HTML error page, leaves the code from the status and
// an empty message.
void ApiClient::fail(const rt::HttpResponse& response) {
    QString code = codeForStatus(response.status);
    QString message;
    std::optional<rt::Json> body;
    if (!response.body.isEmpty()) {
        if (auto parsed = rt::tryParseJson(response.body); parsed && parsed->is_object()) {
            const rt::Json& error = jField(*parsed, "error");
            if (auto c = jText(error, "code")) code = std::move(*c);
            if (auto m = jText(error, "message")) message = std::move(*m);
            // Must come after both reads above, because error can refer into the parsed value that
            // is moved away here.
            body = std::move(*parsed);
        }
    }
    throw ApiException(response.status, std::move(code), std::move(message), std::move(body));
}

rt::Json ApiClient::readJson(const rt::HttpResponse& response) {
    if (response.status < 200 || response.status > 299) fail(response);
    // An accepted answer without content, such as a 204, reads as an empty object, and so does
    // valid JSON of another kind, such as a list. Only text that does not parse is an error.
    if (response.body.isEmpty()) return rt::Json::object();
    auto parsed = rt::tryParseJson(response.body);
    if (!parsed) throw ApiException(response.status, QStringLiteral("server_error"), QStringLiteral("invalid json"));
    if (!parsed->is_object()) return rt::Json::object();
    return std::move(*parsed);
}

rt::Task<rt::Json> ApiClient::direct(QByteArray method, QString path, std::optional<rt::Json> body,
                                     std::optional<ApiQuery> query, ApiHeaders headers,
                                     std::optional<std::chrono::milliseconds> timeout) {
    const rt::HttpResponse response = co_await send(
        std::move(method), apiUrl(path, query),
        {.body = std::move(body), .headers = std::move(headers), .timeout = timeout});
    // A long answer (a page of thousands of rows) is read on a worker thread:
    // the screen that asked for it keeps drawing its frames meanwhile.
    if (response.body.size() >= kReadAsideBytes) {
        // The lambda captures the response by value, so the worker reads its own copy and not a
        // local of this coroutine.
        rt::OnWorker<rt::Json> read{nullptr, [response] { return readJson(response); }, {}, {}};
        co_return co_await read;
    }
    co_return readJson(response);
}

rt::Task<rt::Json> ApiClient::call(QByteArray method, QString path, std::optional<rt::Json> body,
                                   std::optional<ApiQuery> query) {
    co_return co_await direct(std::move(method), std::move(path), std::move(body), std::move(query));
}

rt::Task<std::optional<ApiClient::PublicText>> ApiClient::publicGet(QString path, std::optional<QString> etag) {
    ApiHeaders extra;
    if (etag && !etag->isEmpty()) extra.emplace_back(u"If-None-Match"_s, *etag);
    auto sent = send("GET", apiUrl(path), {.auth = false, .headers = std::move(extra)});
    const rt::HttpResponse response = co_await std::move(sent);
    // The server confirms that the caller's etag is still current. The empty result means
    // "unchanged", not "no text".
    if (response.status == 304) co_return std::nullopt;
    if (response.status != 200) fail(response);
    std::optional<QString> text = api_client_impl::strictUtf8(response.body);
    if (!text) throw FormatError("the answer is not UTF-8 text");
    PublicText out;
    out.body = std::move(*text);
    const QByteArray tag = response.header("etag");
    // A null tag means the header was absent, and etag then stays unset.
    if (!tag.isNull()) out.etag = QString::fromUtf8(tag);
    co_return out;
}

rt::Task<void> ApiClient::publicPost(QString path) {
    auto sent = send("POST", apiUrl(path), {.auth = false});
    const rt::HttpResponse response = co_await std::move(sent);
    if (response.status < 200 || response.status > 299) fail(response);
}

rt::Task<QByteArray> ApiClient::bytes(QString path, std::optional<ApiQuery> query,
                                      std::optional<std::chrono::milliseconds> timeout) {
    auto sent = send("GET", apiUrl(path, query), {.headers = {{u"Accept"_s, u"*/*"_s}}, .timeout = timeout});
    const rt::HttpResponse response = co_await std::move(sent);
    // Stricter than the 2xx range of readJson: a 204 or 206 is refused as well, since it would not
    // carry the whole content.
    if (response.status != 200) fail(response);
    co_return response.body;
}

rt::Task<QByteArray> ApiClient::postForBytes(QString path, rt::Json body) {
    auto sent = send("POST", apiUrl(path),
                     {.body = std::move(body),
                      .headers = {{u"Accept"_s, u"application/pdf"_s}},
                      .timeout = std::chrono::seconds(45)});
    const rt::HttpResponse response = co_await std::move(sent);
    // The Accept header asks for a PDF, but a refusal may still be JSON, and fail() takes its code
    // and message from it.
    if (response.status != 200) fail(response);
    co_return response.body;
}

rt::Task<QByteArray> ApiClient::download(QString url, qint64 maxBytes) {
    ApiHeaders extra;
    extra.emplace_back(u"Accept"_s, u"*/*"_s);
    rt::HttpRequest request;
    request.method = "GET";
    request.url = resolve(url);
    request.headerTimeout = config_.timeout;
    request.bodyTimeout = config_.timeout;
    // Zero or a negative limit leaves the request's own default in place and also turns off the
    // size test after the answer.
    if (maxBytes > 0) request.maxBodyBytes = maxBytes;
    // Unsigned: the address may lead anywhere, so the sign-in never goes with it.
    request.headers = api_client_impl::toWire(headers(false, false, extra, request.url));
    const rt::HttpResponse response = co_await sendRequest(std::move(request));
    if (response.status != 200) fail(response);
    // Tests the size actually received; a body of exactly maxBytes still passes.
    if (maxBytes > 0 && response.body.size() > maxBytes) throw NetworkException(u"too_large"_s);
    co_return response.body;
}

rt::Task<rt::Json> ApiClient::upload(QString path, QByteArray data, QString filename, QString field, ApiQuery fields,
                                     std::optional<std::chrono::milliseconds> timeout) {
    rt::HttpRequest request;
    request.method = "POST";
    request.url = apiUrl(path);
    const auto limit = timeout.value_or(std::chrono::seconds(90));
    request.headerTimeout = limit;
    request.bodyTimeout = limit;
    QList<rt::MultipartPart> parts;
    for (const auto& [name, value] : fields) parts.append({name.toUtf8(), {}, {}, value.toUtf8()});
    // The file part follows the text fields, in a fixed order, and its type is generic whatever
    // the filename says.
    parts.append({field.toUtf8(), filename.toUtf8(), "application/octet-stream", std::move(data)});
    std::pair<QByteArray, QByteArray> form;
    try {
        form = rt::buildMultipart(parts);
    } catch (const std::exception&) {
        throw NetworkException(QStringLiteral("encode_error"));
    }
    // The json flag is false so that headers() adds no content type of its own. The one added next
    // comes from buildMultipart together with the body, because it must name the boundary that
    // separates these very parts.
    ApiHeaders h = headers(true, false, {}, request.url);
    h.emplace_back(QStringLiteral("Content-Type"), QString::fromLatin1(form.first));
    request.headers = api_client_impl::toWire(h);
    request.body = std::move(form.second);
    request.hasBody = true;
    const rt::HttpResponse response = co_await sendRequest(std::move(request));
    co_return readJson(response);
}

}  // namespace mer
