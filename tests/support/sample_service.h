#pragma once
// The sample service: the fake of the company's service that the real-window
// walks and `tools/try.sh` talk to, on a loopback HTTP server. It is seeded
// with a sample owner (a car with its log, papers, reminders, store, cases,
// bills, the directory and the assistant) and a sample workshop (jobs, stock,
// customers, bills, the day's till, the scan-mail inbox), each signed in with
// the e-mail and password of `sampleSignIns()`. Dates in the seed count from
// the day the service first starts, so "upcoming" is always ahead.
//
// It keeps what the program writes for as long as it runs, and in a file
// when given one: the owner's collections (records, expenses and fuel, papers,
// the car book, the log, reminders), the desk's jobs and their lines, the
// till, stock, bills, customers, invites and approvals. Reads answer what was
// written; a desk write sent again with the same Idempotency-Key answers what
// it answered the first time. Words the service gives come in the language the
// request asks for (Accept-Language). A test puts its own answers first
// through `routes`, in the FakeService's form ("GET /shop/jobs", without
// "/api/v1").
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/loopback_http_server.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mtest {

// Answers every request of `server` through `answer`; a request it leaves
// unanswered gets 404. What a FakeService-style handler sees: the method, the
// URL (on the server's address, with the query), the headers and the body.
void serveOnLoopback(LoopbackHttpServer& server, std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> answer);

struct SampleSignIn {
    QString who;       // "owner" or "workshop"
    QString email;
    QString password;
    QString name;
};
// The sign-ins the sample service takes.
const std::vector<SampleSignIn>& sampleSignIns();

struct SampleOptions {
    quint16 port = 0;  // 0: a free port
    // The file the service keeps its state in: read at start when it exists,
    // written after every change, locked while the service runs (a second
    // service on it is refused). Empty: nothing is kept past the run.
    QString dataFile;
    // The service's clock at start (tests); none: the wall clock.
    std::optional<QDateTime> now;
};

// The port `mervane_try_service` listens on when given none, so that a
// restart by hand finds the same address.
constexpr quint16 kSamplePort = 47380;

class SampleService {
public:
    // Reads the seed (tests/support/sample/seed.json in the source tree), or
    // the kept state of `options.dataFile`, and listens on 127.0.0.1; throws
    // std::runtime_error saying why when it cannot (a data file that is not a
    // regular file, that names a member of the wrong type, whose folder is
    // missing or that another service holds; a port in use).
    explicit SampleService(SampleOptions options = {});
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // http://127.0.0.1:<port>
    QString baseUrl() const;
    LoopbackHttpServer& http() { return *server_; }

    // The user a sign-in gets ("owner" or "workshop"), as the service sends it.
    rt::Json user(const QString& who) const;
    // The token of that user, as a program signed in before would keep it.
    static QString tokenOf(const QString& who);

    // A test's own answers, asked before the seed ("METHOD /path" without
    // "/api/v1").
    std::map<QString, std::function<FakeAnswer(const rt::HttpRequest&)>> routes;
    // Each request line as it comes, with the status it got.
    std::function<void(const QString& line, int status)> log;
    // The request lines nothing answered (or that the service failed on).
    const std::vector<QString>& unanswered() const { return unanswered_; }

    // The revision of the catalog the service publishes.
    qint64 catalogRevision() const { return seed_.value("catalog", rt::Json::object()).value("revision", qint64(1)); }

    // The service's state, for a test to look at or change.
    rt::Json& state() { return state_; }

    // The answer to one request (what the loopback server sends).
    FakeAnswer answer(const rt::HttpRequest& request);

    struct Call;

private:
    std::optional<FakeAnswer> account(Call& c);
    std::optional<FakeAnswer> owner(Call& c);
    std::optional<FakeAnswer> ownerCar(Call& c, const QString& carId);
    std::optional<FakeAnswer> ownerCarMore(Call& c, const QString& carId);
    std::optional<FakeAnswer> ownerMore(Call& c);
    // What either side asks: codes explained, wiring fixes.
    std::optional<FakeAnswer> shared(Call& c);
    std::optional<FakeAnswer> desk(Call& c);
    std::optional<FakeAnswer> deskJobs(Call& c);
    std::optional<FakeAnswer> deskMoney(Call& c);
    std::optional<FakeAnswer> deskStock(Call& c);
    std::optional<FakeAnswer> deskPeople(Call& c);
    std::optional<FakeAnswer> deskBuy(Call& c);
    std::optional<FakeAnswer> deskReports(const Call& c) const;
    std::optional<FakeAnswer> deskJobParts(Call& c, rt::Json& job, const QString& rest);
    std::optional<FakeAnswer> deskOffice(Call& c);
    // Adds a line to a job as the line body asks; false when it cannot be.
    bool addLine(rt::Json& job, const rt::Json& body);
    // A job's fault guide, live readings, scans and photos, kept beside it.
    rt::Json& jobParts(const rt::Json& job);
    rt::Json faultGuide(const rt::Json& job, const QString& lang);
    rt::Json liveCard(const rt::Json& job);
    rt::Json liveNow(const rt::Json& job);
    std::optional<FakeAnswer> seeded(const Call& c) const;
    QString whoAsks(const rt::HttpRequest& r) const;

    // Owner views worked out from the state.
    rt::Json reminders(const QString& carId, const QString& lang) const;
    rt::Json odometer(const QString& carId) const;
    rt::Json historyLookup(const QString& vin, const QString& lang) const;
    // The explanation of a code from the catalog's definitions (an ExplainResult).
    rt::Json explainCode(const rt::Json& body, const QString& lang) const;
    // The assistant's review of a car, made by rules from its data.
    rt::Json carReview(const QString& carId) const;
    // The assistant's access with the questions counted so far today.
    rt::Json aiAccess() const;
    // Desk views worked out from the state.
    rt::Json jobCard(const rt::Json& job) const;
    rt::Json jobRow(const rt::Json& job) const;
    rt::Json till() const;
    rt::Json home() const;
    rt::Json itemsPage(const QString& q, const QString& show, bool pickOnly) const;
    rt::Json docCard(const rt::Json& doc) const;
    // A contact's page: its cars, bills, payments and balance.
    rt::Json personCard(const rt::Json& person) const;
    rt::Json statementOf(const rt::Json& person, const QString& currency) const;
    // The repairs handed back that `which` takes, newest first, as a history shows them.
    rt::Json repairsOf(const std::function<bool(const rt::Json& job)>& which) const;
    // The report of the days from `from` to `to`, its repairs in the order asked.
    rt::Json report(const QDate& from, const QDate& to, const QString& sort) const;
    // Dinars for one dollar, as the workshop's settings have it.
    double usdRate() const;
    // The number after the highest "<prefix><n>" of the list ("J-1044" gives "J-1045").
    static QString nextNumber(const rt::Json& list, const QString& prefix);
    void tillRow(rt::Json row);
    void recount(rt::Json& job) const;

    QDateTime now() const;
    QString today(qint64 days = 0) const;
    QString nowIso() const;
    qint64 nextId();
    // Gives a car's book every member the handlers use.
    static void fillBook(rt::Json& book);
    // Writes the state to the data file, when there is one; the reason when
    // that failed.
    std::optional<QString> keep() const;
    struct DataLock;

    SampleOptions options_;
    std::unique_ptr<DataLock> lock_;
    std::unique_ptr<LoopbackHttpServer> server_;
    QDateTime now_;     // the service's clock when it started
    qint64 started_ = 0;  // the monotonic clock then
    rt::Json seed_;
    rt::Json state_;
    QByteArray catalogBytes_;
    std::map<QString, QString> tokens_;  // token -> "owner", "workshop" or "guest"
    int guests_ = 0;
    std::map<QString, QString> handoffs_;  // one-time web link token -> who
    std::vector<QString> unanswered_;
};

}  // namespace mtest
