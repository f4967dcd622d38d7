// A hidden host window draws no frames and its animations pause; shown
// again, frames and animations go on from where they were.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace host_visibility_test {

class Spinner : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

class SpinnerState : public tk::TickerState<Spinner> {
public:
    void initState() override {
        ctl = std::make_unique<tk::AnimationController>(*this, tk::AnimationArgs{.duration = rt::milliseconds(1000)});
        ctl->addListener([this] { setState(); });
        ctl->forward();
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Text(QString::number(ctl->value(), 'f', 2), {.textDirection = tk::TextDirection::ltr});
    }
    std::unique_ptr<tk::AnimationController> ctl;
};

std::unique_ptr<tk::StateBase> Spinner::createState() const { return std::make_unique<SpinnerState>(); }

TEST(HostVisibility, AHiddenWindowDrawsNoFramesAndItsAnimationsWait) {
    rt::FakeClock clock;
    tk::qt::Host host(Spinner{}, clock);
    render_settle::showOffscreen(host, QSize(200, 100));
    auto* s = static_cast<SpinnerState*>(static_cast<tk::StatefulElement*>(host.binding().rootElement())->state());
    clock.advance(rt::milliseconds(300));
    const auto drawn = host.binding().framesDrawn();
    EXPECT_GT(drawn, 10u);  // a frame a tick while shown
    const double before = s->ctl->value();
    EXPECT_NEAR(before, 0.3, 0.03);

    host.hide();
    EXPECT_FALSE(host.binding().visible());
    clock.advance(rt::milliseconds(2000));
    EXPECT_EQ(host.binding().framesDrawn(), drawn);
    EXPECT_DOUBLE_EQ(s->ctl->value(), before);
    // Work that asks for a frame while hidden waits for the window too.
    s->setState();
    clock.advance(rt::milliseconds(100));
    EXPECT_EQ(host.binding().framesDrawn(), drawn);

    host.show();
    EXPECT_TRUE(host.binding().visible());
    clock.advance(rt::milliseconds(200));
    EXPECT_GT(host.binding().framesDrawn(), drawn);
    EXPECT_NEAR(s->ctl->value(), before + 0.2, 0.03);
    clock.advance(rt::milliseconds(1000));
    EXPECT_DOUBLE_EQ(s->ctl->value(), 1.0);
}

}  // namespace host_visibility_test
