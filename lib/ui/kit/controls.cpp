#include "lib/ui/kit/controls.h"

#include "lib/core/directory/directory_records.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/label_bridge.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/style.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"

#include <QRegularExpression>
#include <cmath>

namespace mer {

namespace {

const tk::Insets kChipPadding = tk::EdgeInsetsDirectional{.start = 8, .top = 4, .end = 10, .bottom = 4};

tk::TextStyle chipText(tk::Color c) { return tk::TextStyle{.fontSize = 12.5, .fontWeight = 600, .color = c, .height = 1.3}; }

// A colour the scheme leaves unset reads as none.
bool isSet(tk::Color c) { return c.argb != 0; }

double screenWidth(tk::BuildContext& ctx) { return tk::MediaQuery::of(ctx).width; }

}  // namespace

tk::IconData merIcon(char32_t codePoint) {
    switch (codePoint) {
        case 0xE182: return {0xE5CA, kMerIconsRegular};  // check mark
        case 0xE2CE: return {0xE88E, kMerIconsRegular};  // information
        case 0xE4E0: return {0xE002, kMerIconsRegular};  // warning
        case 0xE4E4: return {0xE14B, kMerIconsRegular};  // stop
        case 0xE79E: return {0xEA4B, kMerIconsRegular};  // simulated data
        // The owner's home, its tools and log pages.
        case 0xE094: return {0xEA18, kMerIconsRegular};  // move data
        case 0xE10A: return {0xE7F4, kMerIconsRegular};  // reminders
        case 0xE5E8: return {0xE7F4, kMerIconsRegular};  // notifications
        case 0xE10E: return {0xE412, kMerIconsRegular};  // camera
        case 0xE112: return {0xE8C0, kMerIconsRegular};  // car components
        case 0xE17E: return {0xE322, kMerIconsRegular};  // car memory
        case 0xE18A: return {0xE061, kMerIconsRegular};  // plain event
        case 0xE198: return {0xE873, kMerIconsRegular};  // contract
        case 0xE210: return {0xE546, kMerIconsRegular};  // fuel pump
        case 0xE768: return {0xE546, kMerIconsRegular};  // fuel pump
        case 0xE2D6: return {0xE73C, kMerIconsRegular};  // hand over
        case 0xE2DC: return {0xE0F0, kMerIconsRegular};  // idea
        case 0xE2E2: return {0xE51E, kMerIconsRegular};  // live data source
        case 0xE34C: return {0xE3C9, kMerIconsRegular};  // corrected
        case 0xE38C: return {0xE1A1, kMerIconsRegular};  // parts
        case 0xE39C: return {0xEACD, kMerIconsRegular};  // trips
        case 0xE470: return {0xF10B, kMerIconsRegular};  // workshop work
        case 0xE478: return {0xF05B, kMerIconsRegular};  // sale
        case 0xE4A6: return {0xE872, kMerIconsRegular};  // delete
        case 0xE4C2: return {0xE7FD, kMerIconsRegular};  // owner
        case 0xE4DA: return {0xE04B, kMerIconsRegular};  // camera on the road
        case 0xE4E2: return {0xE629, kMerIconsRegular};  // link trouble
        case 0xE5AA: return {0xEB3B, kMerIconsRegular};  // air conditioning
        case 0xE606: return {0xEF76, kMerIconsRegular};  // confirmed
        case 0xE68E: return {0xE8E5, kMerIconsRegular};  // market
        case 0xE6A2: return {0xF1CC, kMerIconsRegular};  // accessories
        case 0xE6FE: return {0xE25F, kMerIconsRegular};  // lights
        case 0xE702: return {0xEA67, kMerIconsRegular};  // passport
        case 0xE7B4: return {0xEBCC, kMerIconsRegular};  // this month
        case 0xE9AC: return {0xE531, kMerIconsRegular};  // driving
        case 0xE9B8: return {0xEBF2, kMerIconsRegular};  // accident
        case 0xEADC: return {0xE6B1, kMerIconsRegular};  // what works
        case 0xEDD2: return {0xEBC8, kMerIconsRegular};  // tyres
        case 0xEE30: return {0xE1A4, kMerIconsRegular};  // battery
        case 0xEE74: return {0xE9E4, kMerIconsRegular};  // drive watch
        case 0xE46A: return {0xE838, kMerIconsRegular};  // star
        case 0xE136: return {0xE8D4, kMerIconsRegular};  // choose another
        case 0xE184: return {0xE86C, kMerIconsRegular};  // cleared
        case 0xE7EA: return {0xE2C1, kMerIconsRegular};  // nothing arrived yet
        case 0xE3B8: return {0xE0B0, kMerIconsRegular};  // call
        case 0xE5D0: return {0xE0B7, kMerIconsRegular};  // chat
        // The send arrow points the way the text runs.
        case 0xE163: return {0xE163, kMerIconsRegular, true};
        default: return {codePoint, kMerIconsRegular};
    }
}

tk::IconData merIconFill(char32_t codePoint) {
    // A glyph named by another font's code point is drawn as this font's same glyph.
    const tk::IconData ours = merIcon(codePoint);
    if (ours.codePoint != codePoint) return ours;
    return {codePoint, kMerIconsFill};
}

tk::WidgetPtr SectionCard::build(tk::BuildContext&) const {
    return tk::Padding({.padding = tk::EdgeInsets{.top = args.open.top ? 0.0 : 6.0, .bottom = args.open.bottom ? 0.0 : 6.0},
                        .child = TintCard({.child = args.child, .onTap = args.onTap, .padding = args.padding, .radius = 22, .open = args.open})});
}

tk::WidgetPtr LeadingTile::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const bool turned = tk::Theme::of(context).colorScheme.onSurface == r.onLoud;
    const tk::Color circle = turned ? r.onLoud : r.raised;
    const tk::Color icon = turned ? r.loud : r.accent;
    return tk::ShapedBox({.shape = tk::ShapeBorder::circle(),
                          .color = circle,
                          .child = tk::SizedBox({.width = args.size,
                                                 .height = args.size,
                                                 .child = tk::Center(tk::Icon(args.icon, {.size = 0.52 * args.size, .color = icon}))})});
}

