/*
 * Builds small themed controls, most of them stateless: each build reads the theme, look or texts
 * from its context and returns a tree of toolkit widgets, so a rebuild is enough to follow a
 * change. The numeric field is the one that keeps state. Its formatters see an edit first and may
 * refuse it for length, its change handler then rebuilds it, and the build works out the message
 * under the field from the controller's text. The same text check runs again as the form's
 * validator, so the live message and the form's verdict follow one rule.
 */
#include "lib/ui/kit/controls.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/directory/directory_records.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/label_bridge.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/style.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/controls/forms.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace mer {

namespace {

// Directional, so the narrower side (8 against 10) follows the reading start, where a chip's icon
// stands.
const tk::Insets kChipPadding = tk::EdgeInsetsDirectional{.start = 8, .top = 4, .end = 10, .bottom = 4};

tk::TextStyle chipText(tk::Color c) { return tk::TextStyle{.fontSize = 12.5, .fontWeight = 600, .color = c, .height = 1.3}; }

// A colour the scheme leaves unset reads as none.
bool isSet(tk::Color c) { return c.argb != 0; }

// The width the media query reports, not that of the enclosing card: shares taken from it do not
// shrink inside a narrow parent.
double screenWidth(tk::BuildContext& ctx) { return tk::MediaQuery::of(ctx).width; }

}  // namespace

tk::IconData merIcon(char32_t codePoint) {
    // The send arrow points the way the text runs.
    return {codePoint, kMerIconsRegular, codePoint == glyph::send};
}

tk::IconData merIconFill(char32_t codePoint) { return {codePoint, kMerIconsFill}; }

// The outer space of 6 is dropped at an open edge, so two slices of one card meet without a gap.
// TintCard gets the same flags for its own drawing.
tk::WidgetPtr SectionCard::build(tk::BuildContext&) const {
    return tk::Padding({.padding = tk::EdgeInsets{.top = args.open.top ? 0.0 : 6.0, .bottom = args.open.bottom ? 0.0 : 6.0},
                        .child = TintCard({.child = args.child, .onTap = args.onTap, .padding = args.padding, .radius = 22, .open = args.open})});
}

tk::WidgetPtr LeadingTile::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    // There is no flag for a turned card: it is recognised by the theme around the tile, whose
    // text colour then equals the look's `onLoud`. The comparison is exact, so a card that wants
    // the inverted tile has to set precisely that colour.
    const bool turned = tk::Theme::of(context).colorScheme.onSurface == r.onLoud;
    const tk::Color circle = turned ? r.onLoud : r.raised;
    const tk::Color icon = turned ? r.loud : r.accent;
    // The icon takes 52 % of the circle: a tile of 38 holds an icon of 19.76, one of 64 an icon of
    // 33.28.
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
    // The cap keeps a long trailing widget from squeezing out the title, which gets what is left
    // of the row. On a screen 400 wide the trailing part may take 160.
    if (args.trailing) row.push_back(tk::ConstrainedBox({.maxWidth = 0.4 * screenWidth(context), .child = args.trailing}));
    return tk::Row({.children = std::move(row)});
}

tk::WidgetPtr EmptyState::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const auto& text = tk::Theme::of(context).textTheme;
    // The icon is hidden from assistive technology because the message beside it carries the
    // meaning.
    std::vector<tk::WidgetPtr> column{tk::ExcludeSemantics(LeadingTile({.icon = args.icon, .size = 64})), tk::SizedBox({.height = 14}),
                                      tk::Text(args.message, {.style = text.bodyLarge.merge({.color = r.muted}),
                                                              .textAlign = tk::TextAlign::center,
                                                              .key = args.messageKey})};
    // A label without a callback, or a callback without a label, shows no button.
    if (args.actionLabel && args.onAction) {
        column.push_back(tk::SizedBox({.height = 16}));
        column.push_back(tk::OutlinedButton({.onPressed = args.onAction,
                                             .icon = tk::Icon(merIcon(glyph::add)),
                                             .child = tk::Text(*args.actionLabel),
                                             .key = "empty-action"}));
    }
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 40),
                        .child = tk::Center(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(column)}))});
}

