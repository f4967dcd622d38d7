#pragma once
// Inherited scopes every screen reads: text direction, screen metrics, the
// default text style and the icon look.
#include "toolkit/framework.h"

namespace tk {

// An inherited scope that carries one comparable value: its dependents are
// rebuilt when the value changes.
template <typename Data>
class InheritedData : public InheritedWidget {
public:
    struct Args {
        Data data;
        WidgetPtr child;
        Key key;
    };
    explicit InheritedData(Args a) : InheritedWidget(a.key, std::move(a.child)), data(std::move(a.data)) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return !(static_cast<const InheritedData&>(old).data == data);
    }
    Data data;
};

// The reading direction below it. A right-to-left screen can hold forced
// left-to-right islands (codes, numbers) by nesting another Directionality.
class Directionality : public InheritedWidget {
public:
    struct Args {
        TextDirection textDirection = TextDirection::ltr;
        WidgetPtr child;
        Key key;
    };
    explicit Directionality(Args a) : InheritedWidget(a.key, std::move(a.child)), textDirection(a.textDirection) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const Directionality&>(old).textDirection != textDirection;
    }
    bool affectsRendering() const override { return true; }
    // Left to right when no scope is above.
    static TextDirection of(BuildContext& context);
    static TextDirection maybeOf(BuildContext& context, TextDirection fallback = TextDirection::ltr);

    TextDirection textDirection;
};

// Screen size, pixel ratio, text scale and the reduced-motion wish.
class MediaQuery : public InheritedData<MediaQueryData> {
public:
    using InheritedData::InheritedData;
    // The default metrics when no scope is above.
    static const MediaQueryData& of(BuildContext& context);
};

// The text scale alone, so that text does not rebuild on every change of the
// window size (the app frame puts it below MediaQuery).
class TextScale : public InheritedWidget {
public:
    TextScale(double factor, WidgetPtr child) : InheritedWidget({}, std::move(child)), factor(factor) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const TextScale&>(old).factor != factor;
    }
    // The nearest scale; else the one of the nearest MediaQuery (not listened to); else 1.
    static double of(BuildContext& context);
    double factor;
};

// The text style, alignment and line limits that Text starts from.
class DefaultTextStyle : public InheritedWidget {
public:
    struct Args {
        TextStyle style;
        std::optional<TextAlign> textAlign;
        std::optional<int> maxLines;
        TextOverflow overflow = TextOverflow::clip;
        WidgetPtr child;
        Key key;
    };
    explicit DefaultTextStyle(Args a)
        : InheritedWidget(a.key, std::move(a.child)),
          style(a.style), textAlign(a.textAlign), maxLines(a.maxLines), overflow(a.overflow) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        const auto& o = static_cast<const DefaultTextStyle&>(old);
        return !(o.style == style) || o.textAlign != textAlign || o.maxLines != maxLines || o.overflow != overflow;
    }
    // The nearest style merged into the nearest scope's one: style fields set here win.
    static WidgetPtr merge(BuildContext& context, Args a);

    TextStyle style;
    std::optional<TextAlign> textAlign;
    std::optional<int> maxLines;
    TextOverflow overflow;
};

struct IconThemeData {
    std::optional<Color> color;
    std::optional<double> size;
    bool operator==(const IconThemeData&) const = default;
};

class IconTheme : public InheritedData<IconThemeData> {
public:
    using InheritedData::InheritedData;
    static IconThemeData of(BuildContext& context);
};

}  // namespace tk