tk::WidgetPtr CardTitle::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    std::vector<tk::WidgetPtr> row{LeadingTile({.icon = args.icon, .size = 38}), tk::SizedBox({.width = 12}),
                                   tk::Expanded(tk::Text(args.title, {.style = text.titleMedium}))};
    if (args.trailing) row.push_back(tk::ConstrainedBox({.maxWidth = 0.4 * screenWidth(context), .child = args.trailing}));
    return tk::Row({.children = std::move(row)});
}

tk::WidgetPtr EmptyState::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const auto& text = tk::Theme::of(context).textTheme;
    std::vector<tk::WidgetPtr> column{tk::ExcludeSemantics(LeadingTile({.icon = args.icon, .size = 64})), tk::SizedBox({.height = 14}),
                                      tk::Text(args.message, {.style = text.bodyLarge.merge({.color = r.muted}),
                                                              .textAlign = tk::TextAlign::center,
                                                              .key = args.messageKey})};
    if (args.actionLabel && args.onAction) {
        column.push_back(tk::SizedBox({.height = 16}));
        column.push_back(tk::OutlinedButton({.onPressed = args.onAction,
                                             .icon = tk::Icon(merIcon(0xE3D4)),
                                             .child = tk::Text(*args.actionLabel),
                                             .key = "empty-action"}));
    }
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 40),
                        .child = tk::Center(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(column)}))});
}

tk::WidgetPtr LabeledValue::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    return tk::Padding(
        {.padding = tk::EdgeInsets::symmetric(0, 6),
         .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                           .children = {tk::ConstrainedBox({.maxWidth = 0.42 * screenWidth(context),
                                                            .child = tk::Text(args.label, {.style = theme.textTheme.bodyMedium.merge(
                                                                                               {.color = theme.textTheme.bodySmall.color})})}),
                                        tk::SizedBox({.width = 16}),
                                        tk::Expanded(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                                                .child = tk::DefaultTextStyle::merge(
                                                                    context, {.style = theme.textTheme.titleMedium.merge({.color = theme.colorScheme.onSurface}),
                                                                              .textAlign = tk::TextAlign::end,
                                                                              .child = args.value})}))}})});
}

tk::WidgetPtr TagChip::build(tk::BuildContext& context) const {
    const auto& s = tk::Theme::of(context).colorScheme;
    tk::Color fg = s.onSurface;
    std::optional<tk::Color> fill;
    tk::BorderSide side{s.outline, 1};
    if (args.selected) {
        const bool containers = isSet(s.secondaryContainer);
        fg = containers ? s.onSecondaryContainer : s.onSecondary;
        fill = containers ? s.secondaryContainer : s.secondary;
        side = tk::BorderSide{*fill, 1};
    }
    std::vector<tk::WidgetPtr> row;
    if (args.icon) row.push_back(tk::Icon(*args.icon, {.size = 15, .color = fg}));
    row.push_back(tk::Flexible({.child = tk::Text(args.label, {.style = chipText(fg), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}));
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(999, side),
                          .color = fill,
                          .padding = kChipPadding,
                          .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(row)})});
}

