// The sample service as a program, for trying Mervane by hand: it serves the
// service API on 127.0.0.1, prints its address and the sample sign-ins, then
// answers until it is stopped. `tools/try.sh` starts it and the program
// pointed at it.
//   --port N     the port (default 47380, the same at every start; 0: a free one)
//   --data FILE  keep what the program writes in FILE and read it back at the
//                next start (default: nothing is kept past the run); one
//                service at a time keeps a file
//   --quiet      no request log on standard error
#include "tests/support/sample_service.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

void quitOnSignal(int) { QCoreApplication::quit(); }

// A port as typed: decimal digits only, 0 to 65535.
std::optional<quint16> portOf(const QString& text) {
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    const uint n = text.toUInt();
    if (n > 65535) return std::nullopt;
    return quint16(n);
}

int refuse(const QString& message) {
    std::fprintf(stderr, "mervane_try_service: %s\n", qPrintable(message));
    std::fprintf(stderr, "usage: mervane_try_service [--port N] [--data FILE] [--quiet]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    mtest::SampleOptions options;
    options.port = mtest::kSamplePort;
    bool quiet = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--port") {
            if (i + 1 >= args.size()) return refuse(QStringLiteral("--port needs a number from 0 to 65535"));
            const std::optional<quint16> port = portOf(args[++i]);
            if (!port) return refuse(QStringLiteral("--port needs a number from 0 to 65535, not \"%1\"").arg(args[i]));
            options.port = *port;
        } else if (args[i] == u"--data") {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) return refuse(QStringLiteral("--data needs a file name"));
            options.dataFile = args[++i];
        } else if (args[i] == u"--quiet") {
            quiet = true;
        } else {
            return refuse(QStringLiteral("unknown argument \"%1\"").arg(args[i]));
        }
    }
    try {
        mtest::SampleService service(options);
        QTextStream out(stdout);
        if (!quiet) service.log = [](const QString& line, int status) { QTextStream(stderr) << status << ' ' << line << Qt::endl; };
        out << "url " << service.baseUrl() << Qt::endl;
        for (const mtest::SampleSignIn& s : mtest::sampleSignIns())
            out << "sign-in " << s.who << ' ' << s.email << ' ' << s.password << Qt::endl;
        std::signal(SIGINT, quitOnSignal);
        std::signal(SIGTERM, quitOnSignal);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the sample service cannot start: %s\n", e.what());
        return 1;
    }
}
