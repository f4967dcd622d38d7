#pragma once
// A part of a page built some frames after the page's first.
#include "toolkit/framework.h"

namespace tk {

struct BuildLaterArgs {
    // The frames after its first in which the child is built (1: the next).
    int frames = 1;
    // The room kept for the child until then.
    double height = 0;
    WidgetPtr child;
    Key key;
};

// Builds its child some frames after it first appears, with an empty box of
// `height` in its place until then: the parts of a page below its first
// screen come in the frames after the page's first one, so the frame that a
// click asks for holds only what the window shows at once. Once built, the
// child stays.
class BuildLater : public StatefulWidget {
public:
    explicit BuildLater(BuildLaterArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    BuildLaterArgs args;
};

}  // namespace tk
