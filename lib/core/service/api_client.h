#pragma once
// The one client of the service API. Every request the program makes to its
// service goes through it: it builds the address, adds the fixed headers,
// encodes the JSON body, applies the time limits, decodes the JSON reply and
// turns every failure into ApiException or NetworkException.
//
// The server address, the sign-in token, the language and the region are read
// anew for every request, so a change applies from the next request on.
#include "lib/core/service/api_errors.h"
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// Query pairs and header pairs, sent in this order.
using ApiQuery = std::vector<std::pair<QString, QString>>;
using ApiHeaders = std::vector<std::pair<QString, QString>>;

// The address the program talks to when nothing else is set.
inline constexpr char kDefaultServerUrl[] = "https://api.mervane.app";
// The environment variable that overrides every other address (tests, local runs).
inline constexpr char kServerUrlEnv[] = "MERVANE_SERVER_URL";
// The app version and build number sent in "X-Mervane-Client" and on registration.
inline constexpr char kAppVersion[] = "1.0.4";
inline constexpr int kBuildNumber = 1;
// The platform tag of this build.
inline constexpr char kPlatformTag[] = "desktop_macos";

// The server address to use: MERVANE_SERVER_URL when set and not blank, else
// the setting (prefs.serverUrl) when given and not blank, else the built-in
// default.
QString effectiveServerUrl(const std::optional<QString>& setting);

// Encodes a text as one path segment: letters, digits and - _ . ! ~ * ' ( )
// stay, every other UTF-8 byte (a space and "/" included) becomes "%" and two
// upper-case hex digits. Raises std::invalid_argument for "", "." and "..",
// which would address another resource once a server normalises the path.
QString pathSegment(const QString& id);
// A whole number as a path segment.
QString pathSegment(qint64 id);

// True when the sign-in token may go to `url`: https, or plain http to a
// loopback address (127.0.0.0/8, ::1, localhost) for local testing. Any other
// plain-http address would carry it readable over the network.
bool mayCarryToken(const QUrl& url);
// True when `url` is a plain-http address off this machine (any host but the
// loopback ones above), or does not read as an http or https address with a
// host. The program refuses such a server address at start: the device
// secret, passwords and everything else would cross the network readable by
// anyone on the way, or go who knows where.
bool plainHttpOffMachine(const QString& url);
// The code of the failure that refuses such an address (ApiException, status 0).
inline constexpr char16_t kServerInsecureCode[] = u"server_insecure";
// The query text of the pairs: key=value joined by "&"; letters, digits and
// - . _ ~ stay, a space becomes "+", every other UTF-8 byte "%XX".
QByteArray encodeQuery(const ApiQuery& query);

// The result of ApiClient::publicGet.
struct ApiPublicText {
    QString body;
    std::optional<QString> etag;
};

// How ApiClient::send sends: signed when `auth` (and only to the server
// address), with the JSON `body` when given, the `headers` added (replacing
// those of the same name), and `timeout` (else the configured limit) for the
// headers and again for the body.
struct ApiSendOptions {
    bool auth = true;
    std::optional<rt::Json> body;
    ApiHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
};

class ApiClient {
public:
    // Every part must be given: the constructor refuses a missing one
    // (std::invalid_argument).
    struct Config {
        // Every request goes through it; it must outlive the ApiClient.
        rt::HttpClient* client = nullptr;
        // The effective server address (effectiveServerUrl); a request to a
        // relative path while it is blank raises std::logic_error.
        std::function<QString()> serverUrl;
        // The sign-in token; none or empty when nobody is signed in.
        std::function<std::optional<QString>()> token;
        // The app language code ("ar", "ckb", "en", "es", "fr").
        std::function<QString()> locale;
        // Two upper-case letters, or none.
        std::function<std::optional<QString>()> region;
        QString platform = QString::fromLatin1(kPlatformTag);
        std::chrono::milliseconds timeout{12000};
    };
    explicit ApiClient(Config config);
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const QString& platform() const { return config_.platform; }
    // The language every request asks in ("Accept-Language").
    QString language() const { return config_.locale(); }

