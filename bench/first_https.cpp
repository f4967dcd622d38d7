// The first https request of a program, as the window's thread lives it: the
// longest time its event loop is held (a timer beats every millisecond; the
// widest gap between two beats) from the request until its end. Each sample
// is a fresh process, since the TLS back-end loads once per process; the TLS
// server is this program's parent, so the child has loaded nothing of TLS.
//
//   cold      the request loads the TLS back-end itself, as before
//   aside+0   rt::net::loadTlsAside() and the request in the same turn
//   aside+20  the request 20 ms after loadTlsAside(), as when the start asks
//             for it at the first frame and the first sync reads its stores
//             before it sends
//
// The certificate is the tests' own and not trusted, so each request ends in
// a failed handshake: the handshake is made, and nothing else is measured.
//
// Run: build/bench/bench_first_https [samples, default 9]
#include "runtime/http_client.h"
#include "runtime/net.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray readTestFile(const char* name) {
    QFile f(mtest::sourcePath(QStringLiteral("tests/runtime/data/") + QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child: one request, the widest gap of the beats printed in microseconds.
int child(int port, int asideMs) {
    auto client = rt::makeQtHttpClient();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, widest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        widest = std::max(widest, now - last);
        last = now;
    });
    if (asideMs >= 0) rt::net::loadTlsAside();
    rt::HttpRequest r;
    r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port));
    r.headerTimeout = std::chrono::seconds(10);
    auto run = [&]() -> rt::Task<void> {
        try {
            (void)co_await client->send(r);
        } catch (const rt::HttpFailure&) {
        }
    };
    QTimer::singleShot(std::max(asideMs, 0), [&] {
        clock.restart();
        last = 0;
        beat.start();
        rt::waitFor(run());
        beat.stop();
        widest = std::max(widest, clock.nsecsElapsed() - last);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    std::printf("%lld\n", static_cast<long long>(widest / 1000));
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--child") return child(args[2].toInt(), args[3].toInt());
    const int samples = args.size() > 1 ? std::max(1, args[1].toInt()) : 9;

    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readTestFile("loopback-test.crt")));
    config.setPrivateKey(QSslKey(readTestFile("loopback-test.key"), QSsl::Rsa));
    server.setSslConfiguration(config);
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    });

    struct Mode {
        const char* name;
        int asideMs;
        std::vector<double> ms;
    };
    std::vector<Mode> modes = {{"cold", -1, {}}, {"aside+0", 0, {}}, {"aside+20", 20, {}}};
    // The modes take turns, so a busy moment of the machine falls on each.
    for (int i = 0; i < samples; ++i)
        for (Mode& m : modes) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(server.serverPort()), QString::number(m.asideMs)});
            // The server answers from this event loop while the child runs.
            while (p.state() != QProcess::NotRunning) {
                p.waitForFinished(5);
                QCoreApplication::processEvents();
            }
            QCoreApplication::processEvents();
            m.ms.push_back(p.readAllStandardOutput().trimmed().toDouble() / 1000.0);
        }
    std::printf("first https request: the window's thread held longest, ms (median of %d, min-max)\n", samples);
    for (const Mode& m : modes)
        std::printf("  %-9s %6.1f  (%.1f-%.1f)\n", m.name, median(m.ms), *std::min_element(m.ms.begin(), m.ms.end()),
                    *std::max_element(m.ms.begin(), m.ms.end()));
    return 0;
}
