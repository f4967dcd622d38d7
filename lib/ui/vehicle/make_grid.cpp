/*
 * Lays out car makes as a grid of cards and draws a single make's logo or letter disc. The grid
 * orders the makes, cuts the list by search text or by the collapsed count, and builds cards that
 * each hold a MakeLogo. Every logo listens to one process-wide index of make ids, which is read
 * when a logo is first built with logos on, and picks between picture and letter from it. The grid
 * asks once whether logos are on and hands the answer to its cards, while a logo given no answer
 * asks for itself.
 */
#include "lib/ui/vehicle/make_grid.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/catalog/model_search.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "runtime/json.h"
#include "toolkit/controls/layout.h"
#include "toolkit/image.h"

#include <algorithm>
#include <cmath>

namespace mer {

// --- logos ------------------------------------------------------------------

namespace {

// The flag and the value are separate states: started says that a read was begun, while an empty
// optional in ids says that no result is there yet. A failed read leaves started true and an empty
// set, so each make gets its letter.
struct LogoIndex {
    std::shared_ptr<tk::ValueNotifier<MakeLogos::Ids>> ids = std::make_shared<tk::ValueNotifier<MakeLogos::Ids>>();
    bool started = false;
};

LogoIndex& logoIndex() {
    static LogoIndex index;
    return index;
}

// Missing bytes, broken JSON and a document that is not a list all end in the empty set, so
// callers need no error path. An exception also discards the ids gathered before it.
QSet<QString> readIndex(const std::optional<QByteArray>& bytes) {
    QSet<QString> out;
    if (!bytes) return out;
    try {
        const rt::Json doc = rt::parseJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
        if (!doc.is_array()) return out;
        for (const rt::Json& item : doc)
            if (auto make = jText(item)) out.insert(*make);
    } catch (...) {
        return {};
    }
    return out;
}

}  // namespace

std::shared_ptr<tk::ValueNotifier<MakeLogos::Ids>> MakeLogos::ids() { return logoIndex().ids; }

void MakeLogos::load(const tk::AssetBundle& assets) {
    LogoIndex& index = logoIndex();
    if (index.started) return;
    // Set before the value is published, so that a listener which comes back here during the
    // notification does not read the index again. It also means that a failed read is not repeated
    // until forget is called.
    index.started = true;
    index.ids->setValue(readIndex(assets.load(QString::fromLatin1(kIndex))));
}

QString MakeLogos::path(const QString& makeId) { return QStringLiteral("assets/makes/") + makeId + QStringLiteral(".webp"); }

void MakeLogos::forget() {
    LogoIndex& index = logoIndex();
    index.started = false;
    // The notifier object stays the same, so logos already listening hear of the change and fall
    // back to their letters.
    index.ids->setValue(std::nullopt);
}

bool makeLogosOn(tk::BuildContext& context) {
    // Checked first because the lookup below is for a context that has a controller above it.
    if (!AppScope::maybeRead<GarageFacade>(context)) return true;
    // Subscribes, so that a change of the remote control redraws the logos.
    const std::optional<AppControl> control = AppScope::of<GarageFacade>(context).control();
    // With no control data at hand the logos stay on; only an explicit "off" hides them.
    return !control || !control->isOff(QStringLiteral("logos"));
}

QString makeLetter(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // The size test guards the look at the second code unit. A high surrogate without its partner
    // counts as one unit, and "škoda" gives "Š".
    const int n = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    return trimmed.left(n).toUpper();
}

namespace {

// Disc and letter scale with the logo: at size 52 the disc is 41.6 wide and the letter 18.72 high.
// The user's text scaling is kept out, since a larger letter would outgrow the fixed disc.
tk::WidgetPtr letterDisc(tk::BuildContext& context, const MakeLogoArgs& a) {
    const MerLook look = MerLook::of(context);
    const double d = 0.8 * a.size;
    return tk::SizedBox(
        {.width = d,
         .height = d,
         .child = tk::DecoratedBox(
             {.decoration = {.color = look.vivid(), .shape = tk::BoxShape::circle},
              .child = tk::Center(tk::NoTextScale(tk::Text(makeLetter(a.name),
                                                           {.style = {.fontSize = 0.36 * a.size,
                                                                      .fontWeight = 600,
                                                                      .color = look.onVivid(),
                                                                      .height = 1.0},
                                                            .textAlign = tk::TextAlign::center,
                                                            .maxLines = 1}))),
              .key = QStringLiteral("make-letter-") + a.makeId})});
}

}  // namespace

tk::WidgetPtr MakeLogo::build(tk::BuildContext& context) const {
    // An explicit choice in the args wins over the remote control and also spares the subscription
    // to the controller.
    const bool on = args.logos ? *args.logos : makeLogosOn(context);
    // Runs before the builder below is created, so the logo that triggers the read already finds
    // the ids. With logos off the index is not read at all.
    if (on) MakeLogos::load(tk::DefaultAssetBundle::of(context));
    const double s = args.size;
    // The builder lambdas can run after this call has returned, so they hold their own copy of the
    // args.
    const MakeLogoArgs a = args;
    auto content = tk::ListenableBuilder(
        {.listenable = MakeLogos::ids(), .builder = [a, on](tk::BuildContext& ctx, const tk::WidgetPtr&) -> tk::WidgetPtr {
             const MakeLogos::Ids& ids = MakeLogos::ids()->value();
             // Needs all three: logos on, the index read, and the make listed in it. Asking for a
             // picture only when it is listed avoids a failing load for each make without one.
             const bool useLogo = on && ids && ids->contains(a.makeId);
             if (!useLogo) return letterDisc(ctx, a);
             // 12 % of the size on each side: at size 52 the inset is 6.24 and the picture is
             // 39.52 wide. A listed picture that cannot be shown still ends as the letter disc,
             // through the error builder.
             const double inset = 0.12 * a.size;
             return tk::Padding(
                 {.padding = tk::EdgeInsets::all(inset),
                  .child = tk::ExcludeSemantics(tk::Image::asset(
                      MakeLogos::path(a.makeId),
                      {.width = a.size - 2 * inset,
                       .height = a.size - 2 * inset,
                       .fit = tk::BoxFit::contain,
                       .errorBuilder = [a](tk::BuildContext& c) { return letterDisc(c, a); },
                       .key = QStringLiteral("make-logo-") + a.makeId}))});
         }});
    // The white tile is drawn around picture and letter alike and keeps the full size, so the
    // layout does not shift when one replaces the other.
    return tk::SizedBox(
        {.width = s,
         .height = s,
         .child = tk::DecoratedBox({.decoration = {.color = tk::Color(0xFFFFFFFFu),
                                                   .border = tk::BorderSide{.color = tk::Color(0xFF000000u).withAlpha(20), .width = 1},
                                                   .borderRadius = tk::BorderRadius::circular(0.26 * s)},
                                    .child = tk::Center(std::move(content))})});
}

// --- grid -------------------------------------------------------------------

std::vector<Make> MakeGrid::ordered(const std::vector<Make>& makes, const QString& lang) {
    // Both lists are filled in catalog order; for the featured makes that order is final.
    std::vector<Make> featured;
    std::vector<Make> others;
    for (const Make& m : makes) (m.popular ? featured : others).push_back(m);
    // Without a featured make the whole list stays in catalog order.
    if (!featured.empty()) {
        // Each name is folded once here instead of at every comparison. The index beside it leads
        // back to the make, so the sort moves small pairs and not whole makes.
        std::vector<std::pair<QString, std::size_t>> keys;
        keys.reserve(others.size());
        for (std::size_t i = 0; i < others.size(); ++i) keys.emplace_back(foldSearch(others[i].names.of(lang)), i);
        // Code unit by code unit; equal names keep their order.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<Make> sorted;
        sorted.reserve(others.size());
        for (const auto& k : keys) sorted.push_back(others[k.second]);
        others = std::move(sorted);
    }
    featured.insert(featured.end(), others.begin(), others.end());
    return featured;
}

std::vector<Make> MakeGrid::matching(const std::vector<Make>& makes, const QString& text, std::size_t limit) {
    const QString q = foldSearch(text.trimmed());
    // A blank text is no filter, but the limit still applies: 40 makes with a limit of 9 give the
    // first 9.
    if (q.isEmpty()) return makes.size() <= limit ? makes : std::vector<Make>(makes.begin(), makes.begin() + std::ptrdiff_t(limit));
    std::vector<Make> out;
    for (const Make& m : makes) {
        // Tested before the match, so a limit of 0 gives an empty list and the scan ends as soon
        // as enough makes are found.
        if (out.size() >= limit) break;
        // Names in every language count, so a make is found by a name other than the one
        // displayed. The text may stand anywhere within a name or alias, as both sides are folded
        // the same way.
        QStringList texts = m.names.all();
        texts += m.aliases;
        if (std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return foldSearch(t).contains(q); }))
            out.push_back(m);
    }
    return out;
}

