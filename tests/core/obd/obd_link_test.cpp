#include "lib/core/obd/link/answer_lines.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/link/obd_link.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mer::obd;
using mer::sim::ElmSimulator;
using mer::sim::runFaked;
using mer::sim::runLive;

namespace obd_link_test {

// A link whose incoming bytes the test hands in directly.
class HandLink : public StreamObdLink {
public:
    using StreamObdLink::StreamObdLink;
    rt::Task<void> open() override {
        attach();
        co_return;
    }
    rt::Task<void> close() override {
        detach();
        co_return;
    }
    void bytes(const QByteArray& b) { receive(b); }
    void streamEnds() { fail(); }
    QByteArray written;

protected:
    rt::Task<void> writeBytes(QByteArray bytes) override {
        written += bytes;
        co_return;
    }
};

struct Outcome {
    bool done = false;
    QString answer;
    std::optional<ObdException> error;
};

rt::Task<void> keep(rt::Task<QString> task, Outcome* out) {
    try {
        out->answer = co_await std::move(task);
    } catch (const ObdException& e) {
        out->error = e;
    }
    out->done = true;
}

// Runs the event loop until `done` or about `ms` of real time passed.
template <typename F>
void spinUntil(F done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <typename T>
ObdException failureOf(rt::Task<T> task) {
    try {
        runLive(std::move(task));
    } catch (const ObdException& e) {
        return e;
    }
    ADD_FAILURE() << "no ObdException";
    return ObdException(QStringLiteral("none"));
}

// A hand-fed link, opened, on a fake clock.
class StreamLink : public ::testing::Test {
protected:
    void SetUp() override { runFaked(clock, link.open()); }

    // Sends `command` without waiting; `out` records how it ends.
    void sendInto(Outcome& out, const QString& command, rt::Micros timeout) {
        rt::spawn(keep(link.send(command, timeout), &out));
    }
    // `late` times out after 4 s; then `next` is sent (4 s) and waits out the
    // grace: what the link wrote since is the first resync.
    void sendAfterATimeOut(const char* late, Outcome& next, const QString& command) {
        Outcome slow;
        sendInto(slow, QString::fromLatin1(late), rt::seconds(4));
        clock.advance(rt::seconds(4));
        ASSERT_TRUE(slow.error);
        link.written.clear();
        sendInto(next, command, rt::seconds(4));
        clock.advance(StreamObdLink::kLateGrace);
        EXPECT_EQ(link.written, QByteArray("ATI\r"));
    }

    rt::FakeClock clock;
    HandLink link{clock};
};

}  // namespace obd_link_test

using namespace obd_link_test;

TEST_F(StreamLink, AnswerEndsAtThePrompt) {
    Outcome first;
    sendInto(first, QStringLiteral("010C"), rt::seconds(4));
    EXPECT_EQ(link.written, QByteArray("010C\r"));
    link.bytes("41 0C");
    EXPECT_FALSE(first.done);  // no prompt yet
    link.bytes(" 1A F8\r\r>after");
    ASSERT_TRUE(first.done);
    EXPECT_EQ(first.answer, QStringLiteral("41 0C 1A F8\r\r"));

    // What followed the prompt is nobody's; late bytes with no request wait for the next send to clear them.
    link.bytes("stale\r>");
    Outcome second;
    sendInto(second, QStringLiteral("ATRV"), rt::seconds(4));
    link.bytes(QByteArray("12.6V\xB0\r>"));
    ASSERT_TRUE(second.done);
    EXPECT_EQ(second.answer, QStringLiteral(u"12.6V\u00B0\r"));  // every byte one Latin-1 character

    // Latin-1 on the way out too.
    Outcome third;
    sendInto(third, QStringLiteral(u"AT\u00E9"), rt::seconds(4));
    EXPECT_TRUE(link.written.endsWith(QByteArray("AT\xE9\r")));
    link.bytes("?>");
    EXPECT_EQ(third.answer, QStringLiteral("?"));
}

TEST_F(StreamLink, TimeoutsAndReplacedRequests) {
    Outcome slow;
    sendInto(slow, QStringLiteral("0100"), rt::seconds(4));
    clock.advance(rt::milliseconds(3999));
    EXPECT_FALSE(slow.done);
    clock.advance(rt::milliseconds(1));
    ASSERT_TRUE(slow.done);
    ASSERT_TRUE(slow.error);
    EXPECT_EQ(slow.error->code(), QStringLiteral("timeout"));
    EXPECT_EQ(slow.error->detail(), QStringLiteral("0100"));
    EXPECT_EQ(slow.error->toString(), QStringLiteral("ObdException(timeout: 0100)"));
    EXPECT_TRUE(link.outOfStep());

    // The late answer, once it comes, is the timed-out command's: nobody receives it.
    link.bytes("SEARCHING...\r41 00 BE 3F>");
    EXPECT_FALSE(link.outOfStep());

    // A second send replaces the pending one: it goes out once the first's
    // prompt came; the first times out.
    Outcome a, b;
    link.written.clear();
    sendInto(a, QStringLiteral("A"), rt::seconds(2));
    sendInto(b, QStringLiteral("B"), rt::seconds(10));
    EXPECT_EQ(link.written, QByteArray("A\r"));
    link.bytes("for A>");
    EXPECT_EQ(link.written, QByteArray("A\rB\r"));
    EXPECT_FALSE(a.done);
    link.bytes("for B>");
    EXPECT_TRUE(b.done);
    EXPECT_EQ(b.answer, QStringLiteral("for B"));
    EXPECT_FALSE(a.done);
    clock.advance(rt::seconds(2));
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->code(), QStringLiteral("timeout"));
}

