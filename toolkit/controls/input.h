#pragma once
// Input primitives the controls are built on: drags with their position in
// the area, keys for a focused area, the size an area was given, and text
// that shrinks to fit its width.
#include "toolkit/framework.h"
#include "toolkit/widgets.h"

namespace tk {

// Where a drag is, in the area's own coordinates, and by how much it moved.
struct DragDetails {
    double x = 0, y = 0;  // position from the top-left corner
    double dx = 0, dy = 0;  // movement since the last report
    double width = 0, height = 0;  // the area's size
};

struct DragDetectorArgs {
    std::function<void(const DragDetails&)> onStart;
    std::function<void(const DragDetails&)> onUpdate;
    std::function<void(const DragDetails&)> onEnd;
    VoidCallback onTap;
    // The size the tester assumes (the renderer reports the real one).
    double assumedWidth = 300, assumedHeight = 48;
    WidgetPtr child;
    Key key;
};

class DragDetector : public SingleChildRenderWidget {
public:
    explicit DragDetector(DragDetectorArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget&) const override { return true; }
    TapTarget tapTarget() const override {
        if (!args.onTap) return {};
        return {true, args.onTap, {}};
    }
    DragDetectorArgs args;
};

// Keys given as Qt key codes (Qt::Key_Left ...).
struct KeyHandlerArgs {
    std::function<bool(int key)> onKey;  // true: handled
    bool autofocus = false;
    // A frame round a whole page (its pull to refresh, its pager) is no
    // control: it takes the focus by a click only, never a Tab stop.
    bool skipTraversal = false;
    WidgetPtr child;
    Key key;
};

// Takes keyboard focus on click or Tab and hands key presses to onKey
// (and the keys its children leave).
class KeyHandler : public SingleChildRenderWidget {
public:
    explicit KeyHandler(KeyHandlerArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    KeyHandlerArgs args;
};

// Tells its owner the size the layout gave it.
struct SizeReporterArgs {
    std::function<void(double width, double height)> onSize;
    WidgetPtr child;
    Key key;
};

class SizeReporter : public SingleChildRenderWidget {
public:
    explicit SizeReporter(SizeReporterArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget&) const override { return true; }
    SizeReporterArgs args;
};

// One line of text that is drawn smaller when it does not fit its width
// (never larger than its style).
class FittedText : public Text {
public:
    FittedText(QString data, TextArgs a = {}) : Text(std::move(data), std::move(a)) {}
};

}  // namespace tk