// A width of 500 gives 4.63 and so 4 columns; 250 would give 2 and is raised to 3, 900 would give
// 8 and is held at 6. The result is never 0, which the grid relies on when it divides by it.
int MakeGrid::columnsFor(double width) { return std::clamp(int(std::floor(width / 108.0)), 3, 6); }

namespace {

class MakeCard : public tk::StatelessWidget {
public:
    MakeCard(Make make, std::function<void(const Make&)> onPick, bool logos, tk::Key key)
        : tk::StatelessWidget(std::move(key)), make(std::move(make)), onPick(std::move(onPick)), logos(logos) {}

    tk::WidgetPtr build(tk::BuildContext& context) const override {
        const MerLook look = MerLook::of(context);
        const auto& theme = tk::Theme::of(context);
        const QString name = make.names.of(L10nX::lang(context));
        // Stays empty when the grid has no onPick, so the card then has no tap action.
        tk::VoidCallback tap;
        // Copies the make and the callback, so a tap does not depend on this card object still
        // existing.
        if (onPick) tap = [pick = onPick, m = make] { pick(m); };
        // The label carries the name for assistive technology; the visible text below is excluded
        // so that it is not read out twice.
        return tk::Semantics(
            {.label = name,
             .button = true,
             .child = tk::GestureDetector(
                 {.onTap = tap,
                  .child = tk::DecoratedBox(
                      {.decoration = {.color = look.tile(),
                                      .border = tk::BorderSide{.color = look.hair(), .width = 1},
                                      .borderRadius = tk::BorderRadius::circular(16)},
                       .child = tk::Padding(
                           {.padding = tk::EdgeInsets::symmetric(10, 6),
                            .child = tk::Column(
                                {.mainAxisAlignment = tk::MainAxisAlignment::center,
                                 .mainAxisSize = tk::MainAxisSize::min,
                                 .spacing = 6,
                                 .children = {MakeLogo({.makeId = make.id, .name = name, .size = 52, .logos = logos}),
                                              tk::ExcludeSemantics(tk::Text(
                                                  name, {.style = theme.textTheme.labelMedium.merge(
                                                             {.fontWeight = 600, .color = look.title()}),
                                                         .textAlign = tk::TextAlign::center,
                                                         .maxLines = 2,
                                                         .overflow = tk::TextOverflow::ellipsis}))}})})})})});
    }