TEST_F(StreamLink, AfterATimeOutTheLatePromptIsAwaitedBeforeTheNextCommand) {
    Outcome slow;
    sendInto(slow, QStringLiteral("ATRV"), rt::seconds(4));
    clock.advance(rt::seconds(4));
    ASSERT_TRUE(slow.error);
    EXPECT_TRUE(link.outOfStep());

    // The next command waits: its own bytes go out only after the late prompt.
    link.written.clear();
    Outcome next;
    sendInto(next, QStringLiteral("0100"), rt::seconds(4));
    EXPECT_TRUE(link.written.isEmpty());
    clock.advance(rt::milliseconds(300));
    link.bytes("12.6V\r\r>");
    EXPECT_EQ(link.written, QByteArray("0100\r"));
    link.bytes("41 00 BE 3F A8 13\r\r>");
    ASSERT_TRUE(next.done);
    EXPECT_EQ(next.answer, QStringLiteral("41 00 BE 3F A8 13\r\r"));
    EXPECT_FALSE(link.outOfStep());

    // No late prompt within the grace: a harmless command (never an empty
    // line, which would repeat the last one). The chip it stops says
    // "STOPPED" and answers the rest of it ("TI") with "?"; then the command.
    Outcome lost;
    sendInto(lost, QStringLiteral("ATDPN"), rt::seconds(4));
    clock.advance(rt::seconds(4));
    link.written.clear();
    Outcome after;
    sendInto(after, QStringLiteral("ATDP"), rt::seconds(4));
    clock.advance(StreamObdLink::kLateGrace - rt::milliseconds(1));
    EXPECT_TRUE(link.written.isEmpty());
    clock.advance(rt::milliseconds(1));
    EXPECT_EQ(link.written, QByteArray("ATI\r"));
    link.bytes("STOPPED\r\r>");
    EXPECT_EQ(link.written, QByteArray("ATI\r"));
    link.bytes("?\r\r>");
    EXPECT_EQ(link.written, QByteArray("ATI\r" "ATDP\r"));
    link.bytes("AUTO, ISO 15765-4 (CAN 11/500)\r\r>");
    EXPECT_EQ(after.answer, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)\r\r"));
    EXPECT_FALSE(link.outOfStep());
}

