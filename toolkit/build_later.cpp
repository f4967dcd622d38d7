/*
 * Counts post-frame callbacks until the asked number of frames has passed, then swaps the empty
 * box for the child.
 */
#include "toolkit/build_later.h"

#include "toolkit/widgets.h"

#include <algorithm>

namespace tk {
namespace build_later_impl {

class BuildLaterState : public State<BuildLater> {
public:
    void initState() override {
        if (widget().args.frames <= 0) ready_ = true;
        else waitAFrame();
    }
    WidgetPtr build(BuildContext&) override {
        if (ready_) return widget().args.child;
        return SizedBox({.height = std::max(0.0, widget().args.height)});
    }

private:
    // Each callback registers the next, one per frame. With frames = 2 the first call makes
    // waited_ 1 and waits again; the second makes it 2 and sets ready_.
    void waitAFrame() {
        addPostFrameCallback([this] {
            if (++waited_ >= widget().args.frames) setState([this] { ready_ = true; });
            else waitAFrame();
        });
    }
    int waited_ = 0;
    bool ready_ = false;
};

}  // namespace build_later_impl

std::unique_ptr<StateBase> BuildLater::createState() const { return std::make_unique<build_later_impl::BuildLaterState>(); }

}  // namespace tk