tk::WidgetPtr LabeledValue::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    // The label may take at most 42 % of the screen width (151.2 of 360) and wraps beyond that;
    // the value gets the remaining width and sits at its end. The value is any widget, so its text
    // style is handed down as a default: a plain text picks it up, while one with a style of its
    // own can override it.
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
    // Unselected, the chip is an outline with no fill. Selected, its text and fill must come from
    // the same pair of scheme colours, or the text could lose its contrast: the container pair
    // where the scheme sets one, else the plain secondary pair.
    if (args.selected) {
        const bool containers = isSet(s.secondaryContainer);
        fg = containers ? s.onSecondaryContainer : s.onSecondary;
        fill = containers ? s.secondaryContainer : s.secondary;
        // The border stays 1 wide in the fill's colour, so selecting a chip changes its colours
        // but not its border width.
        side = tk::BorderSide{*fill, 1};
    }
    std::vector<tk::WidgetPtr> row;
    if (args.icon) row.push_back(tk::Icon(*args.icon, {.size = 15, .color = fg}));
    // Flexible lets a long label give way and end in an ellipsis; without it the row would
    // overflow when the chip is squeezed.
    row.push_back(tk::Flexible({.child = tk::Text(args.label, {.style = chipText(fg), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}));
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(999, side),
                          .color = fill,
                          .padding = kChipPadding,
                          .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(row)})});
}

tk::WidgetPtr Pill::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    const auto& s = theme.colorScheme;
    // A strong pill uses the primary pair even where the scheme has a container colour. A scheme
    // that leaves the container unset draws both kinds alike.
    const bool container = !args.strong && isSet(s.primaryContainer);
    const tk::Color fill = container ? s.primaryContainer : s.primary;
    const tk::Color fg = container ? s.onPrimaryContainer : s.onPrimary;
    return tk::ShapedBox({.shape = tk::ShapeBorder::stadium(),
                          .color = fill,
                          .padding = tk::EdgeInsets::symmetric(10, 3),
                          .child = tk::Text(args.text, {.style = theme.textTheme.labelMedium.merge({.fontWeight = 600, .color = fg}), .maxLines = 1})});
}

tk::WidgetPtr StateChip::build(tk::BuildContext&) const {
    // The text is white whatever the fill, so the caller has to pass a colour that white can be
    // read on.
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(999),
                          .color = args.colour,
                          .padding = kChipPadding,
                          .child = tk::Text(args.text, {.style = chipText(tk::colors::white), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})});
}