    // The entry of all typed calls: method "GET", "POST", "PUT" or "DELETE",
    // a path beginning with "/" (without "/api/v1"), a JSON body or none, a
    // query or none.
    rt::Task<rt::Json> call(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                            std::optional<ApiQuery> query = std::nullopt);

    // As call(), with `headers` added to the request headers (replacing
    // those of the same name) and `timeout` replacing the default limit.
    rt::Task<rt::Json> direct(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                              std::optional<ApiQuery> query = std::nullopt, ApiHeaders headers = {},
                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    using PublicText = ApiPublicText;
    // Unsigned GET. 200 gives the body as text with the reply's "etag"; 304
    // (unchanged since `etag`) gives none; any other status raises. A body
    // that is not UTF-8 raises FormatError.
    rt::Task<std::optional<PublicText>> publicGet(QString path, std::optional<QString> etag = std::nullopt);
    // Unsigned POST without body; any 2xx succeeds; the reply is not read.
    rt::Task<void> publicPost(QString path);

    // Signed GET of raw bytes ("Accept: */*"); only 200 succeeds.
    rt::Task<QByteArray> bytes(QString path, std::optional<ApiQuery> query = std::nullopt,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Signed POST of a JSON body for raw bytes ("Accept: application/pdf",
    // 45 seconds); only 200 succeeds.
    rt::Task<QByteArray> postForBytes(QString path, rt::Json body);

    // Signed multipart POST: the text `fields` in order, then one file part
    // named `field` (application/octet-stream). 90 seconds unless `timeout`.
    rt::Task<rt::Json> upload(QString path, QByteArray data, QString filename, QString field = QStringLiteral("file"),
                              ApiQuery fields = {}, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // Unsigned GET of an absolute address, or of a path on the server address
    // (without "/api/v1"); "Accept: */*", 12 seconds; only 200 succeeds. With
    // `maxBytes` above 0 a longer body raises NetworkException("too_large").
    rt::Task<QByteArray> download(QString url, qint64 maxBytes = 0);

    // An absolute "http://" or "https://" address as it is; anything else is
    // taken as a path on the server address.
    QUrl resolve(const QString& url) const;

    // ---- low-level steps, for calls whose reply rules differ ----

    // The address of a service path: the server address, "/api/v1", the path,
    // and the query (replacing any query of the path) when given.
    QUrl apiUrl(const QString& path, const std::optional<ApiQuery>& query = std::nullopt) const;

    using SendOptions = ApiSendOptions;
    // Sends one request and gives the reply whatever its status, e.g.
    // `ApiSendOptions options{.body = std::move(body)};`
    // `co_await api.send("PUT", api.apiUrl(path), std::move(options));`.
    // Raises NetworkException when it does not complete.
    rt::Task<rt::HttpResponse> send(QByteArray method, QUrl url, SendOptions options = {});

    // The JSON object of a 2xx reply: an empty body gives {}, a value that is
    // not an object gives {}; a body that is not UTF-8 JSON raises
    // ApiException(status, "server_error", "invalid json"). Any other status
    // raises as fail().
    static rt::Json readJson(const rt::HttpResponse& response);
    // Answers at least this long are read away from the calling thread.
    static constexpr qsizetype kReadAsideBytes = 256 * 1024;
    // Raises the ApiException of a failure answer.
    [[noreturn]] static void fail(const rt::HttpResponse& response);
    // The code of a failure status when the body names none.
    static QString codeForStatus(int status);

private:
    ApiHeaders headers(bool auth, bool json, const ApiHeaders& extra, const QUrl& target) const;
    rt::Task<rt::HttpResponse> sendRequest(rt::HttpRequest request);

    Config config_;
};

}  // namespace mer
