/*
 * Stores and finds dashcam clips in Google Drive over its REST interface, marking its own files
 * with an app property. JSON calls and upload pieces pass through send, which adds the account's
 * token and retries once after a 401; media does the same for streamed downloads. An upload runs
 * in order: folder gives the parent id, begin opens a session, put sends pieces, and status asks
 * where to resume; step reads the answers of both. DriveFile::of decides which answers count as
 * clips. HTTP errors end in fail, which throws a DriveException.
 */
#include "lib/core/dashcam/drive_api.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <limits>

namespace mer {

namespace {
// What begin and step ask Drive to return, matching what DriveFile::of reads. list spells out the
// same six names inside files(...), so a new field has to be added in both places.
const char* kFileFields = "id,name,size,createdTime,md5Checksum,appProperties";
const char* kFolderMime = "application/vnd.google-apps.folder";

std::chrono::milliseconds driveMs(rt::Micros d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); }
rt::Json driveText(const QString& s) { return rt::fromQString(s); }
}  // namespace

// --- records --------------------------------------------------------------------

std::optional<DriveFile> DriveFile::of(JsonView v) {
    // A file without an id, the mark or a readable creation time is refused as a whole. The other
    // fields are optional and fall back to empty, zero or none.
    if (!v.isObject()) return std::nullopt;
    std::optional<QString> id = v["id"].text();
    const JsonView props = v["appProperties"];
    if (!id || !props.isObject()) return std::nullopt;
    if (props["mervane"].utf8() != "dashcam") return std::nullopt;
    const auto created = v["createdTime"].str();
    if (!created) return std::nullopt;
    const auto when = rt::parseIso(QStringView(*created));
    if (!when) return std::nullopt;
    DriveFile f;
    f.id = std::move(*id);
    f.name = v["name"].strOr(QString());
    // Drive writes the size as text, "12345" and not 12345, hence wholeIn. A missing or unreadable
    // size counts as 0.
    f.size = wholeIn(v["size"].str()).value_or(0);
    f.createdTime = *when;
    if (auto read = v["md5Checksum"].text()) f.md5Checksum = *read;
    // Only the text "1" means kept; a missing property is the normal form of not kept, which is
    // how setKeep clears it.
    f.keep = props["keep"].str() == QStringLiteral("1");
    if (const auto t = wholeIn(props["taken"].str())) f.taken = rt::Instant::fromMillis(*t);
    f.car = props["car"].strOr(QString());
    return f;
}

// Writes the shape that of() reads, mark included, so a stored record can be read back by the same
// code. Size and taken are therefore texts, and unset properties are left out instead of written
// empty.
rt::Json DriveFile::toJson() const {
    rt::Json j = rt::Json::object();
    j["id"] = driveText(id);
    j["name"] = driveText(name);
    j["size"] = std::to_string(size);
    j["createdTime"] = driveText(rt::isoUtcFull(createdTime));
    if (md5Checksum) j["md5Checksum"] = driveText(*md5Checksum);
    rt::Json p = rt::Json::object();
    p["mervane"] = "dashcam";
    if (keep) p["keep"] = "1";
    if (taken) p["taken"] = std::to_string(taken->millis());
    if (!car.isEmpty()) p["car"] = driveText(car);
    j["appProperties"] = std::move(p);
    return j;
}

std::optional<DriveQuota> DriveQuota::of(const std::optional<rt::Json>& value) {
    if (!value || !value->is_object()) return std::nullopt;
    // Numbers here are JSON integers as toJson writes them, while quota() reads the texts Drive
    // sends. Usage is required; a limit that can't be read is none.
    const auto usage = jExactInt(jField(*value, "usage"));
    if (!usage) return std::nullopt;
    DriveQuota q;
    q.usage = *usage;
    q.limit = jExactInt(jField(*value, "limit"));
    return q;
}

rt::Json DriveQuota::toJson() const {
    rt::Json j = rt::Json::object();
    j["limit"] = limit ? rt::Json(*limit) : rt::Json(nullptr);
    j["usage"] = usage;
    return j;
}

// The reason doubles as the error code. Status 0 marks a failure found on this side, such as
// "mismatch", where no HTTP status applies.
DriveException::DriveException(int status, QString reason)
    : rt::Error(QStringLiteral("drive"), reason, ("DriveException(" + QString::number(status) + " " + reason + ")").toStdString()),
      status_(status) {}

