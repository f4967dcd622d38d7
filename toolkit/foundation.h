#pragma once
// Value types shared by every widget: keys, colours, insets, alignment, text
// direction, text styles and icon glyphs.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <typeinfo>

#include <memory>

namespace tk {

class StateKeyBase;

// A widget's identity among its siblings. Empty means "no key". A StateKey
// given as the key of a stateful widget also hands out that widget's state.
class Key {
public:
    Key() = default;
    Key(const QString& v) : v_(v) {}
    Key(const char* v) : v_(QString::fromUtf8(v)) {}
    Key(const StateKeyBase& k);
    // A key that only names its control (finders, screen keys): the element
    // still follows the control's place among its siblings, so a repeated
    // card that shows another item at the same place is updated, not made
    // again.
    static Key name(const QString& v) {
        Key k(v);
        k.nameOnly_ = true;
        return k;
    }
    bool isNull() const { return v_.isEmpty(); }
    const QString& value() const { return v_; }
    // What ties an element to its widget: the value, or nothing for a key
    // that only names.
    bool identifies() const { return !v_.isEmpty() && !nameOnly_; }
    bool sameIdentity(const Key& o) const { return identifies() == o.identifies() && (!identifies() || v_ == o.v_); }
    bool operator==(const Key& o) const { return v_ == o.v_; }
    bool operator!=(const Key& o) const { return v_ != o.v_; }
    // The state key's slot (opaque; set only for keys made from a StateKey).
    const std::shared_ptr<void>& stateSlot() const { return slot_; }

private:
    QString v_;
    std::shared_ptr<void> slot_;
    bool nameOnly_ = false;
};

// A 32-bit ARGB colour, alpha in the top byte.
struct Color {
    std::uint32_t argb = 0;
    constexpr Color() = default;
    constexpr Color(std::uint32_t v) : argb(v) {}
    constexpr int alpha() const { return int(argb >> 24); }
    constexpr int red() const { return int((argb >> 16) & 0xFF); }
    constexpr int green() const { return int((argb >> 8) & 0xFF); }
    constexpr int blue() const { return int(argb & 0xFF); }
    constexpr double opacity() const { return alpha() / 255.0; }
    constexpr Color withAlpha(int a) const { return Color((std::uint32_t(a & 0xFF) << 24) | (argb & 0xFFFFFF)); }
    Color withOpacity(double o) const;
    constexpr bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color transparent{0x00000000};
inline constexpr Color black{0xFF000000};
inline constexpr Color white{0xFFFFFFFF};
}  // namespace colors

enum class TextDirection { ltr, rtl };
enum class Brightness { light, dark };

// Insets on the four sides. `start` and `end` are added to left or right by
// the text direction when the insets are resolved.
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0, start = 0, end = 0;
    // Concrete left/right for a direction (start/end folded in).
    Insets resolve(TextDirection d) const;
    double horizontal() const { return left + right + start + end; }
    double vertical() const { return top + bottom; }
    bool isDirectional() const { return start != 0 || end != 0; }
    bool operator==(const Insets&) const = default;
};

// Left/top/right/bottom insets: tk::EdgeInsets{.left = 16, .top = 4}.
struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    operator Insets() const { return Insets{left, top, right, bottom, 0, 0}; }
};

// Start/top/end/bottom insets that follow the text direction.
struct EdgeInsetsDirectional {
    double start = 0, top = 0, end = 0, bottom = 0;
    operator Insets() const { return Insets{0, top, 0, bottom, start, end}; }
};

// A point inside a box, -1..1 on each axis; when `directional`, x runs from
// the start edge (-1) to the end edge (1).
struct Alignment {
    double x = 0, y = 0;
    bool directional = false;
    Alignment resolve(TextDirection d) const {
        if (!directional) return *this;
        return Alignment{d == TextDirection::rtl ? -x : x, y, false};
    }
    bool operator==(const Alignment&) const = default;

    static constexpr Alignment topLeft() { return {-1, -1}; }
    static constexpr Alignment topCenter() { return {0, -1}; }
    static constexpr Alignment topRight() { return {1, -1}; }
    static constexpr Alignment centerLeft() { return {-1, 0}; }
    static constexpr Alignment center() { return {0, 0}; }
    static constexpr Alignment centerRight() { return {1, 0}; }
    static constexpr Alignment bottomLeft() { return {-1, 1}; }
    static constexpr Alignment bottomCenter() { return {0, 1}; }
    static constexpr Alignment bottomRight() { return {1, 1}; }
    static constexpr Alignment topStart() { return {-1, -1, true}; }
    static constexpr Alignment topEnd() { return {1, -1, true}; }
    static constexpr Alignment centerStart() { return {-1, 0, true}; }
    static constexpr Alignment centerEnd() { return {1, 0, true}; }
    static constexpr Alignment bottomStart() { return {-1, 1, true}; }
    static constexpr Alignment bottomEnd() { return {1, 1, true}; }
};

enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class CrossAxisAlignment { start, end, center, stretch };
enum class MainAxisSize { min, max };
enum class Axis { horizontal, vertical };
enum class TextAlign { start, end, left, right, center, justify };
enum class TextOverflow { clip, ellipsis, fade, visible };
enum class BoxFit { contain, cover, fill, fitWidth, fitHeight, none, scaleDown };
enum class StackFit { loose, expand };

// Concrete left/right/centre alignment of a text alignment in a direction.
TextAlign resolveTextAlign(TextAlign a, TextDirection d);

// A text style; every field is optional so styles can be merged.
struct TextStyle {
    std::optional<double> fontSize;
    std::optional<int> fontWeight;  // 100..900
    std::optional<Color> color;
    std::optional<double> height;  // line height as a multiple of the size
    std::optional<double> letterSpacing;
    std::optional<QString> fontFamily;
    std::optional<bool> italic;
    std::optional<bool> tabularFigures;
    std::optional<bool> underline;
    std::optional<bool> strikeOut;  // a line through the text

    // Fields set in `o` win.
    TextStyle merge(const TextStyle& o) const;
    bool operator==(const TextStyle&) const = default;
};

// A glyph of an icon font, found by its code point.
struct IconData {
    char32_t codePoint = 0;
    QString fontFamily = QStringLiteral("MaterialIcons");
    bool matchTextDirection = false;  // mirrored in right-to-left text
    bool operator==(const IconData&) const = default;
};

// The few glyphs the toolkit draws itself (Material icon font code points).
namespace icons {
inline const IconData arrowBack{0xE5C4, QStringLiteral("MaterialIcons"), true};
inline const IconData close{0xE5CD};
inline const IconData check{0xE5CA};
inline const IconData error{0xE000};
inline const IconData brokenImage{0xE3AD};
inline const IconData chevronRight{0xE5CC, QStringLiteral("MaterialIcons"), true};
}  // namespace icons

// Readable name of a C++ type without namespaces ("SettingsTab").
QString typeName(const std::type_info& t);

}  // namespace tk