tk::WidgetPtr SolidChip::build(tk::BuildContext&) const {
    std::optional<tk::BorderSide> side;
    if (args.border) side = tk::BorderSide{*args.border, 1};
    // The children's own semantics are dropped, so the label is announced once and not a second
    // time from the text inside.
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

// The match is exact, including case: "Urgent" is not "urgent" and gets the grey look with the
// question mark. An unknown or empty level is therefore still drawn, not refused.
UrgencyLook urgencyLook(const QString& urgency) {
    if (urgency == u"info") return {0xFF2B6CB0, glyph::info};
    if (urgency == u"check_soon") return {0xFFB7791F, glyph::build};
    if (urgency == u"urgent") return {0xFFC2410C, glyph::warning};
    if (urgency == u"stop_safely") return {0xFFB42318, glyph::block};
    return {0xFF5F6272, glyph::help_outline};
}

tk::WidgetPtr UrgencyChip::build(tk::BuildContext& context) const {
    const UrgencyLook look = urgencyLook(args.urgency);
    // The look and the words are found separately from the same level string, so a level added to
    // one lookup has to be added to the other as well.
    return SolidChip({.fill = look.fill, .foreground = tk::colors::white, .icon = merIcon(look.icon), .label = urgencyText(context, args.urgency)});
}

tk::WidgetPtr SimBadge::build(tk::BuildContext& context) const {
    // The colours are fixed, not taken from the theme, so the badge looks the same in a light and
    // a dark look.
    return SolidChip({.fill = 0xFFFFE58A, .foreground = 0xFF3D2F00, .icon = merIcon(glyph::science), .label = L10nX::l(context).simBadge(), .border = tk::Color(0xFF3D2F00)});
}

RatingBadgeArgs RatingBadgeArgs::of(const ServiceCenter& center, tk::Key key) {
    // Only the two rating values are taken over; the badge keeps no reference to the centre.
    return RatingBadgeArgs{.average = center.average, .count = center.count, .key = std::move(key)};
}

tk::WidgetPtr RatingBadge::build(tk::BuildContext& context) const {
    // The first test asks whether an average is present, not whether it is above zero: 0.0 from 3
    // ratings is shown as "0.0", while an average with a count of 0 is not shown.
    if (!args.average || args.count == 0) return tk::SizedBox::shrink();
    const auto& theme = tk::Theme::of(context);
    // QString::number ignores the locale, so the decimal mark is a point in every language: 4.46
    // becomes "4.5". The spoken label is built from the same string and so cannot differ from the
    // one drawn.
    const QString average = QString::number(*args.average, 'f', 1);
    const QString label = average + QStringLiteral(" / 5, ") + L10nX::l(context).centerRatingCount(args.count);
    return tk::Semantics(
        {.label = label,
         .excludeSemantics = true,
         .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 4,
                           .children = {tk::Icon(merIconFill(glyph::star), {.size = 16, .color = theme.colorScheme.primary}),
                                        tk::Text(average, {.style = theme.textTheme.labelLarge.merge({.fontWeight = 600}), .key = "rating-average"}),
                                        tk::Text(QStringLiteral("(%1)").arg(args.count),
                                                 {.style = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.onSurface.withOpacity(0.72)}),
                                                  .key = "rating-count"})}})});
}

tk::WidgetPtr SyncStatus::build(tk::BuildContext& context) const {
    // Depending on the scope, not just looking it up, is what rebuilds these lines when the source
    // notifies.
    const auto* scope = context.dependOn<SyncStatusScope>();
    // A scope may also be present with an empty source, hence the second test; the dereference
    // below relies on it.
    if (!scope || !scope->notifier()) return tk::SizedBox::shrink();
    const SyncStatusSource& src = *scope->notifier();
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const tk::TextStyle style = theme.textTheme.bodySmall;
    QString first;
    // A running sync takes the first line even when an earlier sync time is known. The time comes
    // back once the run is over and the source has notified.
    if (src.syncing())
        first = l.syncInProgress();
    else if (const auto at = src.catalogSyncedAt())
        first = l.syncLast(staleTimeText(context, *at));
    else
        first = l.syncNever();
    const qint64 revision = src.catalogRevision();
    const QString second = revision < 1 ? l.syncNoCatalog() : l.syncCatalogRevision(numberText(context, revision));
    std::vector<tk::WidgetPtr> lines{tk::Text(first, {.style = style, .key = "sync-when"}), tk::Text(second, {.style = style, .key = "sync-catalog"})};
    // The failure has its own line and does not depend on the two above: it can stand under a
    // running sync or beside the time of an earlier success. It is left out when there is no text
    // for the outcome and code.
    if (const auto reason = syncFailureText(context, src.catalogFailure(), src.syncErrorCode()))
        lines.push_back(tk::Text(l.syncLastError(*reason), {.style = style.merge({.color = theme.colorScheme.error}), .key = "sync-error"}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(lines)});
}

namespace {

// Handed to the pictures as the value of `currentColor`, so it reaches just those parts of an SVG
// that ask for that colour.
tk::Color brandColour(tk::BuildContext& ctx) { return tk::Theme::of(ctx).isDark() ? tk::Color(0xFFC7C2FF) : tk::Color(0xFF23273B); }

}  // namespace

