#include "lib/ui/centers/centers_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/papers/emergency_screen.h"
#include "lib/ui/shell/banners.h"
#include "lib/ui/shell/mer_icons.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widget_memo.h"
#include "toolkit/widgets.h"

#include <QSet>
#include <algorithm>

namespace mer {
namespace centers_screen_detail {

class CentersViewState : public tk::State<CentersView> {
public:
    void initState() override { service_ = widget().args.service; }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        AssistantFacade& assistant = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const Directory& directory = app.directory().directory();
        const std::optional<Origin> origin = app.origin();
        const std::optional<QString> makeId = makeIdOf(app.catalog().bundle(), app.currentVariant());
        std::optional<QString> cityKey;
        if (!assistant.holdsMyLocation()) {
            const std::optional<QString> stored = app.directory().cityKey();
            if (stored && directory.city(stored)) cityKey = stored;
        }
        const Offered& offer = offeredIn(app.directory());
        const QSet<QString>& offered = offer.services;
        const bool anyOffers = offer.anyOffers;
        const QStringList& present = offer.present;
        const QStringList wanted = service_ ? QStringList{*service_} : QStringList{};
        // Ranked by place in the directory: a card is made only when its row is shown.
        std::vector<RankedIndex> ranked = rankerFor(app.directory()).rank(directory, origin, wanted, cityKey, makeId);
        std::erase_if(ranked, [&](const RankedIndex& r) {
            return (service_ && r.tier == 2) || (withOffers_ && directory.centers[r.index].offers.empty());
        });

        // The parts above the cards that a filter change leaves as they are
        // are the very widgets of the last build: the list passes over them.
        std::vector<tk::WidgetPtr> head;
        const bool anyTowing = offered.contains(QStringLiteral("towing"));
        if (!widget().args.service && anyTowing) head.push_back(memo_.get(QStringLiteral("emergency"), {}, [] { return EmergencyEntry(); }));
        head.push_back(memo_.get(QStringLiteral("origin"), {}, [] { return OriginBar(); }));
        if (!present.isEmpty()) head.push_back(chipsRow(ctx, anyOffers, present));
        head.push_back(memo_.get(QStringLiteral("banners"), {}, [] { return BannerStrip({.slot = QStringLiteral("centers")}); }));
        if (directory.centers.empty()) {
            head.push_back(EmptyNote(merIcon(glyph::storefront), l.centersEmpty(), "centers-empty"));
        } else if (ranked.empty()) {
            head.push_back(EmptyNote(merIcon(glyph::storefront), l.centersEmptyFilter(), "centers-empty-filter"));
        } else {
            head.push_back(tk::Text(l.centersCount(qint64(ranked.size())),
                                    {.style = text.bodySmall.merge({.color = MerLook::of(ctx).muted()}), .key = "centers-count"}));
        }
        for (std::size_t i = 0; i < head.size(); ++i) {
            const double top = i == 0 ? 16.0 : 5.0;
            head[i] = memo_.get(QStringLiteral("row-") + QString::number(i), tk::WidgetMemo::of(head[i]) + QString::number(top), [&] {
                return tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = top, .right = 16, .bottom = 5}, .child = head[i]});
            });
        }
        // The cards are built as they scroll into view: a directory may hold thousands.
        auto rows = std::make_shared<const std::vector<tk::WidgetPtr>>(std::move(head));
        auto cards = std::make_shared<const std::vector<RankedIndex>>(std::move(ranked));
        const std::optional<QString> service = service_;
        AssistantFacade* facade = &assistant;
        return tk::RefreshIndicator(
            {.onRefresh = [facade] { return facade->refreshDirectory(); },
             .child = tk::ListView::builder(
                 {.itemCount = int(rows->size() + cards->size()),
                  .itemBuilder = [rows, cards, service](tk::BuildContext& b, int i) -> tk::WidgetPtr {
                      const std::size_t at = std::size_t(i);
                      if (at < rows->size()) return (*rows)[at];
                      // Read the directory as it is now: a refresh may have replaced it since the list was made.
                      std::optional<RankedCenter> card = rankedAt(AppScope::of<DiagnosisFacade>(b).directory().directory(), (*cards)[at - rows->size()]);
                      if (!card) return tk::SizedBox({});
                      // The row's padding holds the 6 above and below a section card keeps.
                      return tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 11, .right = 16, .bottom = 11},
                                          .child = CenterCard({.ranked = std::move(*card), .service = service})});
                  },
                  .itemExtent = 180,
                  .measureRows = true,
                  // Only the cards in view: a filter change builds no card
                  // below it, and a scroll builds each card as it comes in.
                  .cacheExtent = 0,
                  .itemKey = [rows, cards](int i) -> tk::Key {
                      const std::size_t at = std::size_t(i);
                      if (at < rows->size()) return tk::Key(QStringLiteral("centers-head-") + QString::number(i));
                      return tk::Key(QStringLiteral("centers-row-") + QString::number((*cards)[at - rows->size()].id));
                  },
                  .key = "centers-list"})});
    }

