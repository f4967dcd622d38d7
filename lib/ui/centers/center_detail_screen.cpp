/*
 * Builds the page of one service centre as a column of sections, leaving out several of them when
 * the centre has no data for them. The rating runs through most of the types here: a star tapped
 * in RatingPanel starts rate, which opens RateSheet with that many stars; the sheet pops a
 * RatingDraft, and rate sends it through AssistantFacade and reports the outcome in a snack bar.
 * The panel reads the owner's stars from the directory's ratings and keeps none itself. OfferCard
 * draws a single offer, with a button that copies its code.
 */
#include "lib/ui/centers/center_detail_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/style.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {
namespace center_detail_detail {

// The shared frame of the page's sections: a bold title over the content, stretched to the page's
// width. The content is moved in, so the caller's pointer is empty afterwards. The key is optional
// and lands on the whole column, title included.
tk::WidgetPtr section(tk::BuildContext& ctx, const QString& title, tk::WidgetPtr content, tk::Key key = {}) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 8,
                       .children = {tk::Text(title, {.style = text.titleSmall.merge({.fontWeight = 600})}), std::move(content)},
                       .key = std::move(key)});
}

// The text is expanded to take the width left beside the icon, so a long address or line of hours
// wraps there. Aligning to the start keeps the icon level with the first line.
tk::WidgetPtr iconLine(tk::BuildContext& ctx, char32_t icon, const QString& text, tk::Key key = {}) {
    const MerLook look = MerLook::of(ctx);
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 8,
                    .children = {tk::Icon(merIcon(icon), {.size = 18, .color = look.muted()}), tk::Expanded(tk::Text(text))},
                    .key = std::move(key)});
}

// The sheet in which the owner picks stars and may write a note.
class RateSheet : public tk::StatefulWidget {
public:
    // Holds what the sheet was opened with: the centre and the tapped star. Later taps change the
    // state's own number, not this one.
    RateSheet(ServiceCenter center, qint64 stars) : center(std::move(center)), stars(stars) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ServiceCenter center;
    qint64 stars;
};

// Holds the choice and the note while the sheet is open. Nothing is sent from here: the send
// button only pops the draft, and the waiting rate task does the rest.
class RateSheetState : public tk::State<RateSheet> {
public:
    // Taken once when the state is created, so a rebuild does not put the first choice back over a
    // later one.
    void initState() override { chosen_ = widget().stars; }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> stars;
        // Stars up to the chosen number are filled: with 3 chosen, 1 to 3 are filled and 4 and 5
        // are outlined. The handler captures n by value, because the loop variable is gone by the
        // time of a tap. A tap replaces the choice and redraws the row, so it can go down as well
        // as up.
        for (qint64 n = 1; n <= 5; ++n)
            stars.push_back(tk::IconButton({.icon = tk::Icon(n <= chosen_ ? merIconFill(glyph::star) : merIcon(glyph::star_border),
                                                             {.size = 38, .color = n <= chosen_ ? theme.colorScheme.primary : MerLook::of(ctx).muted()}),
                                            .onPressed = [this, n] { setState([&] { chosen_ = n; }); },
                                            .tooltip = QString::number(n) + QStringLiteral(" / 5"),
                                            .key = QStringLiteral("sheet-rate-") + QString::number(n)}));
        const tk::ContextRef ref = ctx.ref();
        return tk::SingleChildScrollView(
            {.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
             .child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 12,
                  .children = {tk::Text(widget().center.names.of(L10nX::lang(ctx)), {.style = theme.textTheme.titleMedium.merge({.fontWeight = 600})}),
                               tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center, .children = std::move(stars)}),
                               tk::TextField({.controller = comment_,
                                              .decoration = {.labelText = l.centerRateComment()},
                                              .keyboardType = tk::TextInputType::multiline,
                                              .maxLines = 3, .minLines = 2,
                                              .maxLength = 500,
                                              .key = "rate-comment"}),
                               tk::Text(l.centerRateHint(), {.style = theme.textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()})}),
                               tk::FilledButton({.onPressed = [this, ref] {
                                                     // The draft is filled by position, the note first
                                                     // and the stars second. Popping it with the route is
                                                     // what gives the waiting rate task a value; a blank
                                                     // note is passed on as it is.
                                                     if (ref) tk::Navigator::pop(*ref, RatingDraft{comment_->text(), chosen_});
                                                 },
                                                 .child = tk::Text(l.centerRateSend()),
                                                 .key = "rate-send"})}})});
    }