    Make make;
    std::function<void(const Make&)> onPick;
    bool logos;
};

class MakeGridState : public tk::State<MakeGrid> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const MakeGridArgs& a = widget().args;
        const QString lang = L10nX::lang(context);
        const AppLocalizations& l = L10nX::l(context);
        const MerLook look = MerLook::of(context);
        const auto& theme = tk::Theme::of(context);
        // Asked here even when nothing is shown, which ties the whole grid to the remote control:
        // a change redraws cards and note together.
        const bool logos = makeLogosOn(context);

        // Ordered before the search, so that the limit cuts off the other makes before the
        // featured ones.
        const std::vector<Make> all = MakeGrid::ordered(a.makes, lang);
        const bool searching = !a.query.trimmed().isEmpty();
        std::vector<Make> shown;
        if (searching) {
            // A negative limit becomes 0; cast directly to an unsigned size it would turn into a
            // huge one and let everything through.
            shown = MakeGrid::matching(all, a.query, std::size_t(std::max(0, a.searchLimit)));
        } else if (expanded_ || int(all.size()) <= a.collapsedCount) {
            shown = all;
        } else {
            // Reached only when there are more makes than collapsedCount, so the end of the range
            // lies within the list; a negative count shows none.
            shown.assign(all.begin(), all.begin() + std::max(0, a.collapsedCount));
        }

        std::vector<tk::WidgetPtr> children;
        // Copies for the layout lambda, which runs once the width is known and must not reach back
        // into the args.
        const auto pick = a.onPick;
        const QString prefix = a.keyPrefix;
        children.push_back(tk::LayoutBuilder([shown, pick, prefix, logos](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            const int columns = MakeGrid::columnsFor(c.maxWidth);
            // Empty boxes fill up the last row, so that its cards stay as wide as those above: 14
            // makes in 4 columns get 2 boxes, 12 get none.
            std::vector<tk::WidgetPtr> cards;
            for (const Make& m : shown) cards.push_back(MakeCard(m, pick, logos, prefix + QStringLiteral("-") + m.id));
            while (!cards.empty() && cards.size() % std::size_t(columns) != 0) cards.push_back(tk::SizedBox::shrink());
            return tk::Grid({.columns = columns, .spacing = 8, .runSpacing = 8, .equalHeightRows = true, .children = std::move(cards)});
        }));
        // Offered only while the list is really cut short. With 40 makes and a collapsed count of
        // 12, the grid shows 12 and the button says "(40)", the full number.
        if (!searching && !expanded_ && int(all.size()) > a.collapsedCount) {
            children.push_back(tk::Align(
                {.alignment = tk::Alignment::center(),
                 .child = tk::TextButton({.onPressed = [this] { setState([this] { expanded_ = true; }); },
                                          .child = tk::Text(l.pickAllMakes() + QStringLiteral(" (") +
                                                            ltrIsolate(QString::number(all.size())) + QStringLiteral(")")),
                                          .key = prefix + QStringLiteral("-all")})}));
        }
        // The note about logos has no place where only letters are drawn by choice or where a
        // search found nothing.
        if (logos && !shown.empty()) {
            children.push_back(tk::Text(l.makeLogosNote(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}),
                                                            .key = prefix + QStringLiteral("-note")}));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = std::move(children)});
    }

private:
    // Set by the button and not cleared again, so after a search the list comes back expanded. It
    // lasts as long as this state object.
    bool expanded_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> MakeGrid::createState() const { return std::make_unique<MakeGridState>(); }

}  // namespace mer
