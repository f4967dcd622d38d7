// The loopback test server itself, spoken to byte by byte over a socket: a
// request whose length cannot be trusted is refused and its connection
// closed, a body past the bound is refused, and requests sent back to back
// are all answered.
#include "tests/support/loopback_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Sends `bytes` on a fresh connection and reads until the server closes it
// (or five seconds pass): what came back, and whether it closed.
struct Exchange {
    QByteArray reply;
    bool closed = false;
};

Exchange exchange(mtest::LoopbackHttpServer& server, const QByteArray& bytes, qsizetype enough = -1) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    Exchange out;
    // Waiting for a count of replies ends with the last of them; the bound is
    // only there for a server that never sends them all, so it is wide
    // enough for a sanitized build on a busy machine.
    QDeadlineTimer deadline(enough >= 0 ? 120000 : 5000);
    while (socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    socket.write(bytes);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        out.reply += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            out.closed = true;
            break;
        }
        if (enough >= 0 && out.reply.count("HTTP/1.1 ") >= enough) break;
    }
    out.reply += socket.readAll();
    return out;
}

QByteArray post(const QByteArray& lengthHeaders, const QByteArray& body = "0123456789") {
    return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lengthHeaders + "\r\n" + body;
}

TEST(LoopbackServer, ALengthThatCannotBeTrustedIsRefusedAndTheConnectionClosed) {
    const struct {
        const char* what;
        QByteArray headers;
    } cases[] = {
        {"negative", "Content-Length: -50\r\n"},
        {"not a number", "Content-Length: abc\r\n"},
        {"a sign", "Content-Length: +10\r\n"},
        {"a number with words after it", "Content-Length: 10 bytes\r\n"},
        {"too large to hold", "Content-Length: 99999999999999999999999\r\n"},
        {"empty", "Content-Length:\r\n"},
        {"two that disagree", "Content-Length: 10\r\nContent-Length: 4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mtest::LoopbackHttpServer server;
        server.setHandler([](const mtest::RecordedRequest&) { return std::optional<mtest::ScriptedReply>(mtest::ScriptedReply::ok("taken")); });
        const Exchange e = exchange(server, post(c.headers) + "GET /next HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(e.reply.startsWith("HTTP/1.1 400 ")) << e.reply.left(200).toStdString();
        EXPECT_EQ(e.reply.count("HTTP/1.1 "), 1) << "nothing after the refusal is read as a request";
        EXPECT_TRUE(e.closed);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST(LoopbackServer, ABodyPastTheBoundIs413AndABodyWithinItIsTaken) {
    mtest::LoopbackHttpServer server;
    server.setMaxBodyBytes(1000);
    const Exchange over = exchange(server, post("Content-Length: 1001\r\n"));
    EXPECT_TRUE(over.reply.startsWith("HTTP/1.1 413 ")) << over.reply.left(200).toStdString();
    EXPECT_TRUE(over.closed);
    EXPECT_TRUE(server.requests().isEmpty());

    const QByteArray body(1000, 'x');
    const Exchange within = exchange(server, post("Content-Length: 1000\r\nConnection: close\r\n", body));
    EXPECT_TRUE(within.reply.startsWith("HTTP/1.1 404 ")) << within.reply.left(200).toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].body, body);

    // The bound every test upload fits in.
    mtest::LoopbackHttpServer plain;
    const Exchange big = exchange(plain, post("Content-Length: 67108865\r\n"));
    EXPECT_TRUE(big.reply.startsWith("HTTP/1.1 413 ")) << big.reply.left(200).toStdString();
}

TEST(LoopbackServer, ThousandsOfRequestsSentBackToBackAreAllAnswered) {
    mtest::LoopbackHttpServer server;
    server.setRecording(false);
    server.setHandler([](const mtest::RecordedRequest&) { return std::optional<mtest::ScriptedReply>(mtest::ScriptedReply::ok("ok")); });
    QByteArray many;
    const int n = 20000;
    for (int i = 0; i < n; ++i) many += "GET /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    const Exchange e = exchange(server, many, n);
    EXPECT_EQ(e.reply.count("HTTP/1.1 200 "), n);
}

}  // namespace