// --- the account ---------------------------------------------------------------------

std::optional<QString> GoogleDriveAccount::email() const { return store_.getString(QString::fromLatin1(kKey)); }

// With this account send and media stop with 401 "unlinked" before any request goes out.
rt::Task<std::optional<QString>> GoogleDriveAccount::token() {
    // No sign-in set-up in this build: never a token.
    co_return std::nullopt;
}

// The store's failure is swallowed, so callers need no handler, but a normal return does not prove
// that the key is gone.
rt::Task<void> GoogleDriveAccount::unlink() {
    try {
        auto t = store_.remove(QString::fromLatin1(kKey));
        co_await std::move(t);
    } catch (...) {
        // Unlinking never fails.
    }
}

// --- the client ------------------------------------------------------------------------

DriveApi::DriveApi(rt::HttpClient& client, std::function<DriveAccount&()> account, QUrl base)
    : client_(client), account_(std::move(account)), base_(std::move(base)) {}

// The first header of that name wins, in any case. A missing header and an empty one look the
// same, and begin treats both as missing.
QByteArray DriveApi::Sent::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QString DriveApi::quoteLiteral(const QString& s) {
    QString out = s;
    // Backslashes must be doubled first: a'b becomes a\'b. In the other order the backslash added
    // for the quote would be doubled too, and the quote would end the literal early.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return out;
}

QUrl DriveApi::url(const QString& path, const std::vector<std::pair<QString, QString>>& query) const {
    // Scheme, host and port come from the base; its path is replaced, not extended.
    QUrl u = base_;
    u.setPath(path);
    if (!query.empty()) u.setQuery(QString::fromLatin1(encodeQuery(query)), QUrl::StrictMode);
    return u;
}

// Upload sessions must stay on the Drive endpoint: the token goes with them.
QUrl DriveApi::sessionUrl(const QString& session) const {
    const QUrl u(session, QUrl::StrictMode);
    // port(-1) gives -1 when no port is written, so a written default port and an absent one count
    // as different.
    if (!u.isValid() || u.scheme() != base_.scheme() || u.host() != base_.host() || u.port(-1) != base_.port(-1))
        throw DriveException(0, QStringLiteral("mismatch"));
    return u;
}

rt::Task<DriveApi::Sent> DriveApi::send(QByteArray method, QUrl address, rt::HttpHeaders headers,
                                        std::optional<rt::Json> json, std::optional<QByteArray> bytes, rt::Micros wait) {
    // At most two rounds. The request is rebuilt in each because the client takes it by move and
    // the token may have changed; for the same reason json and bytes are copied into it, not
    // moved.
    for (int attempt = 0;; ++attempt) {
        auto tt = account_().token();
        const std::optional<QString> token = co_await std::move(tt);
        if (!token) throw DriveException(401, QStringLiteral("unlinked"));
        rt::HttpRequest req;
        req.method = method;
        req.url = address;
        req.headers.append(std::pair<QByteArray, QByteArray>("authorization", "Bearer " + token->toUtf8()));
        req.headers += headers;
        if (json) {
            req.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json; charset=UTF-8"));
            req.body = QByteArray::fromStdString(rt::dumpJson(*json));
            req.hasBody = true;
        } else if (bytes) {
            req.body = *bytes;
            req.hasBody = true;
        }
        req.headerTimeout = driveMs(wait);
        req.bodyTimeout = driveMs(wait);
        req.maxBodyBytes = kMaxJson;
        // Needed for uploads as well: Drive answers an unfinished session with 308, which step
        // must see and which must not be followed as a redirect.
        req.followRedirects = false;
        auto t = client_.send(std::move(req));
        rt::HttpResponse r = co_await std::move(t);
        // The first 401 may only mean an expired token, so it is dropped and the account is asked
        // again. A second 401 goes back to the caller like any other status.
        if (r.status == 401 && attempt == 0) {
            auto f = account_().forget(*token);
            co_await std::move(f);
            continue;
        }
        co_return Sent{r.status, std::move(r.headers), std::move(r.body)};
    }
}

