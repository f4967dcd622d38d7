/*
 * Shows the banners the directory offers for one slot and tells the controller what happens to
 * them. The strip asks the directory for its list twice: once in build to draw the cards, and once
 * in reportViews to report them as viewed after the frame. A card has two ways out: a tap goes
 * through BannerCard::open, which reports it and then opens a page or a link, and the close button
 * asks the controller to dismiss the banner. The strip keeps no list of its own, so a dismissed
 * banner leaves with the next rebuild.
 */
#include "lib/ui/shell/banners.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"

#include <QUrl>
#include <algorithm>

namespace mer {
namespace {

class BannerStripState : public tk::State<BannerStrip> {
public:
    // The strip's banners change with the controller's notices (a refresh, a
    // hide) and with its place; a rebuild alone shows the same ones.
    void didChangeDependencies() override { reportViews(); }
    void didUpdateWidget(const BannerStrip&) override { reportViews(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        std::vector<BannerAd> banners = app.directory().bannersFor(widget().args.slot);
        // The padding is applied in the two cases below and not around the whole strip, so a slot
        // without banners leaves no gap.
        if (banners.empty()) return tk::SizedBox::shrink();
        if (banners.size() == 1) return tk::Padding({.padding = widget().args.padding, .child = BannerCard(banners.front())});

        const int count = int(banners.size());
        // The list can shrink while page_ still holds the old position. With page_ at 2 and one of
        // three banners hidden, count is 2 and the clamp gives 1, so a mark is still lit. At least
        // two banners are left at this point, so the range is valid.
        const int marked = std::clamp(page_, 0, count - 1);
        std::vector<tk::WidgetPtr> cards;
        for (const BannerAd& b : banners) cards.push_back(BannerCard(b));
        const tk::Color ink = tk::Theme::of(ctx).colorScheme.onSurface;
        std::vector<tk::WidgetPtr> marks;
        for (int i = 0; i < count; ++i) {
            const bool on = i == marked;
            // The key names the position and not the banner, so a mark keeps its identity when the
            // set of banners changes.
            marks.push_back(tk::AnimatedValue<double>(
                {.value = on ? 1.0 : 0.0,
                 .duration = rt::milliseconds(200),
                 .builder = [ink](tk::BuildContext&, const double& t) -> tk::WidgetPtr {
                     // An unlit mark (t = 0) is 6 wide at opacity 0.25 and the lit one (t = 1) is
                     // 16 wide at 0.70; halfway through the change a mark is 11 wide at 0.475.
                     return tk::Padding({.padding = tk::EdgeInsets::symmetric(2, 0),
                                         .child = tk::ShapedBox({.shape = tk::ShapeBorder::stadium(),
                                                                 .color = ink.withOpacity(0.25 + 0.45 * t),
                                                                 .child = tk::SizedBox({.width = 6 + 10 * t, .height = 6})})});
                 },
                 .key = "banner-mark-" + QString::number(i)}));
        }
        // With marks the strip is 12 taller than a single card: 104 for the cards, 6 for the gap
        // and 6 for the marks, plus the padding. The page view and the cards both take their
        // height from kHeight, so they change together.
        return tk::Padding(
            {.padding = widget().args.padding,
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .children = {tk::SizedBox({.height = BannerStrip::kHeight,
                                                             .child = tk::PageView({.controller = controller_,
                                                                                    .children = std::move(cards),
                                                                                    .onPageChanged = [this](int p) { setState([&] { page_ = p; }); },
                                                                                    .key = "banner-pages"})}),
                                               tk::SizedBox({.height = 6}),
                                               tk::ExcludeSemantics(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                                             .children = std::move(marks)}))}})});
    }

    int page() const { return page_; }

private:
    // Every banner of the strip counts as viewed, not only the one on screen,
    // after the frame that shows them: once per showing of a set of banners
    // on a day (the directory counts each banner once a day).
    void reportViews() {
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        std::vector<BannerAd> banners = app.directory().bannersFor(widget().args.slot);
        // Stands for one showing: the day, then each id after a space, so banners 7 and 12 add " 7
        // 12". The space keeps ids 1 and 23 apart from 12 and 3. Order counts too, so the same
        // banners in another order make a new showing. No banners leave it empty.
        QString showing;
        if (!banners.empty()) {
            showing = app.directory().today();
            for (const BannerAd& b : banners) showing += u' ' + QString::number(b.id);
        }
        if (showing == reported_) return;
        // Stored before the report runs, so a second call in the same frame queues nothing more.
        // An empty showing is stored as well: if the banners go away and the same ones return that
        // day, they differ from the empty string and are reported again.
        reported_ = showing;
        if (banners.empty()) return;
        // The callback holds its own copy of the list, so it reports the banners of this showing
        // even if the directory changes before the frame ends.
        addPostFrameCallback([this, &app, banners] { run(app.bannersViewed(banners)); });
    }

    // The last page the page view announced. It may lie past the end of a shorter list, so build
    // clamps it before use.
    int page_ = 0;
    QString reported_;  // the day and the ids of the banners last reported
    // Kept in the state so that each build hands over the same controller; it starts at page 0, in
    // step with page_.
    std::shared_ptr<tk::PageController> controller_ = std::make_shared<tk::PageController>(0);
};

}  // namespace