tk::WidgetPtr BrandLogo::build(tk::BuildContext& context) const {
    const bool dark = tk::Theme::of(context).isDark();
    // The fixed direction keeps the logo the same way round in right-to-left languages. Only the
    // height is given, so the width is left to the picture's proportions.
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::SvgPicture::asset(dark ? QStringLiteral("assets/brand/logo-for-dark.svg") : QStringLiteral("assets/brand/logo-for-light.svg"),
                                        {.height = args.size, .currentColor = brandColour(context), .semanticLabel = L10nX::l(context).a11yLogo()})});
}

tk::WidgetPtr BrandMark::build(tk::BuildContext& context) const {
    const bool dark = tk::Theme::of(context).isDark();
    // Unlike the logo, the mark is given no label for assistive technology; where it stands alone
    // and carries meaning, the caller has to supply one.
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::SvgPicture::asset(dark ? QStringLiteral("assets/brand/mark-lavender.svg") : QStringLiteral("assets/brand/mark.svg"),
                                        {.width = args.size, .height = args.size, .currentColor = brandColour(context)})});
}

tk::WidgetPtr NumberedSteps::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    // A direction given by the caller wins over the surrounding one, for steps written in another
    // language than the screen. It wraps each row whole, so the number moves to the correct side
    // along with the text.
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

namespace {

// Takes every edit as it comes but one that runs past the rule's length
// (blanks around the number not counted), which leaves the text as it was,
// and tells each edit whether it was so refused. Nothing typed is left out:
// a refused character dropped would join the digits around it into a number
// nobody typed ("2.5" into 25).
class NumberLengthFormatter : public tk::TextInputFormatter {
public:
    // `told` may be empty; it is tested before each use.
    NumberLengthFormatter(NumberRule rule, std::function<void(bool)> told) : rule_(rule), told_(std::move(told)) {}
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue& oldValue, const tk::TextEditingValue& newValue) const override {
        // Blanks around the number are no part of it: every reader trims them.
        const qsizetype length = newValue.text.trimmed().size();
        // An edit is refused only if it is over the limit and also longer than before. With a
        // limit of 13, going from 13 to 14 characters is refused, but going from 15 to 14 is
        // taken, so an overlong text set by the program can still be shortened. A limit of 0 or
        // less means no limit.
        const bool tooLong = rule_.maxLength > 0 && length > rule_.maxLength && length > oldValue.text.trimmed().size();
        // Accepted edits are reported too: that is how the field learns to take its length message
        // away.
        if (told_) told_(tooLong);
        return tooLong ? oldValue : newValue;
    }

private:
    NumberRule rule_;
    std::function<void(bool)> told_;
};