// Ends in a throw on every path, so callers put nothing after it. The reason is the first entry in
// error.errors, else error.status; a body that is not JSON gives an empty reason and keeps the
// status.
void DriveApi::fail(int status, const QByteArray& body) {
    QString reason;
    if (const auto j = rt::tryParseJson(std::string_view(body.constData(), std::size_t(body.size())))) {
        const rt::Json& err = jField(*j, "error");
        if (err.is_object()) {
            const rt::Json& errors = jField(err, "errors");
            std::optional<QString> r;
            if (errors.is_array() && !errors.empty()) r = jStr(jField(errors.front(), "reason"));
            if (!r) r = jStr(jField(err, "status"));
            reason = r.value_or(QString());
        }
    }
    throw DriveException(status, reason);
}

rt::Json DriveApi::jsonOf(const Sent& s) {
    if (s.status < 200 || s.status > 299) fail(s.status, s.body);
    const rt::Json j = rt::parseJson(s.body);  // a broken success body is a format failure
    // Valid JSON that is no object becomes an empty one, so callers' look-ups find nothing instead
    // of failing on the type.
    return j.is_object() ? j : rt::Json::object();
}

rt::Task<std::vector<DriveFile>> DriveApi::list() {
    std::vector<DriveFile> out;
    std::optional<QString> pageToken;
    // 60 pages of 200 bound the list at 12000 files. With the newest first, it is the oldest that
    // would be left out. A failing page fails the whole list, since pages already read are not
    // returned.
    for (int page = 0; page < 60; ++page) {
        std::vector<std::pair<QString, QString>> q = {
            {"q", "appProperties has { key='mervane' and value='dashcam' } and trashed=false and mimeType!='" +
                      QString::fromLatin1(kFolderMime) + "'"},
            {"fields", "nextPageToken,files(id,name,size,createdTime,md5Checksum,appProperties)"},
            {"orderBy", "createdTime desc"},
            {"pageSize", "200"},
            {"spaces", "drive"}};
        if (pageToken) q.emplace_back("pageToken", *pageToken);
        auto t = send("GET", url("/drive/v3/files", q));
        const Sent s = co_await std::move(t);
        const rt::Json j = jsonOf(s);
        const rt::Json& files = jField(j, "files");
        if (files.is_array())
            for (const rt::Json& f : files)
                if (auto file = DriveFile::of(f)) out.push_back(std::move(*file));
        std::optional<QString> next = jText(j, "nextPageToken");
        if (!next) break;
        pageToken = std::move(*next);
    }
    co_return out;
}

rt::Task<QString> DriveApi::folder(QString name, std::optional<QString> parent) {
    // Looks first and creates only when nothing is found, since Drive allows several folders of
    // one name. The search goes by name and parent, not by the mark, so an existing folder of the
    // user's is reused. The parent is expected to be an id.
    const QString q = QStringLiteral("mimeType='") + QString::fromLatin1(kFolderMime) + QStringLiteral("' and name='") +
                      quoteLiteral(name) + QStringLiteral("' and trashed=false and '") +
                      parent.value_or(QStringLiteral("root")) + QStringLiteral("' in parents");
    auto t = send("GET", url("/drive/v3/files", {{"q", q}, {"fields", "files(id,name)"}, {"spaces", "drive"}, {"pageSize", "10"}}));
    const Sent s = co_await std::move(t);
    const rt::Json found = jsonOf(s);
    const rt::Json& files = jField(found, "files");
    if (files.is_array() && !files.empty())
        if (std::optional<QString> id = jText(files.front(), "id")) co_return std::move(*id);

    rt::Json body = rt::Json::object();
    body["name"] = driveText(name);
    body["mimeType"] = kFolderMime;
    // Without a parent the field is left out and Drive puts the folder in the root, the same place
    // the search looked in.
    if (parent) body["parents"] = rt::Json::array({driveText(*parent)});
    body["appProperties"] = {{"mervane", "dashcam"}};
    auto c = send("POST", url("/drive/v3/files", {{"fields", "id"}}), {}, body);
    const Sent made = co_await std::move(c);
    const rt::Json m = jsonOf(made);
    const auto id = jStr(jField(m, "id"));
    // A success answer without an id is still a failure, thrown with the success status and no
    // reason.
    if (!id) throw DriveException(made.status, QString());
    co_return *id;
}