tk::WidgetPtr Pill::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    const auto& s = theme.colorScheme;
    const bool container = !args.strong && isSet(s.primaryContainer);
    const tk::Color fill = container ? s.primaryContainer : s.primary;
    const tk::Color fg = container ? s.onPrimaryContainer : s.onPrimary;
    return tk::ShapedBox({.shape = tk::ShapeBorder::stadium(),
                          .color = fill,
                          .padding = tk::EdgeInsets::symmetric(10, 3),
                          .child = tk::Text(args.text, {.style = theme.textTheme.labelMedium.merge({.fontWeight = 600, .color = fg}), .maxLines = 1})});
}

tk::WidgetPtr StateChip::build(tk::BuildContext&) const {
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(999),
                          .color = args.colour,
                          .padding = kChipPadding,
                          .child = tk::Text(args.text, {.style = chipText(tk::colors::white), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})});
}

tk::WidgetPtr SolidChip::build(tk::BuildContext&) const {
    std::optional<tk::BorderSide> side;
    if (args.border) side = tk::BorderSide{*args.border, 1};
    return tk::Semantics(
        {.label = args.label,
         .excludeSemantics = true,
         .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(999, side),
                                 .color = args.fill,
                                 .padding = kChipPadding,
                                 .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                                   .children = {tk::SizedBox({.width = 16, .height = 16, .child = tk::Icon(args.icon, {.size = 16, .color = args.foreground})}),
                                                                tk::SizedBox({.width = 4}),
                                                                tk::Text(args.label, {.style = chipText(args.foreground),
                                                                                      .maxLines = 1,
                                                                                      .overflow = tk::TextOverflow::ellipsis})}})})});
}

UrgencyLook urgencyLook(const QString& urgency) {
    if (urgency == u"info") return {0xFF2B6CB0, 0xE2CE};
    if (urgency == u"check_soon") return {0xFFB7791F, 0xE5D4};
    if (urgency == u"urgent") return {0xFFC2410C, 0xE4E0};
    if (urgency == u"stop_safely") return {0xFFB42318, 0xE4E4};
    return {0xFF5F6272, 0xE3E8};
}

tk::WidgetPtr UrgencyChip::build(tk::BuildContext& context) const {
    const UrgencyLook look = urgencyLook(args.urgency);
    return SolidChip({.fill = look.fill, .foreground = tk::colors::white, .icon = merIcon(look.icon), .label = urgencyText(context, args.urgency)});
}

tk::WidgetPtr SimBadge::build(tk::BuildContext& context) const {
    return SolidChip({.fill = 0xFFFFE58A, .foreground = 0xFF3D2F00, .icon = merIcon(0xE79E), .label = L10nX::l(context).simBadge(), .border = tk::Color(0xFF3D2F00)});
}

RatingBadgeArgs RatingBadgeArgs::of(const ServiceCenter& center, tk::Key key) {
    return RatingBadgeArgs{.average = center.average, .count = center.count, .key = std::move(key)};
}

tk::WidgetPtr RatingBadge::build(tk::BuildContext& context) const {
    if (!args.average || args.count == 0) return tk::SizedBox::shrink();
    const auto& theme = tk::Theme::of(context);
    const QString average = QString::number(*args.average, 'f', 1);
    const QString label = average + QStringLiteral(" / 5, ") + L10nX::l(context).centerRatingCount(args.count);
    return tk::Semantics(
        {.label = label,
         .excludeSemantics = true,
         .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 4,
                           .children = {tk::Icon(merIconFill(0xE46A), {.size = 16, .color = theme.colorScheme.primary}),
                                        tk::Text(average, {.style = theme.textTheme.labelLarge.merge({.fontWeight = 600}), .key = "rating-average"}),
                                        tk::Text(QStringLiteral("(%1)").arg(args.count),
                                                 {.style = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.onSurface.withOpacity(0.72)}),
                                                  .key = "rating-count"})}})});
}

tk::WidgetPtr SyncStatus::build(tk::BuildContext& context) const {
    const auto* scope = context.dependOn<SyncStatusScope>();
    if (!scope || !scope->notifier()) return tk::SizedBox::shrink();
    const SyncStatusSource& src = *scope->notifier();
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const tk::TextStyle style = theme.textTheme.bodySmall;
    QString first;
    if (src.syncing())
        first = l.syncInProgress();
    else if (const auto at = src.catalogSyncedAt())
        first = l.syncLast(staleTimeText(context, *at));
    else
        first = l.syncNever();
    const qint64 revision = src.catalogRevision();
    const QString second = revision < 1 ? l.syncNoCatalog() : l.syncCatalogRevision(numberText(context, revision));
    std::vector<tk::WidgetPtr> lines{tk::Text(first, {.style = style, .key = "sync-when"}), tk::Text(second, {.style = style, .key = "sync-catalog"})};
    if (const auto reason = syncFailureText(context, src.catalogFailure(), src.syncErrorCode()))
        lines.push_back(tk::Text(l.syncLastError(*reason), {.style = style.merge({.color = theme.colorScheme.error}), .key = "sync-error"}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(lines)});
}

