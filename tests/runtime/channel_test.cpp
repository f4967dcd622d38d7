#include "runtime/channel.h"
#include "runtime/clock.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

std::string codeOf(rt::Task<rt::Json> call) {
    try {
        rt::waitFor(std::move(call));
    } catch (const rt::ChannelException& e) {
        return e.code().toStdString();
    }
    return "answered";
}

TEST(Channels, UnhandledChannelIsUnavailableAndHandlersCanBeReplacedOrRemoved) {
    rt::ChannelRegistry channels;
    EXPECT_EQ(codeOf(channels.invoke("mervane/none", "x")), "unavailable");

    channels.setHandler("mervane/echo", [](const QString& method, const rt::Json& args) -> rt::Task<rt::Json> {
        co_return rt::Json{{"method", method.toStdString()}, {"args", args}};
    });
    EXPECT_TRUE(channels.hasHandler("mervane/echo"));
    const rt::Json answer = rt::waitFor(channels.invoke("mervane/echo", "ping", rt::Json{{"n", 1}}));
    EXPECT_EQ(answer.dump(), R"({"method":"ping","args":{"n":1}})");

    channels.setHandler("mervane/echo", nullptr);
    EXPECT_FALSE(channels.hasHandler("mervane/echo"));
    EXPECT_EQ(codeOf(channels.invoke("mervane/echo", "ping")), "unavailable");
}

// A coroutine handler may read its arguments after it has waited, even when
// the caller passed temporaries that are long gone.
TEST(Channels, ArgumentsOutliveTheCallersTemporaries) {
    rt::FakeClock clock;
    rt::ChannelRegistry channels;
    channels.setHandler("mervane/slow", [&clock](const QString& method, const rt::Json& args) -> rt::Task<rt::Json> {
        co_await clock.delay(rt::seconds(1));
        co_return rt::Json{{"method", method.toStdString()}, {"size", args["text"].get<std::string>().size()}};
    });
    // The call is started here and awaited later: its temporaries are gone by then.
    rt::Task<rt::Json> pending = channels.invoke(QString::fromLatin1("mervane/slow"),
                                                 QString::fromStdString(std::string(40, 'm')),
                                                 rt::Json{{"text", std::string(5000, 'x')}});
    std::vector<std::string> noise(64, std::string(5000, 'z'));  // reuse the freed memory
    clock.advance(rt::seconds(1));
    const rt::Json got = rt::waitFor(std::move(pending));
    EXPECT_EQ(got["method"], std::string(40, 'm'));
    EXPECT_EQ(got["size"], 5000);
}

TEST(Channels, MethodChannelGoesThroughTheSharedRegistry) {
    rt::ChannelRegistry::instance().setHandler("mervane/test_shared", [](const QString&, const rt::Json&) -> rt::Task<rt::Json> {
        co_return rt::Json(true);
    });
    rt::MethodChannel channel("mervane/test_shared");
    EXPECT_EQ(rt::waitFor(channel.invoke("anything")), rt::Json(true));
    rt::ChannelRegistry::instance().setHandler("mervane/test_shared", nullptr);
    EXPECT_EQ(codeOf(channel.invoke("anything")), "unavailable");
}

TEST(Channels, MethodChannelUsesTheRegistryItIsGiven) {
    rt::ChannelRegistry local;
    local.setHandler("mervane/test_local", [](const QString& method, const rt::Json&) -> rt::Task<rt::Json> {
        co_return rt::Json(method.toStdString());
    });
    rt::MethodChannel channel("mervane/test_local", local);
    EXPECT_EQ(&channel.registry(), &local);
    EXPECT_EQ(rt::waitFor(channel.invoke("ping")), rt::Json("ping"));
    // The process-wide registry never saw it.
    EXPECT_FALSE(rt::ChannelRegistry::instance().hasHandler("mervane/test_local"));
    EXPECT_EQ(codeOf(rt::MethodChannel("mervane/test_local").invoke("ping")), "unavailable");
}

TEST(Spawn, EmptyEscapeHandlerRestoresTheDefaultReport) {
    rt::setEscapeHandler(nullptr);
    testing::internal::CaptureStderr();
    rt::spawn([]() -> rt::Task<void> {
        throw std::runtime_error("late failure");
        co_return;
    }());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("late failure"), std::string::npos);
}

}  // namespace