// The state behind NumberField. It holds two things across rebuilds, the refused-for-length flag
// and a controller for callers that bring none; everything else is worked out anew from the
// widget's arguments in each build.
class NumberFieldState : public tk::State<NumberField> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const NumberFieldArgs& a = widget().args;
        const AppLocalizations& l = L10nX::l(context);
        // Money implies decimals, so `decimal` need not be set as well.
        const NumberRule rule{.decimal = a.decimal || a.money, .maxLength = a.maxLength};
        tk::TextFieldArgs f = a.field;
        // The controller is chosen in order: the argument's own, the one inside `field`, then the
        // state's. After these lines it is never null, which the text reads below rely on.
        if (a.controller) f.controller = a.controller;
        if (!f.controller) f.controller = own_;
        if (!a.label.isEmpty()) f.decoration.labelText = a.label;
        if (!a.helperText.isEmpty()) f.decoration.helperText = a.helperText;
        // One message is shown at most, the first found: the caller's error, then the refused
        // edit, then what is wrong with the text itself. Each later step tests for an earlier
        // message, so the order of these lines is the priority.
        if (a.errorText) f.decoration.errorText = a.errorText;
        if (!f.decoration.errorText && tooLong_) f.decoration.errorText = numberTooLongText(l, rule);
        if (!f.decoration.errorText) f.decoration.errorText = numberTextProblem(l, rule, f.controller->text());
        f.keyboardType = rule.decimal ? tk::TextInputType::numberDecimal : tk::TextInputType::number;
        f.textAlign = tk::TextAlign::start;
        f.textDirection = tk::TextDirection::ltr;
        f.autofocus = f.autofocus || a.autofocus;
        // The formatter can be held longer than this state, so the token is tested before any
        // member is touched. The flag is compared first, to spare a rebuild on edits that change
        // nothing about it.
        std::vector<tk::FormatterPtr> formatters = numberFieldFormatters(rule, [this, alive = token()](bool tooLong) {
            if (alive && tooLong_ != tooLong) setState([&] { tooLong_ = tooLong; });
        });
        // The caller's formatters come last and so see text with Latin digits that has passed the
        // length rule. What they produce is not measured again here.
        formatters.insert(formatters.end(), f.inputFormatters.begin(), f.inputFormatters.end());
        f.inputFormatters = std::move(formatters);
        // A change shows or clears the line under the field at once.
        f.onChanged = [this, alive = token(), changed = a.onChanged ? a.onChanged : f.onChanged](const QString& text) {
            // Nothing is assigned here: the rebuild alone makes the build read the controller
            // again and renew the message. The caller is told afterwards, and even if the state is
            // gone. An `onChanged` given directly replaces the one in `field`; the two are not
            // both called.
            if (alive) setState([] {});
            if (changed) changed(text);
        };
        if (!a.fieldKey.value().isEmpty()) f.key = a.fieldKey;
        // In a form, the form's check runs the one rule on what the field
        // holds, then the caller's check.
        const auto check = [l = &l, rule, ctl = f.controller, validate = a.validator](const QString&) -> std::optional<QString> {
            // The text is read from the controller, not from the value the form passes in: that
            // value follows `didChange`, which typing triggers, so a text set by the program could
            // be missing from it. Since the rule comes first, the caller's validator can count on
            // a text that is empty or a number.
            if (auto problem = numberTextProblem(*l, rule, ctl->text())) return problem;
            return validate ? validate(ctl->text()) : std::nullopt;
        };
        return tk::FormField<QString>({.initialValue = f.controller->text(),
                                       .validator = check,
                                       .builder = [f](tk::BuildContext&, tk::FormFieldState<QString>& field) -> tk::WidgetPtr {
                                           // A fresh copy each time, since the form field can run
                                           // this builder repeatedly without a new build of the
                                           // state; the captured arguments must stay as they were.
                                           tk::TextFieldArgs shown = f;
                                           // The form's verdict shows only where there is no live
                                           // message, so a stale verdict cannot cover a current
                                           // problem.
                                           if (!shown.decoration.errorText) shown.decoration.errorText = field.errorText();
                                           tk::FormFieldState<QString>* at = &field;
                                           shown.onChanged = [at, changed = f.onChanged](const QString& v) {
                                               // The form field takes the new value before the
                                               // handlers run, so a caller that checks the form
                                               // from its `onChanged` does not meet the previous
                                               // value.
                                               at->didChange(v);
                                               if (changed) changed(v);
                                           };
                                           return tk::TextField(std::move(shown));
                                       }});
    }

private:
    bool tooLong_ = false;
    // Created once with the state, so what was typed survives rebuilds of a field without a
    // controller of its own.
    std::shared_ptr<tk::TextEditingController> own_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace

std::vector<tk::FormatterPtr> numberFieldFormatters(NumberRule rule, std::function<void(bool tooLong)> told) {
    // The order matters: digits are turned into Latin ones first, so the length is measured on the
    // text the field will hold.
    return {latinDigitsFormatter(), std::make_shared<const NumberLengthFormatter>(rule, std::move(told))};
}