private:
    qint64 chosen_ = 0;
    // Kept in the state and not made in build, because every star tap rebuilds the sheet and a new
    // controller would lose the text typed so far.
    std::shared_ptr<tk::TextEditingController> comment_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> RateSheet::createState() const { return std::make_unique<RateSheetState>(); }

// Opens the sheet with `stars` chosen and sends what comes back.
rt::Task<void> rate(tk::ContextRef ref, ServiceCenter center, qint64 stars) {
    if (!ref) co_return;
    // Looked up while the context is known to be alive and kept across the waits. The pointer does
    // not own the facade, which must outlive this task.
    AssistantFacade* app = &AppScope::read<AssistantFacade>(*ref);
    // The builder keeps its own copies of the centre and the stars, so it can make the sheet
    // without reaching into this coroutine's frame.
    auto sheet = tk::showModalBottomSheet<RatingDraft>(
        *ref, [center, stars](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<RateSheet>(center, stars); },
        {.showDragHandle = true, .isScrollControlled = true, .name = "rate-sheet"});
    // Empty when the sheet closes without a draft; the task then ends with nothing sent and no
    // message. The page may also have closed under the sheet, which ends it the same way, draft or
    // not.
    const std::optional<RatingDraft> got = co_await std::move(sheet);
    if (!got || !ref) co_return;
    const auto& l = L10nX::l(*ref);
    // Both messages are copied out before the request, so that showing one later needs no lookup
    // through a context that may have changed.
    const QString thanks = l.centerRateThanks();
    const QString failed = l.centerRateFailed();
    bool ok = false;
    // An exception from the request ends here and becomes the failure message, whatever its type,
    // so it does not leave the task.
    try {
        co_await app->rateCenter(center, got->stars, got->comment);
        ok = true;
    } catch (...) {
        ok = false;
    }
    // The page may have closed while the request ran. That drops just the message; the request has
    // already finished.
    if (ref) showSnack(*ref, ok ? thanks : failed);
}

}  // namespace center_detail_detail

