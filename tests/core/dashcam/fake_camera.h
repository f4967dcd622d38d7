#pragma once
// A scripted camera on loopback: answers by exact path and query, serves
// files with byte ranges (206, or 200 when ranges are ignored, 416 past the
// end), can stall or close in the middle of a file, and keeps a log of every
// request (the server's).
#include "tests/support/loopback_http_server.h"

#include <QByteArray>
#include <QUrl>
#include <map>
#include <optional>

namespace mtest {

class FakeCamera {
public:
    FakeCamera() {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }
    LoopbackHttpServer server;
    // Exact target ("/path?query") to a reply.
    std::map<QByteArray, ScriptedReply> routes;
    // Path (no query) to file bytes.
    std::map<QByteArray, QByteArray> files;
    bool ignoreRange = false;
    // Path to (body offset, pause): the reply waits there.
    std::map<QByteArray, std::pair<qsizetype, std::chrono::milliseconds>> stalls;
    // Path to body offset: the connection closes there.
    std::map<QByteArray, qsizetype> drops;

    QUrl base() const { return server.url(QStringLiteral("/")); }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(server.port()); }
    QList<QByteArray> targets() const {
        QList<QByteArray> out;
        for (const auto& r : server.requests()) out << r.target;
        return out;
    }

private:
    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        if (auto it = routes.find(r.target); it != routes.end()) return it->second;
        const QByteArray path = r.path();
        auto f = files.find(path);
        if (f == files.end()) return ScriptedReply::withStatus(404, "no");
        const QByteArray& bytes = f->second;
        qint64 from = 0;
        const QByteArray range = r.header("range");
        if (!ignoreRange && range.startsWith("bytes=") && range.endsWith("-"))
            from = range.mid(6, range.size() - 7).toLongLong();
        ScriptedReply rep;
        rep.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "video/mp4"));
        if (from > 0) {
            if (from >= bytes.size()) return ScriptedReply::withStatus(416);
            rep.status = 206;
            rep.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                     QByteArray::number(bytes.size() - 1) + "/" +
                                                     QByteArray::number(bytes.size())));
        }
        rep.body = bytes.mid(from);
        if (auto s = stalls.find(path); s != stalls.end()) {
            rep.pauseAt = s->second.first;
            rep.pause = s->second.second;
        }
        if (auto d = drops.find(path); d != drops.end()) {
            rep.drop = ScriptedReply::Drop::MidBody;
            rep.dropAt = d->second;
        }
        return rep;
    }
};

}  // namespace mtest
