#pragma once
// A stateful fake of the workshop desk API on a loopback HTTP server, with an
// idempotency store (a key sent again gets the first answer) and injected
// faults: server errors and dropped connections before the write is applied,
// and answers lost or late after it was applied. Every write body carries a
// "tag"; the server counts how often each tag was applied.
#include "tests/support/loopback_http_server.h"

#include "runtime/json.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace mtest {

class DeskShopServer {
public:
    struct Faults {
        double serverError = 0;  // 503 before the write is applied
        double dropBefore = 0;   // connection closed before it is applied
        double lostAfter = 0;    // applied, then the connection is closed
        double lateAfter = 0;    // applied, the answer comes after `late`
        std::chrono::milliseconds late{600};
        unsigned seed = 1;
        // Every write's answer comes this long after the write was applied
        // (a slow service), and the write tagged `holdTag` is answered only
        // after `hold`: it waits inside the server, applied.
        std::chrono::milliseconds answerDelay{0};
        std::string holdTag;
        std::chrono::milliseconds hold{0};
    };

    DeskShopServer();
    ~DeskShopServer();

    // http://127.0.0.1:<port>
    QString baseUrl() const;
    void setFaults(const Faults& faults);
    void setRecording(bool on);

    // tag -> how many times its write was applied
    const std::map<std::string, int>& applied() const { return applied_; }
    // tag of a line or payment -> tag of the job it landed on
    const std::map<std::string, std::string>& parentOf() const { return parentOf_; }
    int requests() const { return requests_; }
    int faultsInjected() const { return faults_; }

    LoopbackHttpServer& http() { return *server_; }

private:
    std::optional<ScriptedReply> handle(const RecordedRequest& request);
    ScriptedReply apply(const QByteArray& method, const QString& path, const rt::Json& body);

    std::unique_ptr<LoopbackHttpServer> server_;
    Faults f_;
    std::mt19937 rng_{1};
    std::map<QByteArray, ScriptedReply> idem_;
    std::map<std::string, int> applied_;
    std::map<std::string, std::string> parentOf_;
    std::map<qint64, rt::Json> jobs_;
    qint64 nextId_ = 100;
    int requests_ = 0;
    int faults_ = 0;
};

}  // namespace mtest