// Out of step, whatever comes is owed to a command that gave up or to a
// resync: the next command goes out only once every prompt owed came, or
// the resync's own answer (the identity) did.
TEST_F(StreamLink, EveryPromptOwedOrTheResyncsOwnAnswerEndsTheCatchingUp) {
    const struct {
        const char* what;
        const char* late;         // the timed-out command
        QList<QByteArray> after;  // chunks that come once ATI went out
        bool quiet;               // the next command goes out only after a quiet resync limit
    } cases[] = {
        {"the late answer, then the identity", "010C", {"7E8 04 41 0C 0C 80 \r\r>", "ELM327 v1.5\r\r>"}, false},
        {"both in one chunk", "010C", {"7E8 04 41 0C 0C 80 \r\r>ELM327 v1.5\r\r>"}, false},
        {"a late NO DATA, then the identity", "010C", {"NO DATA\r\r>", "ELM327 v1.5\r\r>"}, false},
        {"a late refusal, then the identity", "010C", {"?\r\r>", "ELM327 v1.5\r\r>"}, false},
        {"an answer cut by the prompt, then the identity", "010C", {"7E8 04 41 0C>", "ELM327 v1.5\r\r>"}, false},
        {"the chip stopped, the rest of the resync refused", "010C", {"STOPPED\r\r>", "?\r\r>"}, false},
        {"the late answer never comes", "010C", {"ELM327 v1.5\r\r>"}, false},
        {"a late voltage, then the identity", "ATRV", {"12.6V\r\r>", "ELM327 v1.5\r\r>"}, false},
        // A reset's late answer is an identity too: the resync's is the second.
        {"a late reset, then the identity", "ATZ", {"\r\rELM327 v1.5\r\r>", "ELM327 v1.5\r\r>"}, false},
        // The adapter dropped the whole resync that stopped it.
        {"the chip stopped, the resync dropped", "010C", {"STOPPED\r\r>"}, true},
        // One identity: the reset's, or the resync's when the reset said nothing.
        {"one identity after a reset", "ATZ", {"\r\rELM327 v1.5\r\r>"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome next;
        sendAfterATimeOut(c.late, next, QStringLiteral("010D"));
        for (int i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(link.written, QByteArray("ATI\r")) << "the next command went out early, before chunk " << i;
            link.bytes(c.after[i]);
        }
        if (c.quiet) {
            EXPECT_EQ(link.written, QByteArray("ATI\r"));
            clock.advance(StreamObdLink::kResyncLimit);
        }
        EXPECT_EQ(link.written, QByteArray("ATI\r010D\r"));
        EXPECT_FALSE(next.done);
        link.bytes("7E8 03 41 0D 00 \r\r>");
        ASSERT_TRUE(next.done);
        EXPECT_EQ(next.answer, QStringLiteral("7E8 03 41 0D 00 \r\r"));
        EXPECT_FALSE(link.outOfStep());
    }
}

// An adapter that takes its time answers every command in turn: a resync
// that goes unanswered is written again, and the late words that come then
// are the late command's and the resyncs', never the next command's.
TEST_F(StreamLink, AResyncThatGoesUnansweredIsWrittenAgain) {
    for (const char* word : {"NO DATA", "CAN ERROR", "?", "OK", "12.6V", "7E8 04 41 0C"}) {
        SCOPED_TRACE(word);
        Outcome next;
        sendAfterATimeOut("010C", next, QStringLiteral("010D"));
        clock.advance(StreamObdLink::kResyncLimit);
        EXPECT_EQ(link.written, QByteArray("ATI\rATI\r"));
        link.bytes(QByteArray(word) + "\r\r>");
        link.bytes("ELM327 v1.5\r\r>");
        EXPECT_EQ(link.written, QByteArray("ATI\rATI\r"));
        link.bytes("ELM327 v1.5\r\r>");
        EXPECT_EQ(link.written, QByteArray("ATI\rATI\r010D\r"));
        link.bytes("7E8 03 41 0D 00 \r\r>");
        EXPECT_EQ(next.answer, QStringLiteral("7E8 03 41 0D 00 \r\r"));
    }
}

TEST_F(StreamLink, AnAdapterSilentToEveryResyncIsLost) {
    Outcome next;
    sendAfterATimeOut("010C", next, QStringLiteral("ATRV"));
    for (int i = 1; i < StreamObdLink::kResyncTries; ++i) clock.advance(StreamObdLink::kResyncLimit);
    EXPECT_EQ(link.written.count("ATI\r"), StreamObdLink::kResyncTries);
    EXPECT_FALSE(next.done);
    clock.advance(StreamObdLink::kResyncLimit);
    ASSERT_TRUE(next.error);
    EXPECT_EQ(next.error->toString(), QStringLiteral("ObdException(link_lost: out of step)"));
    EXPECT_FALSE(link.written.contains("ATRV"));
    EXPECT_TRUE(link.isClosed());

    // Lost for good: nothing more is written until it is opened again.
    Outcome after;
    sendInto(after, QStringLiteral("ATRV"), rt::seconds(4));
    ASSERT_TRUE(after.error);
    EXPECT_EQ(after.error->code(), QStringLiteral("link_lost"));
    runFaked(clock, link.open());
    EXPECT_FALSE(link.outOfStep());
    link.written.clear();
    Outcome again;
    sendInto(again, QStringLiteral("ATRV"), rt::seconds(4));
    EXPECT_EQ(link.written, QByteArray("ATRV\r"));
    link.bytes("12.6V>");
    EXPECT_EQ(again.answer, QStringLiteral("12.6V"));
}

// In step, the answer that comes is the command's own, whatever it says,
// unless it cannot be: an empty text (a stray prompt's), a car's answer of
// another service or PID, or the identity when the command does not ask for
// it. The command then waits on for its own answer; nothing is written.
TEST_F(StreamLink, InStepTheAnswerIsTheCommandsOwn) {
    const struct {
        const char* what;
        const char* command;
        QByteArray before;  // what comes first, and is nobody's
        QByteArray own;
    } cases[] = {
        {"a stray prompt", "010D", ">", "7E8 03 41 0D 28 \r\r>"},
        {"a stray prompt after blank lines", "ATDPN", "\r\r>", "A6\r\r>"},
        {"a stray prompt after a NUL", "03", QByteArray("\0\r>", 3), "7E8 02 43 00 \r\r>"},
        {"two stray prompts in one read", "ATRV", ">\r>", "12.6V\r\r>"},
        {"another PID's answer", "010D", "7E8 04 41 0C 0C 80 \r\r>", "7E8 03 41 0D 28 \r\r>"},
        {"another mode's answer", "07", "7E8 06 43 02 01 33 04 20 \r\r>", "7E8 02 47 00 \r\r>"},
        {"the identity", "010D", "ELM327 v1.5\r\r>", "7E8 03 41 0D 28 \r\r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.written.clear();
        Outcome own;
        sendInto(own, QString::fromLatin1(c.command), rt::seconds(4));
        link.bytes(c.before);
        EXPECT_FALSE(own.done);
        link.bytes(c.own);
        ASSERT_TRUE(own.done);
        EXPECT_FALSE(own.error);
        EXPECT_EQ(own.answer.toLatin1(), c.own.chopped(1));
        EXPECT_FALSE(link.outOfStep());
        EXPECT_EQ(link.written, QByteArray(c.command) + '\r');
    }

    // Another request's answer that is all the car says: the command times
    // out as for a late answer, and the link resyncs before the next one.
    Outcome wrong;
    sendInto(wrong, QStringLiteral("0105"), rt::seconds(4));
    link.bytes("7E8 03 41 0D 28 \r\r>");
    clock.advance(rt::seconds(4));
    ASSERT_TRUE(wrong.error);
    EXPECT_EQ(wrong.error->code(), QStringLiteral("timeout"));
    EXPECT_TRUE(link.outOfStep());
    link.written.clear();
    Outcome next;
    sendInto(next, QStringLiteral("0105"), rt::seconds(4));
    clock.advance(StreamObdLink::kLateGrace);
    EXPECT_EQ(link.written, QByteArray("ATI\r"));
    link.bytes("ELM327 v1.5\r\r>");
    EXPECT_EQ(link.written, QByteArray("ATI\r0105\r"));
    link.bytes("7E8 03 41 05 5A \r\r>");
    EXPECT_EQ(next.answer, QStringLiteral("7E8 03 41 05 5A \r\r"));

    Outcome own;
    sendInto(own, QStringLiteral("010D"), rt::seconds(4));
    link.bytes("7E8 03 41 0D 28 \r\r>");
    ASSERT_TRUE(own.done);
    EXPECT_EQ(own.answer, QStringLiteral("7E8 03 41 0D 28 \r\r"));

    Outcome id;
    sendInto(id, QStringLiteral("ati"), rt::seconds(4));
    link.bytes("ELM327 v1.5\r\r>");
    EXPECT_EQ(id.answer, QStringLiteral("ELM327 v1.5\r\r"));

    // "STOPPED" is the command's answer, but the rest of what stopped the
    // adapter may still be answered: that is waited for before the next
    // command, for the grace when nothing comes, and no resync goes out.
    const struct {
        const char* what;
        QByteArray rest;
        rt::Micros wait;
    } stops[] = {
        {"the rest refused", "?\r\r>", rt::Micros{0}},
        {"nothing more", "", StreamObdLink::kLateGrace},
    };
    for (const auto& c : stops) {
        SCOPED_TRACE(c.what);
        Outcome stopped;
        sendInto(stopped, QStringLiteral("0105"), rt::seconds(4));
        link.bytes("STOPPED\r\r>");
        EXPECT_EQ(stopped.answer, QStringLiteral("STOPPED\r\r"));
        EXPECT_TRUE(link.outOfStep());
        link.written.clear();
        Outcome then;
        sendInto(then, QStringLiteral("0105"), rt::seconds(4));
        EXPECT_TRUE(link.written.isEmpty());
        link.bytes(c.rest);
        clock.advance(c.wait);
        EXPECT_EQ(link.written, QByteArray("0105\r"));
        link.bytes("7E8 03 41 05 5A \r\r>");
        EXPECT_EQ(then.answer, QStringLiteral("7E8 03 41 05 5A \r\r"));
    }
}

// Which texts can be a command's own answer: every shape an adapter answers
// a request in is its own, and only an empty text or an answer that names
// another service or PID is not.
TEST(AnswerLines, AnAnswerOfAnotherRequestIsToldFromEveryShapeOfTheRequestsOwn) {
    const struct {
        const char* command;
        const char* answer;
        bool another;
    } cases[] = {
        // The request's own, in every shape.
        {"010C", "7E8 04 41 0C 1A F8 00 00 00", false},                   // CAN, 11-bit ids
        {"010C", "18 DA F1 10 04 41 0C 1A F8 00 00 00", false},           // CAN, 29-bit ids
        {"010C", "48 6B 10 41 0C 1A F8 C2", false},                       // the older buses
        {"010C", "41 0C 1A F8", false},                                   // headers off
        {"010C", "010C\r41 0C 1A F8", false},                             // echoed, headers off
        {"0100", "SEARCHING...\r7E8 06 41 00 BE 3F A8 13 00", false},
        {"0100", "BUS INIT: ...OK\r48 6B 10 41 00 BE 3F A8 13 C4", false},
        {"0105", "7E8 03 41 05 5A\r7E9 03 41 05 5B", false},               // two units
        {"010C", "7E8 04 41 0C", false},                                  // cut short
        {"010C", "7E8 03 7F 01 12", false},                               // refused
        {"22F190", "7E8 03 7F 22 78\r7E8 10 14 62 F1 90 57 50 30", false}, // wait, then the answer
        {"0902", "7E8 10 14 49 02 01 31 44 34\r7E8 21 47 50 30 30 52 35 35\r7E8 22 42 31 32 33 34 35 36", false},
        {"0902", "014\r0: 49 02 01 31 44 34\r1: 47 50 30 30 52 35 35\r2: 42 31 32 33 34 35 36", false},
        {"03", "7E8 06 43 02 01 33 04 20 00", false},
        {"03", "48 6B 10 43 01 33 04 20 00 00 D4", false},
        {"07", "7E8 02 47 00", false},
        {"0A", "7E8 02 4A 00", false},
        {"020C00", "7E8 05 42 0C 00 1A F8", false},
        {"3E00", "7E8 02 7E 00", false},
        {"1902AF", "758 10 0B 59 02 FF 01 33 00", false},
        // The adapter's own words, and text that reads as nothing.
        {"010C", "NO DATA", false},
        {"010C", "CAN ERROR", false},
        {"0100", "SEARCHING...\rUNABLE TO CONNECT", false},
        {"0100", "BUS INIT: ...ERROR", false},
        {"010C", "?", false},
        {"010C", "BUFFER FULL", false},
        {"010D", "#?@!", false},
        {"010D", "12 34 56", false},
        {"ATRV", "12.6V", false},
        {"ATDPN", "A6", false},
        {"ATI", "ELM327 v1.5", false},
        {"ATE0", "ATE0\rOK", false},
        {"ATRV", "7E8 03 41 0D 00", false},  // an adapter setting's answer is not read
        // Not the command's own.
        {"010D", "", true},
        {"ATDPN", "\r\r", true},
        {"03", "\x01\r", true},
        {"0105", "7E8 03 41 0D 00 00 00 00", true},
        {"0105", "18 DA F1 10 03 41 0D 00", true},
        {"0105", "48 6B 10 41 0D 00 D1", true},
        {"0105", "41 0D 00", true},
        {"0105", "SEARCHING...\r7E8 03 41 0D 00", true},
        {"03", "7E8 06 41 01 84 07 65 00", true},
        {"07", "7E8 06 43 02 01 33 04 20", true},
        {"0A", "7E8 02 47 00", true},
        {"03", "48 6B 10 47 01 33 00 00 00 00 D4", true},
        {"0902", "7E8 10 13 49 04 01 31 32 33", true},
        {"020C00", "7E8 05 42 0D 00 00", true},
        {"010C", "7E8 03 7F 09 12", true},
        {"01A6", "7E8 05 61 A6 01 E2 40", true},
    };
    for (const auto& c : cases) {
        const QString answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(answerOfAnother(QString::fromLatin1(c.command), answer), c.another) << c.command << " / " << c.answer;
    }

    const struct {
        const char* command;
        const char* answer;
        bool echoes;
    } echoes[] = {
        {"010C", "010C\r41 0C 1A F8", true},      {"ATI", "ATI\rELM327 v1.5", true},
        {"01 0c", "\r\r010C\r41 0C 1A F8", true}, {"010C", "41 0C 1A F8", false},
        {"ATE0", "OK", false},                    {"0100", "SEARCHING...\r41 00 BE 3F A8 13", false},
    };
    for (const auto& c : echoes)
        EXPECT_EQ(echoesCommand(QString::fromLatin1(c.command), QString::fromLatin1(c.answer)), c.echoes) << c.command << " / " << c.answer;
}

// An adapter that resets itself says its banner unasked, and echoes again:
// once it had been set up, either counts as a reset, and the banner ends a
// command it was given as timed out at once. A resync's identity come late is
// no reset, nor is what the adapter says before it was set up.
TEST_F(StreamLink, AnAdapterThatResetsItselfIsNoticed) {
    const auto exchange = [&](const char* command, const QByteArray& answer) {
        Outcome o;
        sendInto(o, QString::fromLatin1(command), rt::seconds(4));
        link.bytes(answer);
        EXPECT_TRUE(o.done) << command;
        return o;
    };
    // Before ATE0 an echo and an unasked banner (a second one after a reset) are expected.
    exchange("ATZ", "ATZ\r\r\rELM327 v1.5\r\r>");
    Outcome setting;
    sendInto(setting, QStringLiteral("ATE0"), rt::seconds(4));
    link.bytes("\r\rELM327 v1.5\r\r>");
    EXPECT_FALSE(setting.done);
    link.bytes("ATE0\rOK\r\r>");
    EXPECT_EQ(setting.answer, QStringLiteral("ATE0\rOK\r\r"));
    const std::uint64_t before = link.resets();
    exchange("ATH1", "OK\r\r>");
    EXPECT_EQ(link.resets(), before);

    // Set up: the banner ends the command under way, and the link is in step.
    Outcome lost;
    sendInto(lost, QStringLiteral("0105"), rt::seconds(4));
    link.bytes("\r\rELM327 v1.5\r\r>");
    ASSERT_TRUE(lost.done);
    ASSERT_TRUE(lost.error);
    EXPECT_EQ(lost.error->toString(), QStringLiteral("ObdException(timeout: 0105)"));
    EXPECT_EQ(link.resets(), before + 1);
    EXPECT_FALSE(link.outOfStep());
    link.written.clear();
    // Echoed again: not counted twice until echo was seen off once more. An
    // adapter that goes on echoing after ATE0 only ignores it.
    exchange("0105", "0105\r41 05 5A\r\r>");
    EXPECT_EQ(link.written, QByteArray("0105\r"));
    EXPECT_EQ(link.resets(), before + 1);
    exchange("ATE0", "ATE0\rOK\r\r>");
    exchange("0105", "0105\r41 05 5A\r\r>");
    EXPECT_EQ(link.resets(), before + 1);
    exchange("ATE0", "ATE0\rOK\r\r>");
    exchange("ATL0", "OK\r\r>");
    exchange("0105", "0105\r41 05 5A\r\r>");
    EXPECT_EQ(link.resets(), before + 2);
    exchange("ATE0", "ATE0\rOK\r\r>");
    exchange("ATL0", "OK\r\r>");

    // With nothing owed, the banner is a reset too.
    link.bytes("\r\rELM327 v1.5\r\r>");
    EXPECT_EQ(link.resets(), before + 3);
    exchange("ATE0", "ATE0\rOK\r\r>");
    exchange("ATL0", "OK\r\r>");

    // A resync's identity that comes after the resync gave up is no reset.
    Outcome slow;
    sendInto(slow, QStringLiteral("010C"), rt::seconds(4));
    clock.advance(rt::seconds(4));
    Outcome next;
    sendInto(next, QStringLiteral("010D"), rt::seconds(4));
    clock.advance(StreamObdLink::kLateGrace);
    link.bytes("STOPPED\r\r>");
    link.bytes("?\r\r>");
    EXPECT_TRUE(link.written.endsWith("ATI\r010D\r"));
    link.bytes("ELM327 v1.5\r\r>");
    EXPECT_FALSE(next.done);
    link.bytes("7E8 03 41 0D 00\r\r>");
    EXPECT_TRUE(next.done);
    EXPECT_EQ(link.resets(), before + 3);
}

TEST_F(StreamLink, LostStreamFailsAtOnceAndForever) {
    Outcome pending;
    sendInto(pending, QStringLiteral("0100"), rt::seconds(15));
    link.streamEnds();
    ASSERT_TRUE(pending.done);  // without waiting for the 15 seconds
    EXPECT_EQ(pending.error->code(), QStringLiteral("link_lost"));
    EXPECT_FALSE(pending.error->detail());
    EXPECT_EQ(pending.error->toString(), QStringLiteral("ObdException(link_lost)"));

    link.written.clear();
    Outcome after;
    sendInto(after, QStringLiteral("ATI"), rt::seconds(1));
    ASSERT_TRUE(after.done);
    EXPECT_EQ(after.error->code(), QStringLiteral("link_lost"));
    EXPECT_TRUE(link.written.isEmpty());  // nothing was written

    // Open again: usable again.
    runFaked(clock, link.open());
    Outcome again;
    sendInto(again, QStringLiteral("ATI"), rt::seconds(1));
    link.bytes("ELM327 v1.5\r\r>");
    EXPECT_EQ(again.answer, QStringLiteral("ELM327 v1.5\r\r"));

    // Closing fails a pending request.
    Outcome cut;
    sendInto(cut, QStringLiteral("0100"), rt::seconds(15));
    runFaked(clock, link.close());
    EXPECT_EQ(cut.error->code(), QStringLiteral("link_lost"));
}

TEST(TcpLink, TalksToTheSimulatorAndNoticesDrops) {
    ElmSimulator sim(rt::Clock::system());
    ASSERT_TRUE(sim.listen());
    sim.adapter().setDelay(rt::milliseconds(5));
    auto link = tcpObdLink(ElmSimulator::host(), sim.port());
    runLive(link->open());

    EXPECT_EQ(runLive(link->send(QStringLiteral("ATI"), rt::seconds(2))), QStringLiteral("ATI\rELM327 v1.5\r\r"));
    EXPECT_EQ(runLive(link->send(QStringLiteral("ATE0"), rt::seconds(2))), QStringLiteral("ATE0\rOK\r\r"));
    EXPECT_EQ(runLive(link->send(QStringLiteral("ATRV"), rt::seconds(2))), QStringLiteral("12.6V\r\r"));

    // The adapter drops the connection on this command: link_lost, not a 10-second timeout.
    sim.adapter().dropOn(QStringLiteral("0100"));
    EXPECT_EQ(failureOf(link->send(QStringLiteral("0100"), rt::seconds(10))).code(), QStringLiteral("link_lost"));
    const int logged = sim.adapter().exchanges();
    EXPECT_EQ(failureOf(link->send(QStringLiteral("ATI"), rt::seconds(2))).code(), QStringLiteral("link_lost"));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(sim.adapter().exchanges(), logged);  // nothing reached the adapter

    // A new open connects again; a drop from the adapter's side fails the pending request.
    runLive(link->open());
    EXPECT_EQ(sim.accepted(), 2);
    Outcome pending;
    sim.adapter().hangOn(QStringLiteral("0902"));
    rt::spawn(keep(link->send(QStringLiteral("0902"), rt::seconds(10)), &pending));
    spinUntil([&] { return sim.adapter().count(QStringLiteral("0902")) == 1; });
    sim.dropClients();
    spinUntil([&] { return pending.done; });
    ASSERT_TRUE(pending.error);
    EXPECT_EQ(pending.error->code(), QStringLiteral("link_lost"));
    runLive(link->close());
    EXPECT_TRUE(sim.adapter().notReadOnly().isEmpty());
}

TEST(TcpLink, ConnectFailuresAreUnavailable) {
    quint16 closedPort = 0;
    {
        ElmSimulator gone(rt::Clock::system());
        ASSERT_TRUE(gone.listen());
        closedPort = gone.port();
    }
    const auto refused = failureOf(tcpObdLink(ElmSimulator::host(), closedPort)->open());
    EXPECT_EQ(refused.code(), QStringLiteral("unavailable"));
    ASSERT_TRUE(refused.detail());
    EXPECT_TRUE(refused.detail()->startsWith(QStringLiteral("connect: "))) << refused.detail()->toStdString();
}

TEST(TcpLink, ConnectionNotAcceptedWithinSixSeconds) {
    // A loopback listener whose accept queue is full: further handshakes go unanswered.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(c, F_SETFL, O_NONBLOCK);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }

    rt::FakeClock clock;
    auto link = tcpObdLink(ElmSimulator::host(), ntohs(addr.sin_port), clock);
    Outcome opened;
    rt::spawn([](StreamObdLink* l, Outcome* out) -> rt::Task<void> {
        try {
            co_await l->open();
        } catch (const ObdException& e) {
            out->error = e;
        }
        out->done = true;
    }(link.get(), &opened));
    spinUntil([&] { return opened.done; }, 300);
    clock.advance(rt::milliseconds(5999));
    EXPECT_FALSE(opened.done);
    clock.advance(rt::milliseconds(1));
    ASSERT_TRUE(opened.done);
    ASSERT_TRUE(opened.error);
    EXPECT_EQ(opened.error->code(), QStringLiteral("unavailable"));
    EXPECT_TRUE(opened.error->detail()->startsWith(QStringLiteral("connect: ")));

    for (int c : fillers) ::close(c);
    ::close(server);
}

// ---- Bluetooth links over the native channels ----

namespace obd_link_test {

// Stands in for the native Bluetooth service, on channels of its own.
struct FakeBluetooth {
    rt::ChannelRegistry channels;
    ObdByteEvents events;
    std::vector<std::pair<QString, rt::Json>> calls;
    std::function<rt::Json(const QString&, const rt::Json&)> answer;

    FakeBluetooth() {
        channels.setHandler(QString::fromLatin1(kObdBtChannel),
                            [this](const QString& method, const rt::Json& args) -> rt::Task<rt::Json> {
                                calls.emplace_back(method, args);
                                co_return answer ? answer(method, args) : rt::Json();
                            });
    }

    std::unique_ptr<StreamObdLink> link(const ObdDevice& device, rt::Clock& clock = rt::Clock::system()) {
        return bluetoothObdLink(device, clock, channels, events);
    }
    QStringList methods() const {
        QStringList out;
        for (const auto& c : calls) out << c.first;
        return out;
    }
    void adapterSays(const QByteArray& bytes) { events.emitBytes(QString::fromLatin1(kObdBtBytesChannel), bytes); }
    int listeners() const { return events.listeners(QString::fromLatin1(kObdBtBytesChannel)); }
};

rt::Json bleChar(int s, int c, const char* service, const char* id, bool write, bool notify) {
    return rt::Json{{"s", s}, {"c", c}, {"service", service}, {"id", id}, {"write", write}, {"notify", notify}};
}

}  // namespace obd_link_test

TEST(BluetoothLink, WithoutTheNativeServiceItIsUnavailable) {
    rt::ChannelRegistry nobody;
    ObdByteEvents quiet;
    for (bool ble : {false, true}) {
        const auto e = failureOf(
            bluetoothObdLink(ObdDevice{QStringLiteral("OBDII"), QStringLiteral("AA:BB"), ble}, rt::Clock::system(), nobody, quiet)
                ->open());
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_EQ(e.detail(), QStringLiteral("unavailable"));
    }
}

TEST(BluetoothLink, ClassicSerialConnection) {
    FakeBluetooth bt;
    int listenersAtConnect = -1;
    bt.answer = [&](const QString& method, const rt::Json& args) -> rt::Json {
        if (method == QLatin1String("permission")) return true;
        if (method == QLatin1String("connect"))
            listenersAtConnect = bt.listeners();
        if (method == QLatin1String("write")) {
            const auto& b = args["bytes"].get_binary();
            if (QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())) == "ATI\r")
                bt.adapterSays("ELM327 v2.1\r\r>");
            else
                throw rt::ChannelException(QStringLiteral("io"));
        }
        if (method == QLatin1String("close")) throw rt::ChannelException(QStringLiteral("gone"));
        return nullptr;
    };
    auto link = bt.link(ObdDevice{QString(), QStringLiteral("00:11:22"), false});
    runLive(link->open());
    EXPECT_EQ(bt.calls.at(1).second, rt::Json({{"address", "00:11:22"}}));
    EXPECT_EQ(listenersAtConnect, 1);  // listening before connecting
    EXPECT_EQ(runLive(link->send(QStringLiteral("ATI"), rt::seconds(2))), QStringLiteral("ELM327 v2.1\r\r"));
    // A failed native write is a lost link.
    EXPECT_EQ(failureOf(link->send(QStringLiteral("0100"), rt::seconds(2))).code(), QStringLiteral("link_lost"));
    runLive(link->close());  // the native error on close is ignored
    EXPECT_EQ(bt.methods(), (QStringList{"permission", "connect", "write", "write", "close"}));
    EXPECT_EQ(bt.listeners(), 0);

    // Refused permission; a native error while connecting carries its code.
    bt.calls.clear();
    bt.answer = [](const QString& method, const rt::Json&) -> rt::Json { return method == QLatin1String("permission") ? rt::Json("yes") : rt::Json(); };
    auto refused = failureOf(link->open());
    EXPECT_EQ(refused.toString(), QStringLiteral("ObdException(unavailable: permission)"));
    bt.answer = [](const QString& method, const rt::Json&) -> rt::Json {
        if (method == QLatin1String("connect")) throw rt::ChannelException(QStringLiteral("off"));
        return true;
    };
    EXPECT_EQ(failureOf(link->open()).toString(), QStringLiteral("ObdException(unavailable: off)"));
}

TEST(BluetoothLink, ByteStreamErrorLosesTheLink) {
    FakeBluetooth bt;
    bt.answer = [](const QString&, const rt::Json&) -> rt::Json { return true; };
    rt::FakeClock clock;
    auto link = bt.link(ObdDevice{QString(), QStringLiteral("x"), false}, clock);
    runFaked(clock, link->open());
    Outcome pending;
    rt::spawn(keep(link->send(QStringLiteral("0100"), rt::seconds(15)), &pending));
    bt.events.emitError(QString::fromLatin1(kObdBtBytesChannel), QStringLiteral("disconnected"));
    ASSERT_TRUE(pending.done);
    EXPECT_EQ(pending.error->code(), QStringLiteral("link_lost"));
}

TEST(BluetoothLink, BleTriesPairsUntilOneAnswers) {
    FakeBluetooth bt;
    int usedAnswer = -1;
    bt.answer = [&](const QString& method, const rt::Json& args) -> rt::Json {
        if (method == QLatin1String("blePermission")) return true;
        if (method == QLatin1String("bleConnect"))
            return rt::Json::array({bleChar(1, 10, "fff0", "fff1", false, true), bleChar(1, 11, "fff0", "fff2", true, false),
                                    bleChar(2, 20, "ffe0", "ffe1", true, true), rt::Json{{"s", "x"}}});
        if (method == QLatin1String("bleUse")) usedAnswer = args["answer"].get<int>();
        if (method == QLatin1String("write") && usedAnswer == 20) bt.adapterSays("ELM327 v1.5\r\r>");
        return nullptr;
    };
    rt::FakeClock clock;
    auto link = bt.link(ObdDevice{QStringLiteral("V-LINK"), QStringLiteral("A1"), true}, clock);
    const rt::Instant before = clock.now();
    runFaked(clock, link->open());
    EXPECT_EQ(clock.now() - before, rt::seconds(2));  // the first pair's probe ran out
    EXPECT_EQ(bt.methods(), (QStringList{"blePermission", "bleConnect", "bleUse", "write", "bleUse", "write"}));
    EXPECT_EQ(bt.calls[2].second,
              rt::Json({{"answerService", 1}, {"answer", 10}, {"takeService", 1}, {"take", 11}, {"receipt", true}}));
    EXPECT_EQ(bt.calls[4].second["answer"], 20);

    // One usable pair: no probe at all.
    bt.calls.clear();
    bt.answer = [](const QString& method, const rt::Json&) -> rt::Json {
        if (method == QLatin1String("bleConnect"))
            return rt::Json::array({rt::Json{{"s", 3}, {"c", 30}, {"service", "ffe0"}, {"id", "ffe1"}, {"quick", true}, {"notify", true}}});
        return true;
    };
    runFaked(clock, link->open());
    EXPECT_EQ(bt.methods(), (QStringList{"blePermission", "bleConnect", "bleUse"}));
    EXPECT_EQ(bt.calls[2].second["receipt"], false);  // writes without response
}

TEST(BluetoothLink, BleFailures) {
    FakeBluetooth bt;
    rt::FakeClock clock;
    auto link = bt.link(ObdDevice{QString(), QStringLiteral("A1"), true}, clock);
    auto twoPairs = rt::Json::array({bleChar(1, 10, "fff0", "fff1", false, true), bleChar(1, 11, "fff0", "fff2", true, false),
                                     bleChar(2, 20, "ffe0", "ffe1", true, true)});
    auto failure = [&]() -> ObdException {
        try {
            runFaked(clock, link->open());
        } catch (const ObdException& e) {
            return e;
        }
        return ObdException(QStringLiteral("none"));
    };

    // A native error on a pair moves on, but on the last pair it is the answer.
    bt.answer = [&](const QString& method, const rt::Json& args) -> rt::Json {
        if (method == QLatin1String("bleConnect")) return twoPairs;
        if (method == QLatin1String("bleUse"))
            throw rt::ChannelException(args["answer"] == 10 ? QStringLiteral("busy") : QStringLiteral("gatt"));
        return true;
    };
    EXPECT_EQ(failure().toString(), QStringLiteral("ObdException(unavailable: gatt)"));

    // No pair answers its probe.
    bt.answer = [&](const QString& method, const rt::Json&) -> rt::Json {
        return method == QLatin1String("bleConnect") ? twoPairs : rt::Json(true);
    };
    EXPECT_EQ(failure().toString(), QStringLiteral("ObdException(not_adapter)"));

    // Nothing usable, or no list at all.
    bt.answer = [&](const QString& method, const rt::Json&) -> rt::Json {
        return method == QLatin1String("bleConnect") ? rt::Json() : rt::Json(true);
    };
    EXPECT_EQ(failure().toString(), QStringLiteral("ObdException(not_adapter)"));

    bt.answer = [&](const QString& method, const rt::Json&) -> rt::Json {
        return method == QLatin1String("blePermission") ? rt::Json(false) : rt::Json(true);
    };
    EXPECT_EQ(failure().toString(), QStringLiteral("ObdException(unavailable: permission)"));
}

TEST(ObdDevice, JsonFormAndLinks) {
    const auto d = ObdDevice::of(rt::Json::parse(R"({"name":7,"address":"AA:BB","ble":true})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("7"));
    EXPECT_TRUE(d->ble);
    EXPECT_EQ(d->toJson().dump(), R"({"name":"7","address":"AA:BB","ble":true})");
    const auto plain = ObdDevice::of(rt::Json::parse(R"({"address":"X","ble":"yes"})"));
    EXPECT_EQ(plain, (ObdDevice{QString(), QStringLiteral("X"), false}));
    for (const char* bad : {R"({"name":"n"})", R"({"address":5})", R"("X")", "null"})
        EXPECT_FALSE(ObdDevice::of(rt::Json::parse(bad))) << bad;

    EXPECT_TRUE(dynamic_cast<BleObdLink*>(bluetoothObdLink(*d).get()));
    auto classic = bluetoothObdLink(*plain);
    ASSERT_TRUE(dynamic_cast<ChannelObdLink*>(classic.get()));
    EXPECT_FALSE(dynamic_cast<BleObdLink*>(classic.get()));
    EXPECT_EQ(static_cast<ChannelObdLink*>(classic.get())->connectArgs(), rt::Json({{"address", "X"}}));
}

TEST(ObdDevice, MonitorLinkFactory) {
    MonitorLinkConfig none;
    EXPECT_FALSE(monitorLink(none));
    MonitorLinkConfig wifi{QStringLiteral("wifi"), QStringLiteral("127.0.0.1"), 35001, {}, {}};
    auto make = monitorLink(wifi);
    ASSERT_TRUE(make);
    auto link = make();
    auto* tcp = dynamic_cast<TcpObdLink*>(link.get());
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tcp->port(), 35001);
    EXPECT_NE(make().get(), link.get());  // a new link per call
    EXPECT_FALSE(monitorLink(MonitorLinkConfig{QStringLiteral("wifi"), {}, 35000, {}, {}}));
    // Bluetooth monitoring needs the native service this edition lacks.
    EXPECT_TRUE((MonitorLinkConfig{QStringLiteral("ble"), {}, 35000, {}, QStringLiteral("A1")}.hasAdapter()));
    EXPECT_FALSE(monitorLink(MonitorLinkConfig{QStringLiteral("ble"), {}, 35000, {}, QStringLiteral("A1")}));
    EXPECT_FALSE((MonitorLinkConfig{QStringLiteral("usb"), QStringLiteral("h"), 1, {}, QStringLiteral("a")}.hasAdapter()));
}
