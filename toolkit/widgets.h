#pragma once
// The basic primitives: text, icons, layout boxes, decoration, gestures and
// semantics. Each is drawn by the renderer; the core keeps their children.
//
//   tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
//               .children = {tk::Text("Hi"), tk::SizedBox({.height = 8}), ...}})
#include "toolkit/framework.h"
#include "toolkit/scopes.h"

namespace tk {

// ------------------------------------------------------------------- text

struct TextArgs {
    TextStyle style;
    std::optional<TextAlign> textAlign;
    std::optional<int> maxLines;
    std::optional<TextOverflow> overflow;
    bool softWrap = true;
    std::optional<TextDirection> textDirection;
    QString semanticsLabel;
    // The user may select part of it with the mouse and copy it (the copy
    // key), through the platform's clipboard.
    bool selectable = false;
    Key key;
};

// Plain text, never read as markup. Unset fields come from DefaultTextStyle.
class Text : public RenderWidget {
public:
    using Args = TextArgs;
    Text(QString data) : Text(std::move(data), TextArgs{}) {}
    Text(const char* data) : Text(QString::fromUtf8(data), TextArgs{}) {}
    Text(QString data, TextArgs a) : RenderWidget(a.key), data(std::move(data)), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override {
        s.label = args.semanticsLabel.isEmpty() ? data : args.semanticsLabel;
    }

    // What the renderer draws: the default style merged with this one.
    struct Resolved {
        TextStyle style;  // every field set
        TextAlign align = TextAlign::left;  // left, right, center or justify
        TextDirection direction = TextDirection::ltr;
        std::optional<int> maxLines;
        TextOverflow overflow = TextOverflow::clip;
        bool softWrap = true;
        double textScale = 1;
    };
    Resolved resolve(Element& e) const;

    QString data;
    TextArgs args;
};

inline Text text(QString data, TextArgs a = {}) { return Text(std::move(data), std::move(a)); }

struct IconArgs {
    std::optional<double> size;
    std::optional<Color> color;
    QString semanticLabel;
    Key key;
};

// One glyph of an icon font, found by its code point.
class Icon : public RenderWidget {
public:
    using Args = IconArgs;
    Icon(IconData icon) : Icon(std::move(icon), IconArgs{}) {}
    Icon(IconData icon, IconArgs a) : RenderWidget(a.key), icon(std::move(icon)), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override {
        if (!args.semanticLabel.isEmpty()) s.label = args.semanticLabel;
    }
    double resolvedSize(Element& e) const;
    Color resolvedColor(Element& e) const;