rt::Task<QString> DriveApi::begin(QString name, QString folderId, std::map<QString, QString> properties, qint64 size) {
    rt::Json props = rt::Json::object();
    props["mervane"] = "dashcam";
    // Written after the mark, so properties must not hold the key "mervane": another value there
    // would hide the upload from list and DriveFile::of.
    for (const auto& [k, v] : properties) props[rt::toUtf8(k)] = driveText(v);
    rt::Json body = rt::Json::object();
    body["name"] = driveText(name);
    body["parents"] = rt::Json::array({driveText(folderId)});
    body["appProperties"] = std::move(props);
    // Opens the session only. The clip's size is announced in a header and no clip bytes are sent
    // yet; the JSON body carries the name, folder and properties.
    auto t = send("POST", url("/upload/drive/v3/files", {{"uploadType", "resumable"}, {"fields", kFileFields}}),
                  {{"x-upload-content-type", "video/mp4"}, {"x-upload-content-length", QByteArray::number(size)}}, body);
    const Sent s = co_await std::move(t);
    const QByteArray location = s.header("location");
    // The session address comes in the Location header, so a 200 without one is useless and fails
    // as well. put and status later check that address against the base.
    if (s.status != 200 || location.isEmpty()) fail(s.status, s.body);
    co_return QString::fromUtf8(location);
}

rt::Task<DriveStep> DriveApi::put(QString session, QByteArray piece, qint64 from, qint64 total) {
    const QUrl u = sessionUrl(session);
    // The end is inclusive: from 0 with 262144 bytes of 1000000 gives "bytes 0-262143/1000000".
    // The piece must not be empty, as the end would fall before the start. The text has to be
    // built before the piece is moved into send.
    const QByteArray range = "bytes " + QByteArray::number(from) + "-" + QByteArray::number(from + piece.size() - 1) +
                             "/" + QByteArray::number(total);
    auto t = send("PUT", u, {{"content-range", range}}, std::nullopt, std::move(piece), std::chrono::seconds(300));
    Sent s = co_await std::move(t);
    auto st = step(std::move(s), total);
    co_return co_await std::move(st);
}

rt::Task<DriveStep> DriveApi::status(QString session, qint64 total) {
    const QUrl u = sessionUrl(session);
    // "*" in place of a range sends nothing and asks how much Drive holds. The answer has the same
    // form as that to a piece: 308 while unfinished, or the file when it is complete.
    auto t = send("PUT", u, {{"content-range", "bytes */" + QByteArray::number(total)}}, std::nullopt, QByteArray());
    Sent s = co_await std::move(t);
    auto st = step(std::move(s), total);
    co_return co_await std::move(st);
}

rt::Task<DriveStep> DriveApi::step(Sent s, qint64 total) {
    if (s.status == 200 || s.status == 201) {
        const rt::Json j = rt::parseJson(s.body);
        std::optional<DriveFile> file = DriveFile::of(j);
        // When the answer is not a full record but has an id, the file is fetched once more with
        // all fields. A record that was accepted skips this.
        if (const std::optional<QString> id = file ? std::nullopt : jText(j, "id")) {
            auto t = send("GET", url("/drive/v3/files/" + pathSegment(*id), {{"fields", kFileFields}}));
            const Sent back = co_await std::move(t);
            file = DriveFile::of(jsonOf(back));
        }
        // The upload went through, but what came back can't be recognised as a marked clip, so it
        // is not reported as done.
        if (!file) throw DriveException(0, QStringLiteral("mismatch"));
        co_return DriveStep{total, std::move(file)};
    }
    if (s.status == 308) {
        static const QRegularExpression re(QStringLiteral("bytes=0-(\\d+)"));
        const auto m = re.match(QString::fromLatin1(s.header("range")));
        // The last byte kept; an unreadable one counts as nothing kept, so the
        // upload starts over rather than skipping bytes.
        const std::optional<qint64> last = m.hasMatch() ? rt::parseInt(m.capturedView(1)) : std::nullopt;
        // The header names the last byte held, the step the next one to send: "bytes=0-262143"
        // gives 262144. The limit check keeps the addition from overflowing.
        co_return DriveStep{last && *last < std::numeric_limits<qint64>::max() ? *last + 1 : 0, std::nullopt};
    }
    fail(s.status, s.body);
}

