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

// A plug-in that holds something of its own in its channel's handler, as the
// preferences store holds its database and thread.
class HoldingPlugin final : public rt::Plugin {
public:
    explicit HoldingPlugin(QString channel) : channel_(std::move(channel)) {}
    void registerWith(rt::ChannelRegistry& registry) override {
        registry.setHandler(channel_, [held = held](const QString&, const rt::Json&) -> rt::Task<rt::Json> { co_return rt::Json(*held); });
    }
    std::shared_ptr<int> held = std::make_shared<int>(7);

private:
    QString channel_;
};

// The channels a host's plug-ins installed go with the host's registry, and
// what their handlers held with them; a handler put there later stays.
TEST(Channels, PlugInChannelsEndWithTheirRegistry) {
    rt::ChannelRegistry channels;
    std::weak_ptr<int> heldA, heldB;
    {
        rt::ChannelPluginRegistry plugins(channels);
        auto a = std::make_shared<HoldingPlugin>("mervane/a");
        auto b = std::make_shared<HoldingPlugin>("mervane/b");
        heldA = a->held;
        heldB = b->held;
        plugins.add("A", a);
        plugins.add("B", std::move(b));
        a.reset();
        EXPECT_EQ(rt::waitFor(channels.invoke("mervane/a", "get")), rt::Json(7));
        // A test's own handler over the second channel.
        channels.setHandler("mervane/b", [](const QString&, const rt::Json&) -> rt::Task<rt::Json> { co_return rt::Json(8); });
    }
    EXPECT_EQ(codeOf(channels.invoke("mervane/a", "get")), "unavailable");
    EXPECT_TRUE(heldA.expired());
    EXPECT_TRUE(heldB.expired());
    EXPECT_EQ(rt::waitFor(channels.invoke("mervane/b", "get")), rt::Json(8));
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
