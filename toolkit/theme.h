#pragma once
// The theme: brightness, colour scheme, text styles and typed extensions.
#include "toolkit/framework.h"

#include <map>
#include <typeindex>

namespace tk {

// The colour roles of the scheme.
struct ColorScheme {
    Brightness brightness = Brightness::light;
    Color primary, onPrimary, primaryContainer, onPrimaryContainer;
    Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    Color tertiary, onTertiary;
    Color error, onError;
    Color surface, onSurface, onSurfaceVariant;
    Color surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    Color outline, outlineVariant;
    Color inverseSurface, onInverseSurface;
    Color surfaceTint;
    Color shadow{0xFF000000}, scrim{0xFF000000};

    static ColorScheme light();
    static ColorScheme dark();
    bool operator==(const ColorScheme&) const = default;
};

// The named text styles, from display (largest) to label (smallest).
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    // The standard sizes and weights, coloured for a scheme.
    static TextTheme standard(const ColorScheme& scheme);
    // Every style merged with `s` (fields of `s` win).
    TextTheme apply(const TextStyle& s) const;
    bool operator==(const TextTheme&) const = default;
};

// One theme. Extensions are any copyable, comparable types, looked up by type:
// theme.extension<MerLook>().
class ThemeData {
public:
    ThemeData();
    static ThemeData fromScheme(const ColorScheme& scheme, const QString& fontFamily = {});
    static ThemeData light() { return fromScheme(ColorScheme::light()); }
    static ThemeData dark() { return fromScheme(ColorScheme::dark()); }

    Brightness brightness() const { return colorScheme.brightness; }
    bool isDark() const { return brightness() == Brightness::dark; }

    ColorScheme colorScheme;
    TextTheme textTheme;
    QString fontFamily;
    Color scaffoldBackground;  // transparent means the scheme's surface

    template <typename T>
    const T* extension() const {
        auto it = extensions_.find(std::type_index(typeid(T)));
        return it == extensions_.end() ? nullptr : static_cast<const T*>(it->second.value.get());
    }
    template <typename T>
    ThemeData& withExtension(T value) {
        Ext e;
        e.value = std::make_shared<const T>(std::move(value));
        e.equals = [](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        };
        if constexpr (requires(const T& x) { { x.lerp(x, 0.5) } -> std::convertible_to<T>; })
            e.lerp = [](const void* a, const void* b, double t) -> std::shared_ptr<const void> {
                return std::make_shared<const T>(static_cast<const T*>(a)->lerp(*static_cast<const T*>(b), t));
            };
        extensions_[std::type_index(typeid(T))] = std::move(e);
        return *this;
    }
    bool operator==(const ThemeData& o) const;
    // The blend of two themes at t (0: a, 1: b): colours, text colours and
    // sizes, and the extensions that have lerp(other, t); others switch half way.
    static ThemeData lerp(const ThemeData& a, const ThemeData& b, double t);

private:
    struct Ext {
        std::shared_ptr<const void> value;
        bool (*equals)(const void*, const void*) = nullptr;
        std::shared_ptr<const void> (*lerp)(const void*, const void*, double) = nullptr;
    };
    std::map<std::type_index, Ext> extensions_;
};

class Theme : public InheritedWidget {
public:
    struct Args {
        ThemeData data;
        WidgetPtr child;
        Key key;
    };
    explicit Theme(Args a)
        : InheritedWidget(a.key, std::move(a.child)), data_(std::make_shared<const ThemeData>(std::move(a.data))) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        const auto& o = static_cast<const Theme&>(old);
        return o.data_ != data_ && !(*o.data_ == *data_);
    }
    const ThemeData& data() const { return *data_; }
    // The nearest theme (the standard light one when none is above).
    static const ThemeData& of(BuildContext& context);

private:
    std::shared_ptr<const ThemeData> data_;
};

}  // namespace tk
