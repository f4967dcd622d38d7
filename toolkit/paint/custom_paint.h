#pragma once
// Custom painters and the widgets that show them.
//
//   class Ring : public tk::CustomPainter {
//       void paint(tk::Canvas& c, tk::Size s) const override { ... }
//       bool shouldRepaint(const tk::CustomPainter& old) const override {
//           return static_cast<const Ring&>(old).value != value;
//       }
//       double value;
//   };
//   tk::CustomPaint({.painter = std::make_shared<Ring>(...), .width = 64, .height = 64})
#include "toolkit/paint/canvas.h"
#include "toolkit/widgets.h"

#include <QVariantMap>

namespace tk {

class CustomPainter {
public:
    virtual ~CustomPainter();
    virtual void paint(Canvas& canvas, Size size) const = 0;
    // True when `old` (a painter of the same type) would paint differently.
    // Painters of different types always repaint.
    virtual bool shouldRepaint(const CustomPainter& old) const {
        (void)old;
        return true;
    }
    // The inputs of the painter by name, for tests and the gallery.
    virtual QVariantMap parameters() const { return {}; }
    // The hover text of the mark at (x, y) of a painting of `size`, or an
    // empty text where there is none: a chart of many marks is one painted
    // view, and finds the mark under the pointer itself.
    virtual QString tooltipAt(Size size, double x, double y) const {
        (void)size;
        (void)x;
        (void)y;
        return {};
    }
};
using PainterPtr = std::shared_ptr<const CustomPainter>;

// A painter from a function; it repaints when its `inputs` differ.
class FunctionPainter : public CustomPainter {
public:
    FunctionPainter(std::function<void(Canvas&, Size)> fn, QVariantMap inputs) : fn_(std::move(fn)), inputs_(std::move(inputs)) {}
    void paint(Canvas& c, Size s) const override { fn_(c, s); }
    bool shouldRepaint(const CustomPainter& old) const override {
        return static_cast<const FunctionPainter&>(old).inputs_ != inputs_;
    }
    QVariantMap parameters() const override { return inputs_; }

private:
    std::function<void(Canvas&, Size)> fn_;
    QVariantMap inputs_;
};

// True when `now` must be painted again where `before` was.
bool painterChanged(const PainterPtr& before, const PainterPtr& now);

struct CustomPaintArgs {
    PainterPtr painter;  // under the child
    PainterPtr foregroundPainter;  // over the child
    std::optional<double> width, height;  // none: the child's size (or what the parent gives)
    bool isComplex = false;  // keep the picture between paints
    WidgetPtr child;
    Key key;
};

class CustomPaint : public SingleChildRenderWidget {
public:
    explicit CustomPaint(CustomPaintArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    CustomPaintArgs args;
};

// Keeps the picture of the painters below it between frames: they are drawn
// again only when their painter asks for it or their size changes.
class RepaintBoundary : public SingleChildRenderWidget {
public:
    explicit RepaintBoundary(WidgetPtr child, Key key = {}) : SingleChildRenderWidget(std::move(key), std::move(child)) {}
    bool sameRender(const RenderWidget&) const override { return true; }
};

}  // namespace tk
