#pragma once
// The small controls that nearly every screen is built from: the standard
// card and its title row, chips and badges, the empty-list placeholder, label
// and value rows, the sync status lines, the brand pictures, numbered steps,
// the numeric field, the grow-in animation and left-to-right codes.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/instant.h"
#include "toolkit/animation/curves.h"
#include "toolkit/notifier.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/text_field.h"
#include "toolkit/widgets.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mer {

struct ServiceCenter;

inline const QString kMerIconsRegular = QStringLiteral("MerIconsRegular");
inline const QString kMerIconsFill = QStringLiteral("MerIconsFill");
// A glyph of the app's icon font, named in glyphs.h (glyph::delete_).
tk::IconData merIcon(char32_t codePoint);
// The same glyph of the filled icon font (drawn from the regular font while
// the filled one is not bundled).
tk::IconData merIconFill(char32_t codePoint);

struct SectionCardArgs {
    tk::WidgetPtr child;
    tk::VoidCallback onTap;
    tk::Insets padding = tk::EdgeInsets::all(16);
    // A slice of a taller card (PageRows::card): nothing above or below it
    // at an open edge.
    tk::OpenEdges open;
    tk::Key key;
};
// The standard card of a section: a TintCard of radius 22 with 6 above and below.
class SectionCard : public tk::StatelessWidget {
public:
    explicit SectionCard(SectionCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SectionCardArgs args;
};

struct LeadingTileArgs {
    tk::IconData icon;
    double size = 38;
    tk::Key key;
};
// A round tile with an icon; inverted inside a TurnedCard.
class LeadingTile : public tk::StatelessWidget {
public:
    explicit LeadingTile(LeadingTileArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    LeadingTileArgs args;
};

struct CardTitleArgs {
    tk::IconData icon;
    QString title;
    tk::WidgetPtr trailing;
    tk::Key key;
};
class CardTitle : public tk::StatelessWidget {
public:
    explicit CardTitle(CardTitleArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CardTitleArgs args;
};

struct EmptyStateArgs {
    tk::IconData icon;
    QString message;
    tk::Key messageKey;
    std::optional<QString> actionLabel;
    tk::VoidCallback onAction;
    tk::Key key;
};
// The placeholder of an empty list, with an optional action.
class EmptyState : public tk::StatelessWidget {
public:
    explicit EmptyState(EmptyStateArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    EmptyStateArgs args;
};

inline EmptyState EmptyNote(tk::IconData icon, QString message, tk::Key key = {}) {
    return EmptyState({.icon = std::move(icon), .message = std::move(message), .key = std::move(key)});
}

struct LabeledValueArgs {
    QString label;
    tk::WidgetPtr value;
    tk::Key key;
};
class LabeledValue : public tk::StatelessWidget {
public:
    explicit LabeledValue(LabeledValueArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    LabeledValueArgs args;
};

struct TagChipArgs {
    QString label;
    std::optional<tk::IconData> icon;
    bool selected = false;
    tk::Key key;
};
class TagChip : public tk::StatelessWidget {
public:
    explicit TagChip(TagChipArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    void describe(tk::SemanticsData& s) const override { s.selected = args.selected; }
    TagChipArgs args;
};

struct PillArgs {
    QString text;
    bool strong = false;
    tk::Key key;
};
class Pill : public tk::StatelessWidget {
public:
    explicit Pill(PillArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    PillArgs args;
};

struct StateChipArgs {
    QString text;
    tk::Color colour;
    tk::Key key;
};
class StateChip : public tk::StatelessWidget {
public:
    explicit StateChip(StateChipArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    StateChipArgs args;
};

// The solid chip behind UrgencyChip and SimBadge: one accessibility element
// labelled with its text.
struct SolidChipArgs {
    tk::Color fill;
    tk::Color foreground;
    tk::IconData icon;
    QString label;
    std::optional<tk::Color> border;
    tk::Key key;
};
class SolidChip : public tk::StatelessWidget {
public:
    explicit SolidChip(SolidChipArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SolidChipArgs args;
};

// The fill and icon of an urgency level ("info", "check_soon", "urgent",
// "stop_safely"; grey for anything else).
struct UrgencyLook {
    tk::Color fill;
    char32_t icon;
};
UrgencyLook urgencyLook(const QString& urgency);

struct UrgencyChipArgs {
    QString urgency;
    tk::Key key;
};
class UrgencyChip : public tk::StatelessWidget {
public:
    explicit UrgencyChip(UrgencyChipArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    UrgencyChipArgs args;
};

// The chip that marks simulated data.
class SimBadge : public tk::StatelessWidget {
public:
    explicit SimBadge(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

struct RatingBadgeArgs {
    std::optional<double> average;
    qint64 count = 0;
    tk::Key key;
    static RatingBadgeArgs of(const ServiceCenter& center, tk::Key key = {});
};
// A service centre's rating: a star, the average with one decimal and the
// count; nothing without an average or ratings.
class RatingBadge : public tk::StatelessWidget {
public:
    explicit RatingBadge(RatingBadgeArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    RatingBadgeArgs args;
};

// What the sync lines show. The application controller provides it (through
// SyncStatusScope) and notifies when any of it changes.
class SyncStatusSource : public tk::ChangeNotifier {
public:
    // A sync run is in progress.
    virtual bool syncing() const = 0;
    // The last successful catalog sync.
    virtual std::optional<rt::Instant> catalogSyncedAt() const = 0;
    // The revision of the catalog bundle in use (below 1: none saved).
    virtual qint64 catalogRevision() const = 0;
    // The outcome of the last failed catalog sync.
    virtual std::optional<SyncOutcome> catalogFailure() const = 0;
    // The error code of the last sync run.
    virtual std::optional<QString> syncErrorCode() const = 0;
};

class SyncStatusScope : public tk::InheritedNotifier<SyncStatusSource> {
public:
    SyncStatusScope(std::shared_ptr<SyncStatusSource> source, tk::WidgetPtr child)
        : tk::InheritedNotifier<SyncStatusSource>({}, std::move(source), std::move(child)) {}
};

// The sync status lines; nothing when no source is above.
class SyncStatus : public tk::StatelessWidget {
public:
    explicit SyncStatus(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

struct BrandArgs {
    double size = 32;  // the logo's height, the mark's width and height
    tk::Key key;
};
class BrandLogo : public tk::StatelessWidget {
public:
    explicit BrandLogo(BrandArgs a) : tk::StatelessWidget(a.key), args(a) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    BrandArgs args;
};
class BrandMark : public tk::StatelessWidget {
public:
    explicit BrandMark(BrandArgs a) : tk::StatelessWidget(a.key), args(a) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    BrandArgs args;
};

struct NumberedStepsArgs {
    QStringList steps;
    std::optional<tk::TextDirection> direction;
    tk::Key key;
};
class NumberedSteps : public tk::StatelessWidget {
public:
    explicit NumberedSteps(NumberedStepsArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    NumberedStepsArgs args;
};

// What a numeric field reads: digits (thousands commas allowed), with a
// point when `decimal`; at most `maxLength` characters.
struct NumberRule {
    bool decimal = false;
    int maxLength = 13;
};
// The input formatters of a numeric field: Latin digits, then the length.
// Nothing else typed is changed or left out (a letter, a sign or a second
// point stays as typed, for the field to refuse under it), so the field
// never holds a number the user did not type. An edit that would run past
// the length is not taken (the text stays as it was); each edit tells `told`
// whether it was refused for its length.
std::vector<tk::FormatterPtr> numberFieldFormatters(NumberRule rule, std::function<void(bool tooLong)> told = {});
// The line a field shows under it after an edit refused for its length.
QString numberTooLongText(const AppLocalizations& l, const NumberRule& rule);
// The line a field shows under it while its text is no number by the one
// rule (in the texts' language: where it groups thousands with a point,
// "25.000" is refused and says how to write it); none for an empty text or
// a number.
std::optional<QString> numberTextProblem(const AppLocalizations& l, const NumberRule& rule, const QString& text);

struct NumberFieldArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    QString label;
    bool decimal = false;
    // A money field: decimals and thousands commas, read by numOf.
    bool money = false;
    int maxLength = 13;
    QString helperText;  // what the field takes, when it needs saying up front
    std::optional<QString> errorText;
    std::function<void(const QString&)> onChanged;
    bool autofocus = false;
    tk::Key fieldKey;  // the text field's own key, when it needs one
    // Inside a form, the form's check refuses a text that is no number by
    // the one rule, then asks this; the message shows under the field.
    std::function<std::optional<QString>(const QString&)> validator;
    // The rest of the text field (hint, icons, focus node, keyboard action,
    // enabled, style, submit and tap): the fields above fill in what they
    // name; the keyboard, the left-to-right layout and the number rule are
    // the number field's own, and the field's own formatters run after it.
    tk::TextFieldArgs field;
    tk::Key key;
};
// The one field for every number and amount a user types, laid out left to
// right. It refuses visibly and keeps what was typed: while its text is no
// number by the one rule numOf and intOf read with (a letter, a sign, a
// point in a whole number, a decimal comma as in "12,5", two points), it
// says so under it, and a reader of it finds no number; an edit past its
// length is not taken and said until the next edit (the caller's error text
// wins).
class NumberField : public tk::StatefulWidget {
public:
    explicit NumberField(NumberFieldArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    NumberFieldArgs args;
};

// A page of its own around `body`: an app bar whose title is worked out from
// the texts at every build, so the title follows a language switch as the
// body does (a title text taken when the page opens would not).
using TitleText = std::function<QString(const AppLocalizations&)>;
struct TitledPageArgs {
    TitleText title;
    tk::WidgetPtr body;
    tk::Key key;
};
class TitledPage : public tk::StatelessWidget {
public:
    explicit TitledPage(TitledPageArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    TitledPageArgs args;
};

struct GrowArgs {
    QString animationKey;  // a new key starts the animation again
    rt::Micros duration = rt::milliseconds(900);
    tk::Curve curve = tk::curves::easeOutCubic();
    std::function<tk::WidgetPtr(tk::BuildContext&, double)> builder;
    tk::Key key;
};
// A value growing from 0 to 1 (its duration scaled by the theme's motion, zero
// when animations are off) handed to `builder`.
class Grow : public tk::StatelessWidget {
public:
    explicit Grow(GrowArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    GrowArgs args;
};

struct LtrTextArgs {
    std::optional<tk::TextStyle> style;
    bool selectable = false;  // as tk::Text's
    tk::Key key;
};
// Text laid out left to right, at the reading start of the surrounding direction.
class LtrText : public tk::StatelessWidget {
public:
    LtrText(QString text, LtrTextArgs a = {}) : tk::StatelessWidget(a.key), text(std::move(text)), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString text;
    LtrTextArgs args;
};

// A code (fault code, plate, VIN) in tabular figures, left to right.
class CodeLabel : public tk::StatelessWidget {
public:
    CodeLabel(QString code, LtrTextArgs a = {}) : tk::StatelessWidget(a.key), code(std::move(code)), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString code;
    LtrTextArgs args;
};

}  // namespace mer
