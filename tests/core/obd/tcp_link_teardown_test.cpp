// A Wi-Fi link that its user lets go of as soon as an answer came: the
// answer is handed over inside the socket's own readyRead, so the socket must
// outlive that signal (the sanitizers watch this one).
#include "lib/core/obd/link/obd_link.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace mer::obd;

TEST(TcpLinkTeardown, TheLinkGoesInsideTheAnswer) {
    QTcpServer adapter;
    ASSERT_TRUE(adapter.listen(QHostAddress::LocalHost));
    QObject::connect(&adapter, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = adapter.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("41 0C 1A F8\r\r>");
        });
    });
    QString answer;
    bool done = false;
    rt::spawn([](quint16 port, QString* answer, bool* done) -> rt::Task<void> {
        auto link = std::make_unique<TcpObdLink>(QStringLiteral("127.0.0.1"), int(port), rt::Clock::system());
        auto opening = link->open();
        co_await std::move(opening);
        auto asking = link->send(QStringLiteral("010C"), rt::seconds(4));
        *answer = co_await std::move(asking);
        link.reset();  // still inside the socket's readyRead
        *done = true;
    }(adapter.serverPort(), &answer, &done));
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(done);
    EXPECT_EQ(answer, QStringLiteral("41 0C 1A F8\r\r"));
    QCoreApplication::processEvents();  // the socket's deferred deletion
}