rt::Task<void> DriveApi::remove(QString id, bool forGood) {
    const QUrl u = url("/drive/v3/files/" + pathSegment(id));
    Sent s;
    // Deleting skips the trash; the other way only sets the trashed flag, and the file can still
    // be restored in Drive.
    if (forGood) {
        auto t = send("DELETE", u);
        s = co_await std::move(t);
    } else {
        auto t = send("PATCH", u, {}, rt::Json{{"trashed", true}});
        s = co_await std::move(t);
    }
    // 404 means the file is already gone, which is the wanted result, so a repeated remove
    // succeeds.
    if ((s.status >= 200 && s.status <= 299) || s.status == 404) co_return;
    fail(s.status, s.body);
}

rt::Task<void> DriveApi::setKeep(QString id, bool keep) {
    rt::Json props = rt::Json::object();
    // Null makes Drive delete the property. The patch names this one key, and Drive merges app
    // properties, so the mark and the taken time stay.
    props["keep"] = keep ? rt::Json("1") : rt::Json(nullptr);
    rt::Json body = rt::Json::object();
    body["appProperties"] = std::move(props);
    auto t = send("PATCH", url("/drive/v3/files/" + pathSegment(id), {{"fields", "id"}}), {}, body);
    const Sent s = co_await std::move(t);
    // Called for its check alone: an error status throws, and the parsed answer is dropped.
    jsonOf(s);
}

rt::Task<DriveQuota> DriveApi::quota() {
    auto t = send("GET", url("/drive/v3/about", {{"fields", "storageQuota"}}));
    const Sent s = co_await std::move(t);
    const rt::Json j = jsonOf(s);
    const rt::Json& q = jField(j, "storageQuota");
    DriveQuota out;
    // Without a storageQuota object the result is usage 0 and no limit, not a failure. A limit
    // missing from the object also stays none.
    if (q.is_object()) {
        out.limit = wholeIn(jStr(jField(q, "limit")));
        out.usage = wholeIn(jStr(jField(q, "usage"))).value_or(0);
    }
    co_return out;
}

rt::Task<DcBody> DriveApi::media(QString id, qint64 from) {
    const QUrl u = url("/drive/v3/files/" + pathSegment(id), {{"alt", "media"}});
    // The same two rounds as in send, written out here because the answer is a stream and not a
    // body read whole. Transport failures from open reach the caller unchanged, unlike in
    // DcLink::download.
    for (int attempt = 0;; ++attempt) {
        auto tt = account_().token();
        const std::optional<QString> token = co_await std::move(tt);
        if (!token) throw DriveException(401, QStringLiteral("unlinked"));
        rt::HttpRequest req;
        req.url = u;
        req.headers.append(std::pair<QByteArray, QByteArray>("authorization", "Bearer " + token->toUtf8()));
        if (from > 0) req.headers.append(std::pair<QByteArray, QByteArray>("range", "bytes=" + QByteArray::number(from) + "-"));
        req.headerTimeout = std::chrono::seconds(40);
        req.bodyTimeout = std::chrono::milliseconds(0);
        req.followRedirects = false;
        auto t = client_.open(std::move(req));
        rt::HttpStream head = co_await std::move(t);
        if (head.status == 401 && attempt == 0) {
            // The refused stream is given up before a second one is opened.
            head.body->cancel();
            auto f = account_().forget(*token);
            co_await std::move(f);
            continue;
        }
        DcBody out;
        out.bytes = head.body;
        if (head.status == 206) {
            // The offset asked for stands in when Content-Range can't be read. The total is then
            // none; it is not worked out from Content-Length as the camera download does.
            out.from = from;
            if (const std::optional<DcRange> range = contentRangeOf(head.header("content-range"))) {
                out.from = range->from;
                out.total = range->total;
            }
            co_return out;
        }
        if (head.status == 200) {
            // The whole file follows, so a caller that asked for a later offset has to start again
            // from byte 0.
            out.from = 0;
            out.total = contentLengthOf(head.header("content-length"));
            co_return out;
        }
        // An error answer: read its (bounded) body for the reason.
        QByteArray body;
        // Reading stops with the first chunk that goes past kMaxJson. If the connection breaks,
        // what has arrived is used: the status matters more than the reason, and a cut body just
        // gives an empty one.
        try {
            for (;;) {
                auto n = head.body->next();
                const auto chunk = co_await std::move(n);
                if (!chunk) break;
                body += *chunk;
                if (body.size() > kMaxJson) break;
            }
        } catch (const rt::HttpFailure&) {
        }
        head.body->cancel();
        // Throws, so the loop does not go round again after an error answer.
        fail(head.status, body);
    }
}

}  // namespace mer