std::unique_ptr<tk::StateBase> BannerStrip::createState() const { return std::make_unique<BannerStripState>(); }

tk::WidgetPtr BannerCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& scheme = theme.colorScheme;
    const MerStyle style = MerStyle::of(ctx);
    const auto ref = ctx.ref();

    const QString title = banner.titles.of(lang);
    const QString body = banner.bodies.of(lang);
    QString label = l.adLabel();
    // An absent or empty sponsor leaves the bare label, without a dangling dot.
    if (banner.sponsor && !banner.sponsor->isEmpty()) label += QStringLiteral(" · ") + *banner.sponsor;
    const bool tappable = banner.action != u"none";

    // The picture's place: the sponsor block until there is a picture to show.
    const double pictureWidth = banner.imageUrl ? 108 : 76;
    tk::WidgetPtr picture = tk::SizedBox({.width = pictureWidth,
                                          .child = tk::ColoredBox(scheme.secondaryContainer,
                                                                  tk::Center(tk::Icon(merIcon(glyph::ad_units),
                                                                                      {.size = 28, .color = scheme.onSecondaryContainer}))),
                                          .key = "banner-picture-" + QString::number(banner.id)});

    std::vector<tk::WidgetPtr> lines{
        tk::Text(label, {.style = theme.textTheme.labelSmall.merge({.color = scheme.onSurfaceVariant}), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
        tk::Text(title, {.style = theme.textTheme.titleSmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
    };
    if (!body.isEmpty()) lines.push_back(tk::Text(body, {.style = theme.textTheme.bodySmall, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis}));
    // One sentence for screen readers, in the order label, title, body. The content below excludes
    // the semantics of its children, so any text added to the lines must be added here too or it
    // stays unspoken.
    QString spoken = label + QStringLiteral(". ") + title;
    if (!body.isEmpty()) spoken += QStringLiteral(". ") + body;

    tk::WidgetPtr content = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                     .children = {picture,
                                                  tk::Expanded(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 12, .top = 10, .end = 4, .bottom = 10},
                                                                            .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                                                                 .crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                                 .spacing = 2,
                                                                                                 .children = std::move(lines)})}))}});
    // The handlers outlive this call, so they carry a copy of the banner and do not reach back
    // into the widget.
    const BannerAd b = banner;
    content = tk::Semantics({.label = spoken,
                             .button = tappable,
                             .excludeSemantics = true,
                             .child = tk::GestureDetector({.onTap = tappable ? tk::VoidCallback([ref, b] {
                                                               runWhileMounted(ref, [&] { return BannerCard::open(ref, b); });
                                                           })
                                                                             : tk::VoidCallback(),
                                                           .child = content})});
    // The close button stands beside the content and not inside it: there its tap would compete
    // with the card's own, and the excluded semantics would hide it from screen readers.
    auto close = tk::IconButton({.icon = tk::Icon(merIcon(glyph::close), {.size = 18}),
                                 .onPressed = [ref, b] {
                                     if (!ref) return;
                                     // Hidden in every place until the local day ends.
                                     DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(*ref);
                                     runWhileMounted(ref, [&] { return app.dismissBanner(b); });
                                 },
                                 .tooltip = l.adClose(),
                                 .iconSize = 18,
                                 .key = "banner-close-" + QString::number(banner.id)});
    return tk::SizedBox(
        {.height = BannerStrip::kHeight,
         .child = tk::ShapedBox({.shape = style.box(22, tk::BorderSide{.color = scheme.outlineVariant, .width = 1}),
                                 .color = scheme.surfaceContainer,
                                 .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                   .children = {tk::Expanded(content), close}})})});
}

// Both parameters are taken by value because a coroutine keeps them in its frame; references could
// dangle once it suspends.
rt::Task<void> BannerCard::open(tk::ContextRef context, BannerAd banner) {
    if (!context) co_return;
    DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(*context);
    // The report is started but not awaited, so the page or link need not wait for it. It comes
    // before the lookup, so a tap counts even when nothing can be opened.
    runWhileMounted(context, [&] { return app.bannerTapped(banner); });
    if (banner.action == u"center") {
        // Stays null when the banner names no centre or the directory no longer has it, and then
        // no page opens. The loop runs to the end, so the last match would win among equal ids.
        const ServiceCenter* found = nullptr;
        for (const ServiceCenter& c : app.directory().directory().centers)
            if (banner.centerId && c.id == *banner.centerId) found = &c;
        if (!found) co_return;
        // The pointer leads into the directory's list, which may change while the page is open, so
        // it must not be read after the co_await.
        auto page = pushRoute(context, CenterDetailPage{.center = *found});
        co_await std::move(page);
        co_return;
    }
    const QString value = banner.actionValue.value_or(QString());
    QUrl uri;
    // The same value is read by action: as a number for the phone and whatsapp links, or as the
    // address itself for url. Any other action ends here, with its tap already reported.
    if (banner.action == u"phone") uri = phoneUri(value);
    else if (banner.action == u"whatsapp") uri = whatsappUri(value);
    else if (banner.action == u"url") uri = QUrl(value);
    else co_return;
    co_await openLink(*context, uri);
}

}  // namespace mer
