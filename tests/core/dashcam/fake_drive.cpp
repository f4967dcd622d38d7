/*
 * Answers Drive's HTTP requests from two in-memory maps, one of stored files and folders, one of
 * uploads still under way. The server passes each request to the test's hook and then to one
 * routing function, which checks the token first and picks a branch by path and method. An upload
 * moves from a POST that opens a session, through PUT pieces that grow it, to a stored file once
 * the promised size is reached. Piece checksums are taken on a separate thread, which has to run
 * dry before a result is read. Tests steer the replies by changing the public fields between
 * requests or inside the hook.
 */
#include "tests/core/dashcam/fake_drive.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

namespace mtest {

namespace {
ScriptedReply json(int status, const rt::Json& j) {
    ScriptedReply r = ScriptedReply::ok(QByteArray::fromStdString(rt::dumpJson(j)), "application/json");
    r.status = status;
    return r;
}
// Gives Drive's error shape: error(403, "storageQuotaExceeded") becomes
// {"error":{"code":403,"errors":[{"reason":"storageQuotaExceeded"}]}}.
ScriptedReply error(int status, const char* reason) {
    return json(status, rt::Json{{"error", {{"code", status}, {"errors", rt::Json::array({{{"reason", reason}}})}}}});
}
// A missing key gives an empty string, which toInt() turns into 0, so a list request without a
// pageToken starts at the first clip.
QString qv(const QUrlQuery& q, const char* key) { return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }
}  // namespace

FakeDrive::FakeDrive() {
    hashing_.setMaxThreadCount(1);
    server.setHandler([this](const RecordedRequest& r) {
        // The hook runs before the answer is worked out, so a field it sets, such as
        // unauthorizedOnce, already counts for this same request.
        if (onRequest) onRequest(r);
        return answer(r);
    });
}

FakeDrive::~FakeDrive() { hashing_.waitForDone(); }

std::vector<FakeDrive::File> FakeDrive::clips() const {
    std::vector<File> out;
    for (const auto& [id, f] : files)
        if (!f.folder && !f.trashed) out.push_back(f);
    return out;
}

// The pointer leads into the map and holds until a DELETE erases that entry. When several folders
// share the name, the first in id order is given.
const FakeDrive::File* FakeDrive::folderNamed(const QString& name) const {
    for (const auto& [id, f] : files)
        if (f.folder && !f.trashed && f.name == name) return &f;
    return nullptr;
}

// The reference is to the stored entry, not to the local copy, so a test can go on changing the
// clip through it.
FakeDrive::File& FakeDrive::addClip(const QString& name, const QByteArray& bytes, const QString& created, rt::Json props) {
    File f;
    f.id = QStringLiteral("f") + QString::number(nextId_++);
    f.name = name;
    f.bytes = bytes;
    f.created = created;
    // Set after the caller's properties arrive, so it replaces a value they may hold under the
    // same key.
    props["mervane"] = "dashcam";
    f.props = props;
    return files[f.id] = f;
}

rt::Json FakeDrive::resource(const File& f) const {
    rt::Json j = rt::Json::object();
    j["id"] = rt::fromQString(f.id);
    j["name"] = rt::fromQString(f.name);
    // Drive sends 64-bit numbers as JSON strings, so the size goes out as text.
    j["size"] = std::to_string(f.bytes.size());
    j["createdTime"] = rt::fromQString(f.created);
    // Worked out again only when a test put other bytes in place.
    if (f.md5.isEmpty() || !f.md5Of.isSharedWith(f.bytes)) {
        f.md5 = QCryptographicHash::hash(f.bytes, QCryptographicHash::Md5).toHex();
        // Both byte arrays now share one buffer. Assigning or editing `bytes` later ends the
        // sharing, and that is how the check above notices a change without comparing contents.
        f.md5Of = f.bytes;
    }
    QByteArray md5 = f.md5;
    // Only the reply is altered. The stored checksum stays right, so clearing the flag brings the
    // true value back.
    if (wrongMd5) md5 = QByteArray(32, '0');
    j["md5Checksum"] = md5.toStdString();
    j["appProperties"] = f.props;
    return j;
}

std::optional<ScriptedReply> FakeDrive::answer(const RecordedRequest& r) {
    if (r.header("authorization") != "Bearer " + token.toUtf8()) return error(401, "authError");
    // Counted only for requests that carried the right token; those refused above do not use it
    // up.
    if (unauthorizedOnce > 0) {
        --unauthorizedOnce;
        return error(401, "authError");
    }
    // Form encoding writes a space as "+"; a real "+" arrives as "%2B".
    const QUrl url = QUrl::fromEncoded("http://h" + QByteArray(r.target).replace('+', "%20"));
    const QUrlQuery q(url);
    const QString path = url.path();
    static const QRegularExpression fileRe(QStringLiteral("^/drive/v3/files/([^/]+)$"));
    const auto fm = fileRe.match(path);

    if (path == "/drive/v3/files" && r.method == "GET") {
        const QString query = qv(q, "q");
        rt::Json list = rt::Json::array();
        if (query.startsWith("mimeType='application/vnd.google-apps.folder'")) {
            // Takes the folder name and the parent id from the query. The name may hold escaped
            // characters, so name='Bob\'s' is captured up to its real closing quote and unescaped
            // below.
            static const QRegularExpression nameRe(QStringLiteral("name='((?:[^'\\\\]|\\\\.)*)'.*'([^']*)' in parents"));
            const auto m = nameRe.match(query);
            QString name = m.captured(1);
            name.replace("\\'", "'").replace("\\\\", "\\");
            for (const auto& [id, f] : files)
                if (f.folder && !f.trashed && f.name == name && f.parent == m.captured(2))
                    list.push_back({{"id", id.toStdString()}, {"name", f.name.toStdString()}});
            return json(200, {{"files", list}});
        }
        std::vector<const File*> all;
        for (const auto& [id, f] : files)
            if (!f.folder && !f.trashed) all.push_back(&f);
        // The times are ISO text in one format, so comparing them as strings puts the newest
        // first. Equal times keep the map's id order, which keeps the pages consistent with each
        // other.
        std::stable_sort(all.begin(), all.end(), [](const File* a, const File* b) { return a->created > b->created; });
        const int size = qv(q, "pageSize").toInt();
        const int start = qv(q, "pageToken").toInt();
        for (int i = start; i < int(all.size()) && i < start + size; ++i) list.push_back(resource(*all[i]));
        rt::Json out = {{"files", list}};
        // The page token is simply the next offset. With 5 clips and a page size of 2, the tokens
        // are "2" and "4", and the third page carries none.
        if (start + size < int(all.size())) out["nextPageToken"] = std::to_string(start + size);
        return json(200, out);
    }
    if (path == "/drive/v3/files" && r.method == "POST") {
        // Each POST on this path makes a folder; the body's MIME type is not looked at.
        const rt::Json body = rt::parseJson(r.body);
        File f;
        f.id = QStringLiteral("d") + QString::number(nextId_++);
        f.name = QString::fromStdString(body.value("name", ""));
        f.folder = true;
        // A folder without a parent is filed under "root", so a later search with 'root' in
        // parents finds it.
        f.parent = body.contains("parents") ? QString::fromStdString(body["parents"][0].get<std::string>())
                                            : QStringLiteral("root");
        f.props = body.value("appProperties", rt::Json::object());
        files[f.id] = f;
        return json(200, {{"id", f.id.toStdString()}});
    }
    if (path == "/upload/drive/v3/files" && r.method == "POST" && !q.hasQueryItem("upload_id")) {
        // Checked only when a session opens. One that is already open can still be finished on a
        // full Drive.
        if (full) return error(403, "storageQuotaExceeded");
        const QString parent = QString::fromStdString(rt::parseJson(r.body)["parents"][0].get<std::string>());
        // The count comes first because operator[] would otherwise add an empty file under an
        // unknown id.
        if (!files.count(parent) || files[parent].trashed) return error(404, "notFound");
        const QString sid = QString::number(nextId_++);
        Session fresh;
        fresh.meta = rt::parseJson(r.body);
        fresh.size = r.header("x-upload-content-length").toLongLong();
        sessions[sid] = std::move(fresh);
        // Room for the whole file up front: growing piece by piece copies it over and over.
        sessions[sid].got.reserve(qsizetype(std::clamp<qint64>(sessions[sid].size, 0, 1LL << 30)));
        ScriptedReply rep = ScriptedReply::withStatus(200);
        rep.headers.append(std::pair<QByteArray, QByteArray>("Location", server.url("/upload/drive/v3/files?uploadType=resumable&upload_id=" + sid).toEncoded()));
        return rep;
    }
    if (path == "/upload/drive/v3/files" && r.method == "PUT") {
        const QString sid = qv(q, "upload_id");
        // With loseSessions set the sessions stay in the map, so clearing the flag makes them
        // answer again.
        if (loseSessions || !sessions.count(sid)) return error(404, "notFound");
        Session& s = sessions[sid];
        const QByteArray range = r.header("content-range");
        // Answers status questions and pieces alike: the finished file once all bytes are held,
        // otherwise a 308 that tells how far the upload got.
        auto progress = [&]() {
            if (qint64(s.got.size()) >= s.size) {
                File f;
                f.id = QStringLiteral("f") + QString::number(nextId_++);
                f.name = QString::fromStdString(s.meta.value("name", ""));
                f.parent = QString::fromStdString(s.meta["parents"][0].get<std::string>());
                f.props = s.meta["appProperties"];
                f.bytes = s.got;
                f.created = createdForNew;
                // Pieces may still be queued for hashing, and reading the result before they are
                // done would give the checksum of only part of the clip.
                hashing_.waitForDone();
                f.md5 = s.md5->result().toHex();
                // Marks the checksum as belonging to these bytes, so resource() does not hash the
                // whole clip again.
                f.md5Of = f.bytes;
                files[f.id] = f;
                // This ends the life of `s`, so everything needed from the session has to be
                // copied out before it.
                sessions.erase(sid);
                return json(200, resource(files[f.id]));
            }
            ScriptedReply rep = ScriptedReply::withStatus(308);
            // Names the last byte held: after 8388608 bytes it reads "bytes=0-8388607". With
            // nothing held there is no last byte to name, so the header is left out.
            if (!s.got.isEmpty()) rep.headers.append(std::pair<QByteArray, QByteArray>("Range", "bytes=0-" + QByteArray::number(s.got.size() - 1)));
            return rep;
        };
        if (range.startsWith("bytes */")) return progress();
        static const QRegularExpression re(QStringLiteral("bytes (\\d+)-(\\d+)/(\\d+)"));
        const auto m = re.match(QString::fromLatin1(range));
        if (!m.hasMatch()) return error(400, "badRange");
        if (stallPieces > 0) {
            --stallPieces;
            return progress();
        }
        // Only a piece that starts right at the end of what is held is stored. With 1000 bytes
        // held, a piece from 500 changes nothing and the reply still says "bytes=0-999".
        if (m.captured(1).toLongLong() == s.got.size()) {
            s.got += r.body;
            // The task holds its own share of the hash and of the piece, so neither depends on the
            // session or the request living on.
            hashing_.start([md5 = s.md5, piece = r.body] { md5->addData(piece); });
        }
        return progress();
    }
    if (path == "/drive/v3/about") {
        return json(200, {{"storageQuota", {{"limit", "1000000"}, {"usage", std::to_string(usage)}}}});
    }
    if (fm.hasMatch()) {
        const QString id = QUrl::fromPercentEncoding(fm.captured(1).toUtf8());
        auto it = files.find(id);
        // A file in the bin is gone for every method here, PATCH included, so no request can take
        // it out again.
        if (it == files.end() || it->second.trashed) return error(404, "notFound");
        File& f = it->second;
        if (r.method == "DELETE") {
            files.erase(it);
            return ScriptedReply::withStatus(204);
        }
        if (r.method == "PATCH") {
            const rt::Json body = rt::parseJson(r.body);
            if (body.value("trashed", false)) f.trashed = true;
            if (body.contains("appProperties"))
                for (auto& [k, v] : body["appProperties"].items()) {
                    // Properties are merged key by key: null removes a key, another value sets it,
                    // and keys not named stay as they were.
                    if (v.is_null())
                        f.props.erase(k);
                    else
                        f.props[k] = v;
                }
            return json(200, {{"id", id.toStdString()}});
        }
        if (qv(q, "alt") == "media") {
            qint64 from = 0;
            const QByteArray range = r.header("range");
            // Expects an open-ended range: "bytes=1000-" is 11 characters long, so the 4
            // characters from position 6 give 1000.
            if (range.startsWith("bytes=")) from = range.mid(6, range.size() - 7).toLongLong();
            if (from == 0) return ScriptedReply::ok(f.bytes, "video/mp4");
            ScriptedReply rep = ScriptedReply::ok(f.bytes.mid(from), "video/mp4");
            rep.status = 206;
            rep.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                     QByteArray::number(f.bytes.size() - 1) + "/" +
                                                     QByteArray::number(f.bytes.size())));
            return rep;
        }
        return json(200, resource(f));
    }
    return error(404, "notFound");
}

}  // namespace mtest