tk::WidgetPtr CenterDetailScreen::build(tk::BuildContext& ctx) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& text = theme.textTheme;
    const Directory& directory = app.directory().directory();
    // The directory's current record wins over the one the page was opened with, so a newer rating
    // or offer shows up when the page rebuilds. The passed record serves when the directory no
    // longer holds the id. The result is a copy, independent of the directory's storage.
    const ServiceCenter* kept = directory.center(args.center.id);
    const ServiceCenter c = kept ? *kept : args.center;

    // The distance from the origin to the centre, or to its city.
    RankedCenter ranked{.center = c, .km = std::nullopt, .approximate = !c.point.has_value(), .tier = 0};
    const std::optional<Origin> origin = app.origin();
    // A centre without a point of its own borrows its city's. For such a centre in a known city,
    // with an exact origin, km is measured to the city and approximate stays true from the
    // initializer above. If the city is unknown too, or there is no origin, km stays empty.
    std::optional<GeoPoint> point = c.point;
    if (!point)
        if (const CityRef* city = directory.city(c.city)) point = city->point;
    if (origin && point) ranked.km = distanceKm(origin->point, *point);
    // A rough origin makes the distance rough even when the centre's point is exact. The flag is
    // only ever raised here, so it cannot clear the one set for a missing point.
    if (origin && origin->approximate) ranked.approximate = true;

    std::vector<tk::WidgetPtr> col;
    if (c.photoUrl) {
        // The shape, colour and address are taken as values now, because the layout builder calls
        // its function later, once the width is known, and this build's locals are gone by then.
        const tk::ShapeBorder shape = MerStyle::of(ctx).box(26);
        const tk::Color wait = theme.colorScheme.secondaryContainer;
        const std::optional<QString> url = c.photoUrl;
        // 16:9 of the width the page has, at most 960 wide (centred on a wider page).
        col.push_back(std::make_shared<tk::LayoutBuilder>(
            [shape, wait, url](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
                // A box 400 wide gives a photo of 400 by 225; one 1200 wide is capped and gives
                // 960 by 540. The height has to come from the width, since a scrolling list sets
                // no limit on height.
                const double width = std::min(box.maxWidth, 960.0);
                return tk::Center(tk::SizedBox({.width = width,
                                                .height = width * 9.0 / 16.0,
                                                .child = DirectoryImage({.url = url,
                                                                                 .placeholder = tk::ShapedBox({.shape = shape, .color = wait, .clip = false}),
                                                                                 .shape = shape})}));
            },
            "center-photo"));
    }
    col.push_back(tk::Text(c.names.of(lang), {.style = text.headlineSmall.merge({.fontWeight = 600}), .key = "center-name"}));
    std::vector<tk::WidgetPtr> place;
    // The badge and the place share a wrap, so on a narrow page the place moves to the next line
    // instead of being squeezed.
    if (c.verified) place.push_back(TagChip({.label = l.centerVerified(), .icon = merIconFill(glyph::verified), .selected = true, .key = "center-verified"}));
    place.push_back(tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                             .spacing = 4,
                             .children = {tk::Icon(merIcon(glyph::place), {.size = 16, .color = MerLook::of(ctx).muted()}),
                                          tk::Text(placeLine(l, lang, directory, ranked), {.key = "center-place"})}}));
    col.push_back(tk::Wrap({.spacing = 10, .runSpacing = 6, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(place)}));
    col.push_back(CenterActions({.center = c, .prominent = true}));

    // Without offers the title is left out as well, so no empty section appears. The cards keep
    // the order of the centre's list.
    if (!c.offers.empty()) {
        std::vector<tk::WidgetPtr> offers;
        for (const CenterOffer& o : c.offers) offers.push_back(std::make_shared<OfferCard>(o));
        col.push_back(center_detail_detail::section(ctx, l.offersTitle(), tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(offers)})));
    }
    col.push_back(center_detail_detail::section(ctx, l.centerRate(), std::make_shared<RatingPanel>(c, "center-rating")));
    if (c.repairs) {
        // The line takes the repairs that held and the sum of both outcomes: 8 held and 2 returned
        // are passed as 8 and 10.
        const qint64 held = c.repairs->held;
        const qint64 total = held + c.repairs->returned;
        col.push_back(center_detail_detail::section(ctx, l.centerRepairs(),
                              tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .spacing = 4,
                                          .children = {center_detail_detail::iconLine(ctx, glyph::check_circle, l.centerRepairsLine(held, total)),
                                                       tk::Text(l.centerRepairsNote(), {.style = text.bodySmall.merge({.color = MerLook::of(ctx).muted()})})}}),
                              "center-repairs"));
    }
    // The test is for any text at all, not for one in the current language; which entry is shown
    // is left to of(lang).
    if (!c.descriptions.entries().empty()) col.push_back(center_detail_detail::section(ctx, l.centerAbout(), tk::Text(c.descriptions.of(lang)), "center-about"));
    std::vector<tk::WidgetPtr> services;
    for (const QString& s : c.services) services.push_back(ServiceChip({.service = s}));
    col.push_back(center_detail_detail::section(ctx, l.centerServices(), tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(services)}), "center-services"));
    QStringList makes;
    const CatalogBundle& catalog = app.catalog().bundle();
    // The centre stores make ids, and the names come from the catalog bundle. An id the bundle
    // does not hold is skipped, and if none is found the whole section is left out below.
    for (const QString& id : c.makeIds)
        if (const Make* m = catalog.make(id)) {
            const std::optional<LocalizedText::Entry> name = m->names.resolve(lang);
            makes.push_back(name ? name->second : QString());
        }
    // The separator is the Arabic comma, U+060C, followed by a space.
    if (!makes.isEmpty()) col.push_back(center_detail_detail::section(ctx, l.centerMakes(), tk::Text(makes.join(QStringLiteral("\u060C ")), {.key = "center-makes-line"}), "center-makes"));
    if (!c.hours.entries().empty()) col.push_back(center_detail_detail::section(ctx, l.centerHours(), center_detail_detail::iconLine(ctx, glyph::schedule, c.hours.of(lang)), "center-hours"));
    if (!c.addresses.entries().empty()) col.push_back(center_detail_detail::section(ctx, l.centerAddress(), center_detail_detail::iconLine(ctx, glyph::place, c.addresses.of(lang)), "center-address"));

    // The list has a single child, a column with all the sections, so the spacing of 14 falls
    // between sections and none is needed inside them.
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(c.names.of(lang), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = "center-title"})}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                               .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                        .spacing = 14,
                                                                        .children = std::move(col)})}})});
}