QString numberTooLongText(const AppLocalizations& l, const NumberRule& rule) {
    // The limit is written in English form in every language, in keeping with the Latin digits the
    // field holds.
    return l.fieldAtMost(fmtNumberIn(QStringLiteral("en"), qint64(rule.maxLength)));
}

// The checks run from the plainest fault to the most specific, and the first that applies gives
// the message. In a decimal field "12a" stops at the character test, "12,5" fails to parse and
// gets the comma message, and "1.2.3" fails without a comma and falls through to the general one.
std::optional<QString> numberTextProblem(const AppLocalizations& l, const NumberRule& rule, const QString& text) {
    const QString latin = typedLatin(text);
    // Empty is no problem here: a field that must be filled needs a validator of its own to say
    // so.
    if (latin.isEmpty()) return std::nullopt;
    const QString takes = rule.decimal ? l.fieldNumberOnly() : l.fieldDigitsOnly();
    // A letter, a sign or a blank first: the marks are said only about digits.
    if (!std::all_of(latin.begin(), latin.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; })) return takes;
    // Where the language writes "61.250", "25.000" is never read as 25.
    if (groupsThousandsWithPoint(l.localeTag()) && pointCanMarkThousands(latin)) return l.fieldPointThousands();
    // The same readers the rest of the app takes the value with, so a text that passes here is one
    // they can read.
    if (rule.decimal ? numOf(text).has_value() : intOf(text).has_value()) return std::nullopt;
    if (latin.contains(u',') && !commasAreThousands(latin)) return l.fieldCommaThousands();
    return takes;
}

std::unique_ptr<tk::StateBase> NumberField::createState() const { return std::make_unique<NumberFieldState>(); }

tk::WidgetPtr TitledPage::build(tk::BuildContext& context) const {
    // A page without a title function gets an empty title; calling an empty function would throw.
    const QString title = args.title ? args.title(L10nX::l(context)) : QString();
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = args.body});
}

tk::WidgetPtr Grow::build(tk::BuildContext& context) const {
    // Either switch is enough to turn the motion off. The duration is then zero, and the theme's
    // scaling is not consulted.
    const bool off = tk::MediaQuery::of(context).disableAnimations || tk::Motion::reduced();
    const rt::Micros d = off ? rt::Micros(0) : MerStyle::of(context).time(args.duration);
    // The animation key becomes part of the widget's key: a new one makes a new element that
    // starts from 0, while a rebuild with the same key carries on where it was. "a" gives
    // "grow:a".
    return tk::TweenAnimationBuilder<double>({.tween = {0.0, 1.0},
                                              .duration = d,
                                              .curve = args.curve,
                                              .builder = args.builder,
                                              .key = QStringLiteral("grow:") + args.animationKey});
}

tk::WidgetPtr LtrText::build(tk::BuildContext& context) const {
    // With the text's own direction fixed to left to right, a start alignment would mean left
    // everywhere. The side is therefore picked by hand from the surrounding direction: right in a
    // right-to-left screen, left otherwise.
    const bool rtl = tk::Directionality::maybeOf(context) == tk::TextDirection::rtl;
    tk::TextArgs a{.textAlign = rtl ? tk::TextAlign::right : tk::TextAlign::left, .textDirection = tk::TextDirection::ltr, .selectable = args.selectable};
    if (args.style) a.style = *args.style;
    return tk::Text(text, a);
}

tk::WidgetPtr CodeLabel::build(tk::BuildContext& context) const {
    const tk::TextStyle base = args.style.value_or(tk::Theme::of(context).textTheme.titleMedium);
    // These settings are merged over the caller's style, so weight, spacing and equal-width
    // figures hold for any style passed in; its size and colour are kept.
    return LtrText(code, {.style = base.merge({.fontWeight = 600, .letterSpacing = 0.6, .tabularFigures = true}), .selectable = args.selectable});
}

}  // namespace mer
