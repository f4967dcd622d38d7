// The sample service as a program, for trying Mervane by hand: it serves the
// service API on 127.0.0.1 (the port given with --port, else a free one),
// prints its address and the sample sign-ins, then answers until it is
// stopped. `tools/try.sh` starts it and the program pointed at it.
#include "tests/support/sample_service.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

void quitOnSignal(int) { QCoreApplication::quit(); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    bool quiet = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--port" && i + 1 < args.size()) port = quint16(args[++i].toUInt());
        else if (args[i] == u"--quiet") quiet = true;
    }
    try {
        mtest::SampleService service(port);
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
