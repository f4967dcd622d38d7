/*
 * Looks up what widgets inherit from the scopes above them and holds the value logic behind it:
 * merging text styles, turning start and end into left and right, and making and comparing themes.
 * Lookups through dependOn subscribe the context to the scope, while read does not. Where no scope
 * is above, a lookup falls back to a default, so a widget can be built without any. A theme is
 * made in order: the colour scheme, the text styles coloured from it, then the font family laid
 * over them.
 */
#include "toolkit/scopes.h"

#include "toolkit/theme.h"

#include <cmath>

namespace tk {

Color Color::withOpacity(double o) const {
    // Out of range values are clamped first; 0.5 gives 127.5, which rounds to 128.
    const int a = int(std::lround(std::clamp(o, 0.0, 1.0) * 255));
    return withAlpha(a);
}

// Start and end are added to left and right, not put in their place: left 4 with start 16 gives
// left 20 when reading left to right, but left 4 and right 16 when reading right to left.
Insets Insets::resolve(TextDirection d) const {
    Insets r = *this;
    if (d == TextDirection::rtl) {
        r.left += end;
        r.right += start;
    } else {
        r.left += start;
        r.right += end;
    }
    // Cleared so that resolving the result again adds nothing twice.
    r.start = r.end = 0;
    return r;
}

TextAlign resolveTextAlign(TextAlign a, TextDirection d) {
    switch (a) {
    case TextAlign::start:
        return d == TextDirection::rtl ? TextAlign::right : TextAlign::left;
    case TextAlign::end:
        return d == TextDirection::rtl ? TextAlign::left : TextAlign::right;
    // The other alignments do not depend on the direction.
    default:
        return a;
    }
}

// Fields set in o win and the rest stay, so merging a lone colour into a title style keeps its
// size and weight. A merge cannot unset a field, and a field added to TextStyle needs its own line
// here or it is lost.
TextStyle TextStyle::merge(const TextStyle& o) const {
    TextStyle r = *this;
    if (o.fontSize) r.fontSize = o.fontSize;
    if (o.fontWeight) r.fontWeight = o.fontWeight;
    if (o.color) r.color = o.color;
    if (o.height) r.height = o.height;
    if (o.letterSpacing) r.letterSpacing = o.letterSpacing;
    if (o.fontFamily) r.fontFamily = o.fontFamily;
    if (o.italic) r.italic = o.italic;
    if (o.tabularFigures) r.tabularFigures = o.tabularFigures;
    if (o.underline) r.underline = o.underline;
    if (o.strikeOut) r.strikeOut = o.strikeOut;
    return r;
}

TextDirection Directionality::of(BuildContext& context) { return maybeOf(context); }

TextDirection Directionality::maybeOf(BuildContext& context, TextDirection fallback) {
    const auto* d = context.dependOn<Directionality>();
    return d ? d->textDirection : fallback;
}

const MediaQueryData& MediaQuery::of(BuildContext& context) {
    // Static because a reference is returned, which must outlive the call.
    static const MediaQueryData fallback;
    const auto* m = context.dependOn<MediaQuery>();
    return m ? m->data : fallback;
}

double TextScale::of(BuildContext& context) {
    if (const auto* t = context.dependOn<TextScale>()) return t->factor;
    // Read without subscribing, so a resized window does not rebuild text; a scale that changes
    // only in MediaQuery does not rebuild it either.
    if (const auto* m = context.read<MediaQuery>()) return m->data.textScaleFactor;
    return 1.0;
}

WidgetPtr DefaultTextStyle::merge(BuildContext& context, Args a) {
    if (const auto* p = context.dependOn<DefaultTextStyle>()) {
        // The caller's style goes over the inherited one. Alignment and line limit are inherited
        // only when the caller left them out; overflow is a plain value that cannot be left out,
        // so the caller's stands.
        a.style = p->style.merge(a.style);
        if (!a.textAlign) a.textAlign = p->textAlign;
        if (!a.maxLines) a.maxLines = p->maxLines;
    }
    return DefaultTextStyle(std::move(a));
}

IconThemeData IconTheme::of(BuildContext& context) {
    IconThemeData d;
    if (const auto* t = context.dependOn<IconTheme>()) d = t->data;
    // Each field is filled on its own, so a scope that sets only a colour still gets size 24.
    if (!d.size) d.size = 24;
    // The theme is looked up only when the colour is missing, so a context with an icon colour of
    // its own is not subscribed to the theme here.
    if (!d.color) d.color = Theme::of(context).colorScheme.onSurfaceVariant;
    return d;
}

// ------------------------------------------------------------------ theme

ColorScheme ColorScheme::light() {
    ColorScheme s;
    s.brightness = Brightness::light;
    s.primary = 0xFF6750A4;
    s.onPrimary = 0xFFFFFFFF;
    s.primaryContainer = 0xFFEADDFF;
    s.onPrimaryContainer = 0xFF21005D;
    s.secondary = 0xFF625B71;
    s.onSecondary = 0xFFFFFFFF;
    s.secondaryContainer = 0xFFE8DEF8;
    s.onSecondaryContainer = 0xFF1D192B;
    s.tertiary = 0xFF7D5260;
    s.onTertiary = 0xFFFFFFFF;
    s.error = 0xFFB3261E;
    s.onError = 0xFFFFFFFF;
    s.surface = 0xFFFEF7FF;
    s.onSurface = 0xFF1D1B20;
    s.onSurfaceVariant = 0xFF49454F;
    s.surfaceContainerLowest = 0xFFFFFFFF;
    s.surfaceContainerLow = 0xFFF7F2FA;
    s.surfaceContainer = 0xFFF3EDF7;
    s.surfaceContainerHigh = 0xFFECE6F0;
    s.surfaceContainerHighest = 0xFFE6E0E9;
    s.outline = 0xFF79747E;
    s.outlineVariant = 0xFFCAC4D0;
    s.inverseSurface = 0xFF322F35;
    s.onInverseSurface = 0xFFF5EFF7;
    // Copied by value, so it must follow the line that sets primary.
    s.surfaceTint = s.primary;
    return s;
}

ColorScheme ColorScheme::dark() {
    ColorScheme s;
    s.brightness = Brightness::dark;
    s.primary = 0xFFD0BCFF;
    s.onPrimary = 0xFF381E72;
    s.primaryContainer = 0xFF4F378B;
    s.onPrimaryContainer = 0xFFEADDFF;
    s.secondary = 0xFFCCC2DC;
    s.onSecondary = 0xFF332D41;
    s.secondaryContainer = 0xFF4A4458;
    s.onSecondaryContainer = 0xFFE8DEF8;
    s.tertiary = 0xFFEFB8C8;
    s.onTertiary = 0xFF492532;
    s.error = 0xFFF2B8B5;
    s.onError = 0xFF601410;
    s.surface = 0xFF141218;
    s.onSurface = 0xFFE6E0E9;
    s.onSurfaceVariant = 0xFFCAC4D0;
    s.surfaceContainerLowest = 0xFF0F0D13;
    s.surfaceContainerLow = 0xFF1D1B20;
    s.surfaceContainer = 0xFF211F26;
    s.surfaceContainerHigh = 0xFF2B2930;
    s.surfaceContainerHighest = 0xFF36343B;
    s.outline = 0xFF938F99;
    s.outlineVariant = 0xFF49454F;
    // Snack bars take this pair by default, which makes them light boxes with dark text on a dark
    // page.
    s.inverseSurface = 0xFFE6E0E9;
    s.onInverseSurface = 0xFF322F35;
    s.surfaceTint = s.primary;
    return s;
}

TextTheme TextTheme::standard(const ColorScheme& scheme) {
    // The height is a factor of the font size: 14 at 1.43 gives lines about 20 high. The colour is
    // copied from the scheme, so a text theme does not follow a later change of scheme.
    auto st = [&](double size, int weight, double height) {
        return TextStyle{.fontSize = size, .fontWeight = weight, .color = scheme.onSurface, .height = height};
    };
    TextTheme t;
    t.displayLarge = st(57, 400, 1.12);
    t.displayMedium = st(45, 400, 1.16);
    t.displaySmall = st(36, 400, 1.22);
    t.headlineLarge = st(32, 400, 1.25);
    t.headlineMedium = st(28, 400, 1.29);
    t.headlineSmall = st(24, 400, 1.33);
    t.titleLarge = st(22, 400, 1.27);
    t.titleMedium = st(16, 500, 1.5);
    t.titleSmall = st(14, 500, 1.43);
    t.bodyLarge = st(16, 400, 1.5);
    t.bodyMedium = st(14, 400, 1.43);
    t.bodySmall = st(12, 400, 1.33);
    // Must come after st, which gives every style the onSurface colour.
    t.bodySmall.color = scheme.onSurfaceVariant;
    t.labelLarge = st(14, 500, 1.43);
    t.labelMedium = st(12, 500, 1.33);
    t.labelSmall = st(11, 500, 1.45);
    return t;
}

TextTheme TextTheme::apply(const TextStyle& s) const {
    TextTheme t = *this;
    // A style added to TextTheme must be listed here too, or it misses the change. Whatever s sets
    // reaches every style listed; a colour in it would also replace the separate one of bodySmall.
    for (TextStyle* p : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
                         &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
                         &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        *p = p->merge(s);
    return t;
}

// The text theme reads colorScheme, so that member must be declared before textTheme in the class.
ThemeData::ThemeData() : colorScheme(ColorScheme::light()), textTheme(TextTheme::standard(colorScheme)) {}

ThemeData ThemeData::fromScheme(const ColorScheme& scheme, const QString& fontFamily) {
    ThemeData t;
    t.colorScheme = scheme;
    // The default constructor made text for the light scheme; without this line a dark theme would
    // keep dark text on its dark surface.
    t.textTheme = TextTheme::standard(scheme);
    t.fontFamily = fontFamily;
    if (!fontFamily.isEmpty()) t.textTheme = t.textTheme.apply(TextStyle{.fontFamily = fontFamily});
    return t;
}

bool ThemeData::operator==(const ThemeData& o) const {
    if (!(colorScheme == o.colorScheme) || !(textTheme == o.textTheme) || fontFamily != o.fontFamily ||
        !(scaffoldBackground == o.scaffoldBackground) || extensions_.size() != o.extensions_.size())
        return false;
    // The sizes were found equal above, so b cannot run out before a does.
    for (auto a = extensions_.begin(), b = o.extensions_.begin(); a != extensions_.end(); ++a, ++b) {
        if (a->first != b->first) return false;
        // One shared value is equal without a call; two separate ones are left to the stored
        // equals, which is reached only when their keys match.
        if (a->second.value != b->second.value && !a->second.equals(a->second.value.get(), b->second.value.get()))
            return false;
    }
    return true;
}

const ThemeData& Theme::of(BuildContext& context) {
    // The default theme is the light one, built once on first use.
    static const ThemeData fallback;
    const auto* t = context.dependOn<Theme>();
    return t ? t->data() : fallback;
}

}  // namespace tk