    IconData icon;
    IconArgs args;
};

// ----------------------------------------------------------------- layout

struct FlexArgs {
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    MainAxisSize mainAxisSize = MainAxisSize::max;
    double spacing = 0;
    std::optional<TextDirection> textDirection;
    std::vector<WidgetPtr> children;
    Key key;
};

// Children in a line. A Row runs from the start edge (right in right-to-left text).
class Flex : public RenderWidget {
public:
    Flex(Axis axis, FlexArgs a) : RenderWidget(a.key), axis(axis), args(std::move(a)) {}
    std::span<const WidgetPtr> children() const override { return args.children; }
    bool sameRender(const RenderWidget& old) const override;
    Axis axis;
    FlexArgs args;
};

class Column : public Flex {
public:
    explicit Column(FlexArgs a) : Flex(Axis::vertical, std::move(a)) {}
};

class Row : public Flex {
public:
    explicit Row(FlexArgs a) : Flex(Axis::horizontal, std::move(a)) {}
};

struct WrapArgs {
    double spacing = 0;
    double runSpacing = 0;
    MainAxisAlignment alignment = MainAxisAlignment::start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start;
    std::vector<WidgetPtr> children;
    Key key;
};

// Children in rows that wrap onto the next line when full.
class Wrap : public RenderWidget {
public:
    explicit Wrap(WrapArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    std::span<const WidgetPtr> children() const override { return args.children; }
    bool sameRender(const RenderWidget& old) const override;
    WrapArgs args;
};

struct StackArgs {
    Alignment alignment = Alignment::topStart();
    StackFit fit = StackFit::loose;
    std::vector<WidgetPtr> children;
    Key key;
};

// Children on top of each other; Positioned children are placed by their edges.
class Stack : public RenderWidget {
public:
    explicit Stack(StackArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    std::span<const WidgetPtr> children() const override { return args.children; }
    bool sameRender(const RenderWidget& old) const override;
    StackArgs args;
};

struct PositionedArgs {
    std::optional<double> left, top, right, bottom, start, end, width, height;
    WidgetPtr child;
    Key key;
};

class Positioned : public SingleChildRenderWidget {
public:
    explicit Positioned(PositionedArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    static Positioned fill(WidgetPtr child) {
        return Positioned({.left = 0, .top = 0, .right = 0, .bottom = 0, .child = std::move(child)});
    }
    bool sameRender(const RenderWidget& old) const override;
    // left/right with start/end folded in for a direction.
    PositionedArgs resolve(TextDirection d) const;
    PositionedArgs args;
};

struct PaddingArgs {
    Insets padding;
    WidgetPtr child;
    Key key;
};

class Padding : public SingleChildRenderWidget {
public:
    explicit Padding(PaddingArgs a) : SingleChildRenderWidget(a.key, a.child), padding(a.padding) {}
    bool sameRender(const RenderWidget& old) const override;
    // The padding with start/end made left/right for the element's direction.
    Insets resolvedPadding(const Element& e) const;
    Insets padding;
};

struct SizedBoxArgs {
    std::optional<double> width, height;
    WidgetPtr child;
    Key key;
};

// A box of a fixed width and/or height (an empty one is a gap).
class SizedBox : public SingleChildRenderWidget {
public:
    explicit SizedBox(SizedBoxArgs a) : SingleChildRenderWidget(a.key, a.child), width(a.width), height(a.height) {}
    static SizedBox shrink() { return SizedBox({.width = 0, .height = 0}); }
    bool sameRender(const RenderWidget& old) const override;
    std::optional<double> width, height;
};

inline SizedBox gap(double size) { return SizedBox({.width = size, .height = size}); }

struct ConstrainedBoxArgs {
    double minWidth = 0, maxWidth = 1e9, minHeight = 0, maxHeight = 1e9;
    WidgetPtr child;
    Key key;
};

class ConstrainedBox : public SingleChildRenderWidget {
public:
    explicit ConstrainedBox(ConstrainedBoxArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    ConstrainedBoxArgs args;
};

enum class FlexFit { tight, loose };

struct FlexibleArgs {
    int flex = 1;
    FlexFit fit = FlexFit::loose;
    WidgetPtr child;
    Key key;
};

// A child of a Row or Column that takes a share of the free space.
class Flexible : public SingleChildRenderWidget {
public:
    explicit Flexible(FlexibleArgs a) : SingleChildRenderWidget(a.key, a.child), flex(a.flex), fit(a.fit) {}
    bool sameRender(const RenderWidget& old) const override;
    int flex;
    FlexFit fit;
};

struct ExpandedArgs {
    int flex = 1;
    WidgetPtr child;
    Key key;
};

// A Flexible that fills its share.
class Expanded : public Flexible {
public:
    explicit Expanded(ExpandedArgs a) : Flexible({.flex = a.flex, .fit = FlexFit::tight, .child = a.child, .key = a.key}) {}
    explicit Expanded(WidgetPtr child) : Expanded(ExpandedArgs{.child = std::move(child)}) {}
};

// Free space in a Row or Column.
// An empty box with no size of its own, so the flex gives it the free room.
inline Expanded Spacer(int flex = 1) { return Expanded({.flex = flex, .child = SizedBox({})}); }

struct AlignArgs {
    Alignment alignment = Alignment::center();
    WidgetPtr child;
    Key key;
};

class Align : public SingleChildRenderWidget {
public:
    explicit Align(AlignArgs a) : SingleChildRenderWidget(a.key, a.child), alignment(a.alignment) {}
    bool sameRender(const RenderWidget& old) const override;
    Alignment alignment;
};

class Center : public Align {
public:
    explicit Center(WidgetPtr child, Key key = {}) : Align({.alignment = Alignment::center(), .child = std::move(child), .key = std::move(key)}) {}
};

struct BorderSide {
    Color color;
    double width = 1;
    bool operator==(const BorderSide&) const = default;
};

struct BorderRadius {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static BorderRadius circular(double r) { return {r, r, r, r}; }
    static BorderRadius top(double r) { return {r, r, 0, 0}; }
    bool operator==(const BorderRadius&) const = default;
};

enum class BoxShape { rectangle, circle };

struct BoxDecoration {
    std::optional<Color> color;
    std::optional<BorderSide> border;
    BorderRadius borderRadius;
    BoxShape shape = BoxShape::rectangle;
    bool operator==(const BoxDecoration&) const = default;
};

struct DecoratedBoxArgs {
    BoxDecoration decoration;
    WidgetPtr child;
    Key key;
};

// Paints a fill, a border and rounded corners behind its child.
class DecoratedBox : public SingleChildRenderWidget {
public:
    explicit DecoratedBox(DecoratedBoxArgs a) : SingleChildRenderWidget(a.key, a.child), decoration(a.decoration) {}
    bool sameRender(const RenderWidget& old) const override;
    BoxDecoration decoration;
};

inline DecoratedBox ColoredBox(Color color, WidgetPtr child = nullptr) {
    return DecoratedBox({.decoration = {.color = color}, .child = std::move(child)});
}

struct ContainerArgs {
    Insets margin;
    Insets padding;
    std::optional<Color> color;
    std::optional<BoxDecoration> decoration;
    std::optional<double> width, height;
    std::optional<Alignment> alignment;
    WidgetPtr child;
    Key key;
};

// Margin, decoration, size, alignment and padding in one (built of the above).
class Container : public StatelessWidget {
public:
    explicit Container(ContainerArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    ContainerArgs args;
};

struct OpacityArgs {
    double opacity = 1;
    WidgetPtr child;
    Key key;
};

class Opacity : public SingleChildRenderWidget {
public:
    explicit Opacity(OpacityArgs a) : SingleChildRenderWidget(a.key, a.child), opacity(a.opacity) {}
    bool sameRender(const RenderWidget& old) const override;
    double opacity;
};

struct OffstageArgs {
    bool offstage = true;
    WidgetPtr child;
    Key key;
};

// Keeps its child alive but not shown (finders skip it too).
class Offstage : public SingleChildRenderWidget {
public:
    explicit Offstage(OffstageArgs a) : SingleChildRenderWidget(a.key, a.child), offstage(a.offstage) {}
    bool sameRender(const RenderWidget& old) const override;
    bool offstage;
};

struct IndexedStackArgs {
    int index = 0;
    std::vector<WidgetPtr> children;
    Key key;
};

// Keeps every child alive and shows only the one at `index`.
class IndexedStack : public RenderWidget {
public:
    explicit IndexedStack(IndexedStackArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    std::span<const WidgetPtr> children() const override { return args.children; }
    bool sameRender(const RenderWidget& old) const override;
    IndexedStackArgs args;
};

// ------------------------------------------------------- gestures, semantics

struct GestureDetectorArgs {
    VoidCallback onTap;
    VoidCallback onLongPress;
    WidgetPtr child;
    Key key;
};

// Calls onTap or onLongPress when its area is tapped or held.
class GestureDetector : public SingleChildRenderWidget {
public:
    explicit GestureDetector(GestureDetectorArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    TapTarget tapTarget() const override {
        if (!args.onTap && !args.onLongPress) return {};
        return {true, args.onTap, args.onLongPress};
    }
    GestureDetectorArgs args;
};

using InkWell = GestureDetector;

struct SemanticsArgs {
    QString label;
    std::optional<bool> button;
    std::optional<bool> selected;
    std::optional<bool> enabled;
    bool excludeSemantics = false;  // the children are hidden from accessibility
    WidgetPtr child;
    Key key;
};

// Names a part of the screen for accessibility (and for finders by label).
class Semantics : public SingleChildRenderWidget {
public:
    explicit Semantics(SemanticsArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override;
    SemanticsArgs args;
};

inline Semantics ExcludeSemantics(WidgetPtr child) {
    return Semantics({.excludeSemantics = true, .child = std::move(child)});
}

struct ModalBarrierArgs {
    Color color = 0x8A000000;
    bool dismissible = true;
    VoidCallback onDismiss;
    QString semanticsLabel;
    Key key;
};

// Covers what lies below a modal route; a tap on it dismisses when allowed.
class ModalBarrier : public RenderWidget {
public:
    explicit ModalBarrier(ModalBarrierArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    TapTarget tapTarget() const override {
        return {true, args.dismissible ? args.onDismiss : VoidCallback(), {}};
    }
    ModalBarrierArgs args;
};

}  // namespace tk
