/*
 * Works out what the basic widgets draw. Text and Icon combine their own arguments with the scopes
 * above them, Positioned and Padding turn start and end into left and right, and Container is
 * built out of simpler widgets. The sameRender() methods compare a widget with an older one
 * through sameMembers(), each naming the members that count.
 */
#include "toolkit/widgets.h"
#include "toolkit/render_equal.h"

#include "toolkit/platform/services.h"
#include "toolkit/theme.h"

namespace tk {

// Registers scopes that resolve() reads, so a change in them reaches this text; the clipboard's
// scope is added for selectable text alone.
void Text::addDependencies(Element& e) const {
    e.dependOn<DefaultTextStyle>();
    e.dependOn<TextScale>();
    e.dependOn<Theme>();
    if (args.selectable) e.dependOn<PlatformScope>();  // its clipboard
}

Text::Resolved Text::resolve(Element& e) const {
    Resolved r;
    // Gives the fields a value first, so an unset one in a later layer has something to fall back
    // on. Later layers win: the theme's colour and font, then DefaultTextStyle, then args.style.
    TextStyle base{.fontSize = 14, .fontWeight = 400, .color = colors::black, .height = 1.4, .letterSpacing = 0,
                   .fontFamily = QString(), .italic = false, .tabularFigures = false, .underline = false, .strikeOut = false};
    const ThemeData& theme = Theme::of(e);
    base.color = theme.colorScheme.onSurface;
    if (!theme.fontFamily.isEmpty()) base.fontFamily = theme.fontFamily;
    std::optional<TextAlign> align;
    std::optional<int> maxLines;
    TextOverflow overflow = TextOverflow::clip;
    if (const auto* d = e.dependOn<DefaultTextStyle>()) {
        base = base.merge(d->style);
        align = d->textAlign;
        maxLines = d->maxLines;
        overflow = d->overflow;
    }
    r.style = base.merge(args.style);
    r.direction = args.textDirection.value_or(Directionality::maybeOf(e));
    // Needs r.direction, set just above, because start means right in right-to-left text. The
    // widget's own value wins, then DefaultTextStyle's, then start.
    r.align = resolveTextAlign(args.textAlign.value_or(align.value_or(TextAlign::start)), r.direction);
    r.maxLines = args.maxLines ? args.maxLines : maxLines;
    r.overflow = args.overflow.value_or(overflow);
    r.softWrap = args.softWrap;
    r.textScale = TextScale::of(e);
    return r;
}

void Icon::addDependencies(Element& e) const {
    e.dependOn<IconTheme>();
    e.dependOn<Theme>();
}

double Icon::resolvedSize(Element& e) const {
    // The icon's own size wins, then the IconTheme's, then 24.
    return args.size.value_or(IconTheme::of(e).size.value_or(24));
}

Color Icon::resolvedColor(Element& e) const {
    if (args.color) return *args.color;
    return *IconTheme::of(e).color;
}

PositionedArgs Positioned::resolve(TextDirection d) const {
    PositionedArgs r = args;
    // start overrides a left or right given for the same edge. With start = 8 in right-to-left
    // text, right becomes 8; start and end are then cleared, so the result holds physical edges
    // only.
    if (args.start) (d == TextDirection::rtl ? r.right : r.left) = args.start;
    if (args.end) (d == TextDirection::rtl ? r.left : r.right) = args.end;
    r.start.reset();
    r.end.reset();
    return r;
}

Insets Padding::resolvedPadding(const Element& e) const {
    // Left-to-right is used when there is no Directionality above.
    TextDirection d = TextDirection::ltr;
    if (const auto* dir = e.read<Directionality>()) d = dir->textDirection;
    return padding.resolve(d);
}

WidgetPtr Container::build(BuildContext&) const {
    WidgetPtr current = args.child;
    // Wraps from the inside out, so the order fixes the meaning. Size goes outside padding and
    // inside margin: a width of 100 with 8 of padding on both sides leaves 84 for the child, and
    // margin adds to the 100. Alignment without a child does nothing.
    if (args.alignment && current) current = Align({.alignment = *args.alignment, .child = current});
    if (args.padding != Insets{}) current = Padding({.padding = args.padding, .child = current});
    // Tests whether a colour was given, not its value, so a transparent one still adds a box. A
    // given colour replaces the decoration's own.
    if (args.decoration || args.color) {
        BoxDecoration d = args.decoration.value_or(BoxDecoration{});
        if (args.color) d.color = args.color;
        current = DecoratedBox({.decoration = d, .child = current});
    }
    if (args.width || args.height) current = SizedBox({.width = args.width, .height = args.height, .child = current});
    if (!current) current = SizedBox({});
    if (args.margin != Insets{}) current = Padding({.padding = args.margin, .child = current});
    return current;
}

void Semantics::describe(SemanticsData& s) const {
    // Writes the fields that were set and leaves the others as s had them; hidden is turned on
    // here but never off.
    if (!args.label.isEmpty()) s.label = args.label;
    if (args.button) s.button = *args.button;
    if (args.selected) s.selected = args.selected;
    if (args.enabled) s.enabled = args.enabled;
    if (args.excludeSemantics) s.hidden = true;
}

}  // namespace tk

namespace tk {

// A new member outside args that affects drawing has to be added to its class's list. Column and
// Row share Flex's comparison, which includes the axis, as Center shares Align's and Expanded
// shares Flexible's.
bool Text::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Text::data, &Text::args); }
bool Icon::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Icon::icon, &Icon::args); }
bool Flex::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Flex::axis, &Flex::args); }
bool Wrap::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Wrap::args); }
bool Stack::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Stack::args); }
bool Positioned::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Positioned::args); }
bool Padding::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Padding::padding); }
bool SizedBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &SizedBox::width, &SizedBox::height); }
bool ConstrainedBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ConstrainedBox::args); }
bool Flexible::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Flexible::flex, &Flexible::fit); }
bool Align::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Align::alignment); }
bool DecoratedBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &DecoratedBox::decoration); }
bool Opacity::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Opacity::opacity); }
bool Offstage::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Offstage::offstage); }
bool IndexedStack::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &IndexedStack::args); }
bool GestureDetector::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &GestureDetector::args); }
bool Semantics::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Semantics::args); }
bool ModalBarrier::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ModalBarrier::args); }

}  // namespace tk