namespace {

tk::Color brandColour(tk::BuildContext& ctx) { return tk::Theme::of(ctx).isDark() ? tk::Color(0xFFC7C2FF) : tk::Color(0xFF23273B); }

}  // namespace

tk::WidgetPtr BrandLogo::build(tk::BuildContext& context) const {
    const bool dark = tk::Theme::of(context).isDark();
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::SvgPicture::asset(dark ? QStringLiteral("assets/brand/logo-for-dark.svg") : QStringLiteral("assets/brand/logo-for-light.svg"),
                                        {.height = args.size, .currentColor = brandColour(context), .semanticLabel = L10nX::l(context).a11yLogo()})});
}

tk::WidgetPtr BrandMark::build(tk::BuildContext& context) const {
    const bool dark = tk::Theme::of(context).isDark();
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::SvgPicture::asset(dark ? QStringLiteral("assets/brand/mark-lavender.svg") : QStringLiteral("assets/brand/mark.svg"),
                                        {.width = args.size, .height = args.size, .currentColor = brandColour(context)})});
}

tk::WidgetPtr NumberedSteps::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    const tk::TextDirection dir = args.direction.value_or(tk::Directionality::maybeOf(context));
    std::vector<tk::WidgetPtr> rows;
    for (int i = 0; i < args.steps.size(); ++i)
        rows.push_back(tk::Directionality(
            {.textDirection = dir,
             .child = tk::Padding({.padding = tk::EdgeInsets{.bottom = 6},
                                   .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .children = {tk::SizedBox({.width = 22,
                                                                                .child = tk::Text(QString::number(i + 1) + u'.',
                                                                                                  {.style = text.bodyMedium.merge({.fontWeight = 600})})}),
                                                                  tk::Expanded(tk::Text(args.steps[i], {.style = text.bodyMedium}))}})})}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(rows)});
}

std::vector<tk::FormatterPtr> numberFieldFormatters(bool decimal) {
    static const QRegularExpression digits(QStringLiteral("[0-9]"));
    static const QRegularExpression digitsAndPoint(QStringLiteral("[0-9.]"));
    auto latin = latinDigitsFormatter();
    return {latin, tk::formatters::allow(decimal ? digitsAndPoint : digits), tk::formatters::lengthLimit(13)};
}

tk::WidgetPtr NumberField::build(tk::BuildContext&) const {
    return tk::TextField({.controller = args.controller,
                          .decoration = {.labelText = args.label, .errorText = args.errorText},
                          .keyboardType = args.decimal ? tk::TextInputType::numberDecimal : tk::TextInputType::number,
                          .textAlign = tk::TextAlign::start,
                          .textDirection = tk::TextDirection::ltr,
                          .inputFormatters = numberFieldFormatters(args.decimal),
                          .onChanged = args.onChanged});
}

tk::WidgetPtr Grow::build(tk::BuildContext& context) const {
    const bool off = tk::MediaQuery::of(context).disableAnimations || tk::Motion::reduced();
    const rt::Micros d = off ? rt::Micros(0) : MerStyle::of(context).time(args.duration);
    return tk::TweenAnimationBuilder<double>({.tween = {0.0, 1.0},
                                              .duration = d,
                                              .curve = args.curve,
                                              .builder = args.builder,
                                              .key = QStringLiteral("grow:") + args.animationKey});
}

tk::WidgetPtr LtrText::build(tk::BuildContext& context) const {
    const bool rtl = tk::Directionality::maybeOf(context) == tk::TextDirection::rtl;
    tk::TextArgs a{.textAlign = rtl ? tk::TextAlign::right : tk::TextAlign::left, .textDirection = tk::TextDirection::ltr, .selectable = args.selectable};
    if (args.style) a.style = *args.style;
    return tk::Text(text, a);
}

tk::WidgetPtr CodeLabel::build(tk::BuildContext& context) const {
    const tk::TextStyle base = args.style.value_or(tk::Theme::of(context).textTheme.titleMedium);
    return LtrText(code, {.style = base.merge({.fontWeight = 600, .letterSpacing = 0.6, .tabularFigures = true}), .selectable = args.selectable});
}

}  // namespace mer