private:
    // What the chips and the towing entry need of the whole directory.
    struct Offered {
        const DirectoryRepo* repo = nullptr;
        quint64 revision = 0;
        QSet<QString> services;  // offered by at least one centre
        bool anyOffers = false;
        QStringList present;  // the directory's services that some centre offers, in its order
    };

    // One pass over the centres, made again only when the directory is
    // replaced: a filter change does not walk thousands of centres for it.
    const Offered& offeredIn(const DirectoryRepo& repo) {
        if (offered_ && offered_->repo == &repo && offered_->revision == repo.revision()) return *offered_;
        Offered o{.repo = &repo, .revision = repo.revision()};
        const Directory& directory = repo.directory();
        for (const ServiceCenter& c : directory.centers) {
            for (const QString& s : c.services)
                if (!o.services.contains(s)) o.services.insert(s);
            o.anyOffers = o.anyOffers || !c.offers.empty();
        }
        for (const QString& s : directory.services)
            if (o.services.contains(s)) o.present.push_back(s);
        offered_ = std::move(o);
        return *offered_;
    }

    // What ranking reads of the centres, made again only when the directory
    // is replaced: a filter change ranks without reading their texts.
    CenterRanker& rankerFor(const DirectoryRepo& repo) {
        if (!ranker_ || ranker_->repo != &repo || ranker_->revision != repo.revision())
            ranker_.emplace(Ranker{.repo = &repo, .revision = repo.revision(), .ranker = CenterRanker(repo.directory())});
        return ranker_->ranker;
    }

    tk::WidgetPtr chipsRow(tk::BuildContext& ctx, bool anyOffers, const QStringList& present) {
        const auto& l = L10nX::l(ctx);
        // A chip is made again only when its label or its choice changes.
        const auto flag = [](bool on) { return on ? QStringLiteral("1:") : QStringLiteral("0:"); };
        std::vector<tk::WidgetPtr> chips{memo_.get(QStringLiteral("service-all"), flag(!service_) + l.centersAllServices(), [&] {
            return tk::FilterChip({.label = l.centersAllServices(),
                                   .avatar = tk::Icon(merIcon(glyph::apps), {.size = 18}),
                                   .selected = !service_,
                                   .onSelected = [this](bool) { setState([this] { service_.reset(); }); },
                                   .showCheckmark = false,
                                   .key = "service-all"});
        })};
        if (anyOffers)
            chips.push_back(memo_.get(QStringLiteral("centers-offers"), flag(withOffers_) + l.centersWithOffers(), [&] {
                return tk::FilterChip({.label = l.centersWithOffers(),
                                       .avatar = tk::Icon(withOffers_ ? merIconFill(glyph::local_offer) : merIcon(glyph::local_offer), {.size = 18}),
                                       .selected = withOffers_,
                                       .onSelected = [this](bool) { setState([this] { withOffers_ = !withOffers_; }); },
                                       .showCheckmark = false,
                                       .key = "centers-offers"});
            }));
        for (const QString& s : present) {
            const bool chosen = service_ == std::optional<QString>(s);
            const QString label = serviceName(l, s);
            chips.push_back(memo_.get(QStringLiteral("service-") + s, flag(chosen) + label, [&] {
                return tk::FilterChip({.label = label,
                                       .avatar = tk::Icon(MerIcons::service(s), {.size = 18}),
                                       .selected = chosen,
                                       .onSelected = [this, s, chosen](bool) {
                                           setState([&] {
                                               if (chosen)
                                                   service_.reset();
                                               else
                                                   service_ = s;
                                           });
                                       },
                                       .showCheckmark = false,
                                       .key = QStringLiteral("service-") + s});
            }));
        }
        // The toolkit has no sideways scroller: on the desktop's width the
        // chips wrap onto a second line instead.
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips), .key = "centers-chips"});
    }

    std::optional<QString> service_;
    bool withOffers_ = false;
    tk::WidgetMemo memo_;
    std::optional<Offered> offered_;
    struct Ranker {
        const DirectoryRepo* repo = nullptr;
        quint64 revision = 0;
        CenterRanker ranker;
    };
    std::optional<Ranker> ranker_;
};

}  // namespace centers_screen_detail

std::unique_ptr<tk::StateBase> CentersView::createState() const { return std::make_unique<centers_screen_detail::CentersViewState>(); }

tk::WidgetPtr CentersScreen::build(tk::BuildContext& context) const {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(L10nX::l(context).centersTitle())}), .body = CentersView(args)});
}

}  // namespace mer
