#pragma once
// A stateful Drive on loopback: files with app properties, folders, resumable
// sessions (308 with Range), streamed reads with ranges, the bin, storage
// figures, and scripted troubles: a first 401, lost sessions, stalled pieces,
// a wrong MD5, a full Drive.
#include "tests/support/loopback_http_server.h"

#include "runtime/json.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QThreadPool>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mtest {

class FakeDrive {
public:
    struct File {
        QString id;
        QString name;
        QString parent;
        bool folder = false;
        bool trashed = false;
        rt::Json props = rt::Json::object();
        QByteArray bytes;
        QString created = QStringLiteral("2025-01-01T00:00:00.000Z");
        // Drive keeps the checksum of a stored file; it is worked out once.
        mutable QByteArray md5;
        mutable QByteArray md5Of;
    };
    struct Session {
        rt::Json meta;
        qint64 size = 0;
        QByteArray got;
        // The checksum of `got`, taken as the pieces arrive, on the Drive's
        // own thread: a real Drive works it out on its side as it stores,
        // not on the uploader's clock.
        std::shared_ptr<QCryptographicHash> md5 = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
    };

    FakeDrive();
    ~FakeDrive();
    LoopbackHttpServer server;
    std::map<QString, File> files;
    std::map<QString, Session> sessions;
    QString token = QStringLiteral("tok");
    int unauthorizedOnce = 0;   // this many next requests answer 401
    bool loseSessions = false;  // every session answers 404
    int stallPieces = 0;        // this many next pieces are taken but not counted
    bool wrongMd5 = false;
    bool full = false;          // uploads refused: storageQuotaExceeded
    QString createdForNew = QStringLiteral("2025-01-01T00:00:00.000Z");
    qint64 usage = 0;
    // Called with every request before it is answered (tests act in between).
    std::function<void(const RecordedRequest&)> onRequest;

    QUrl base() const { return server.url(QStringLiteral("/")); }
    // The files that are not folders, not in the bin.
    std::vector<File> clips() const;
    const File* folderNamed(const QString& name) const;
    File& addClip(const QString& name, const QByteArray& bytes, const QString& created, rt::Json props = rt::Json::object());

private:
    std::optional<ScriptedReply> answer(const RecordedRequest& r);
    rt::Json resource(const File& f) const;
    int nextId_ = 1;
    // One thread, so the pieces of a session are hashed in their order.
    QThreadPool hashing_;
};

}  // namespace mtest