// Shows the centre's average, or a line saying there is none, above five stars that carry the
// owner's own rating. Watching the facade in build is what lets a new rating show here; a tap
// itself changes nothing in the panel.
tk::WidgetPtr RatingPanel::build(tk::BuildContext& ctx) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    // Held in a named variable so that the iterator from find and the end it is compared with
    // belong to one container that lives as long as both.
    const auto mine = app.directory().myRatings();
    const auto it = mine.find(center.id);
    // Zero stands for not rated: it lies below the first star, so all five are outlined and the
    // caption after them is left out.
    const qint64 own = it == mine.end() ? 0 : it->second;
    std::vector<tk::WidgetPtr> col;
    // With no ratings the average has no meaning, so a text takes the place of the badge and the
    // count.
    if (center.count < 1) {
        col.push_back(tk::Text(l.centerRatingNone(), {.key = "center-rating-none"}));
    } else {
        col.push_back(tk::Row({.spacing = 8,
                               .children = {RatingBadge({.average = center.average, .count = center.count, .key = "center-rating-badge"}),
                                            tk::Text(l.centerRatingCount(center.count), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}}));
    }
    std::vector<tk::WidgetPtr> stars;
    const tk::ContextRef ref = ctx.ref();
    for (qint64 n = 1; n <= 5; ++n) {
        const bool filled = n <= own;
        // Copied for the handler, which can run after this widget has been replaced. Tapping star
        // 4 passes 4 to the sheet as its first choice; no rating is sent until the owner confirms
        // there.
        const ServiceCenter c = center;
        stars.push_back(tk::IconButton({.icon = tk::Icon(filled ? merIconFill(glyph::star) : merIcon(glyph::star_border),
                                                         {.size = 30, .color = filled ? theme.colorScheme.primary : look.muted()}),
                                        .onPressed = [ref, c, n] { runWhileMounted(ref, [&] { return center_detail_detail::rate(ref, c, n); }); },
                                        .tooltip = QString::number(n) + QStringLiteral(" / 5"),
                                        .key = QStringLiteral("rate-") + QString::number(n)}));
    }
    if (own > 0) stars.push_back(tk::Text(l.centerYourRating(), {.style = theme.textTheme.bodySmall, .key = "center-your-rating"}));
    col.push_back(tk::Wrap({.crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(stars)}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(col)});
}

// Draws the offer on the secondary container colour, with the matching foreground for its texts
// and icons. The code is the exception: it sits in a box of the surface colour, so it does not
// take that foreground. Body, end date and code are each left out when the offer has none.
tk::WidgetPtr OfferCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& scheme = theme.colorScheme;
    const tk::Color fg = scheme.onSecondaryContainer;
    // The offer's id goes into the keys of the code and its copy button, so several cards on one
    // page do not share a key.
    const QString id = QString::number(offer.id);
    std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 8,
                                            .children = {tk::Icon(merIcon(glyph::local_offer), {.size = 20, .color = fg}),
                                                         tk::Expanded(tk::Text(offer.titles.of(lang), {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600, .color = fg})}))}})};
    const QString body = offer.bodies.of(lang);
    if (!body.isEmpty()) col.push_back(tk::Text(body, {.style = {.color = fg}}));
    if (offer.endsOn) col.push_back(tk::Text(l.offerUntil(fmtDay(ctx, offer.endsOn)), {.style = theme.textTheme.bodySmall.merge({.color = fg})}));
    if (offer.code) {
        const QString code = *offer.code;
        const tk::ContextRef ref = ctx.ref();
        // Text and code are copied into the handler, which then needs the context only for the
        // clipboard and the snack bar.
        const QString copied = l.offerCopied();
        // The code is laid out left to right whatever the language, so its characters keep their
        // order on a right-to-left page. The flexible box takes no more width than the code needs
        // and leaves room for the button.
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Flexible({.child = tk::Container({.padding = tk::EdgeInsets::symmetric(12, 6),
                                                                                   .decoration = tk::BoxDecoration{.color = scheme.surface,
                                                                                                                   .borderRadius = tk::BorderRadius::circular(8)},
                                                                                   .child = tk::Text(code, {.style = theme.textTheme.titleSmall.merge({.letterSpacing = 2}),
                                                                                                            .textDirection = tk::TextDirection::ltr,
                                                                                                            .key = QStringLiteral("offer-code-") + id})})}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::content_copy), {.size = 20, .color = fg}),
                                                            .onPressed = [ref, code, copied] {
                                                                // A tap can arrive after the card has left the tree,
                                                                // and the reference must not be dereferenced then.
                                                                if (!ref) return;
                                                                if (auto clip = tk::PlatformScope::of(*ref).clipboard) clip->setText(code);
                                                                showSnack(*ref, copied);
                                                            },
                                                            .tooltip = copied,
                                                            .key = QStringLiteral("offer-copy-") + id})}}));
        col.push_back(tk::Text(l.offerCodeHint(), {.style = theme.textTheme.bodySmall.merge({.color = fg})}));
    }
    return tk::Container({.padding = tk::EdgeInsets::all(14),
                          .decoration = tk::BoxDecoration{.color = scheme.secondaryContainer, .borderRadius = tk::BorderRadius::circular(18)},
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)})});
}

}  // namespace mer
