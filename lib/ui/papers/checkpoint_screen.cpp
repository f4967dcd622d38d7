/*
 * Shows the current car's papers as pages to swipe through. CheckpointState waits until the car's
 * documents are loaded and ordered, then makes a PaperPage for each paper and hands it a copy of
 * the paper and whether it has a photo. Each page fetches and decodes its own photo through the
 * owner log, so the number and the expiry day can be read before the picture arrives. With no car
 * or no papers the screen offers a button to the documents page instead.
 */
#include "lib/ui/papers/checkpoint_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/document_photos.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/paper_pieces.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {
namespace checkpoint_page {

// An empty reference ends the task before anything is pushed. Otherwise the task lasts as long as
// the pushed route's own task.
rt::Task<void> openPapers(tk::ContextRef ref) {
    if (!ref) co_return;
    auto shown = pushRoute(ref, DocumentsPage{});
    co_await std::move(shown);
}

// One paper's page; the photo is asked for once per paper and photo.
struct PaperArgs {
    CarDocument paper;
    // Worked out by CheckpointState on each build, so a change reaches didUpdateWidget as a
    // difference between the old and the new arguments.
    bool hasPhoto = false;
    tk::Key key;
};
class PaperPage : public tk::StatefulWidget {
public:
    explicit PaperPage(PaperArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PaperArgs args;
};

class PaperPageState : public tk::State<PaperPage> {
public:
    void initState() override { load(); }
    // Each build of the parent makes new PaperPage objects, so without this comparison every swipe
    // would fetch the photos again. Both values count: a paper whose sha256 stays empty while
    // hasPhoto goes from false to true still has to load.
    void didUpdateWidget(const PaperPage& old) override {
        if (old.args.paper.sha256 != widget().args.paper.sha256 || old.args.hasPhoto != widget().args.hasPhoto) load();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const CarDocument& paper = widget().args.paper;
        tk::TextStyle name = text.headlineSmall;
        name.fontWeight = 600;
        std::vector<tk::WidgetPtr> row;
        // The expiry text reads expiresOn directly, so it relies on expires() holding a day only
        // when expiresOn is set. left(10) keeps the day part, for example 2031-05-09, if more text
        // follows it. The Spacer in the other branch fills the same room, which keeps the status
        // chip at the end of the row.
        if (paper.expires())
            row.push_back(tk::Expanded(tk::Text(l.docExpires() + l.labelColon() + fmtDay(ctx, paper.expiresOn->left(10)), {.style = text.titleMedium})));
        else
            row.push_back(tk::Spacer());
        row.push_back(DocStatusChip(paper));
        std::vector<tk::WidgetPtr> items{tk::Text(documentName(l, paper), {.style = name}), tk::Row({.spacing = 8, .children = std::move(row)})};
        if (paper.number && !paper.number->isEmpty())
            items.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 8},
                                         .child = LtrText(*paper.number, {.style = text.headlineMedium, .key = QStringLiteral("checkpoint-number-") + paper.id})}));
        tk::WidgetPtr photo;
        // Three cases, in this order: a decoded picture, a photo that is on record but not shown,
        // and no photo at all. The middle case also covers a fetch that failed, one that gave
        // nothing, and bytes that could not be decoded.
        if (image_) {
            photo = tk::SizedBox({.height = 420, .child = tk::ZoomView(image_, {.maxScale = 5, .key = QStringLiteral("checkpoint-photo-") + paper.id})});
        } else if (widget().args.hasPhoto) {
            photo = tk::Text(loading_ ? QStringLiteral("…") : l.checkpointNoPhotoHere(), {.key = QStringLiteral("checkpoint-nophoto-") + paper.id});
        } else {
            photo = tk::Text(l.checkpointNoPhoto(), {.key = QStringLiteral("checkpoint-nophoto-") + paper.id});
        }
        items.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 14}, .child = photo}));
        return tk::ListView({.padding = tk::EdgeInsets::all(16),
                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                      .mainAxisSize = tk::MainAxisSize::min,
                                                      .spacing = 6,
                                                      .children = std::move(items)})}});
    }

private:
    // Drops the old picture first, so a page whose paper has changed doesn't go on showing the
    // previous photo. The result comes back later through one of the two callbacks, and both clear
    // loading_; otherwise the page would stay on the dots after a failure.
    void load() {
        image_.reset();
        if (!widget().args.hasPhoto) return;
        LogFacade* app = AppScope::maybeRead<LogFacade>(context());
        if (!app) return;
        loading_ = true;
        run<std::optional<QByteArray>>(app->ownerLog().photos().documentPhoto(widget().args.paper),
            [this](std::optional<QByteArray> bytes) {
                setState([&] {
                    loading_ = false;
                    // The picture is decoded once here and kept, not on each build. Missing bytes
                    // leave image_ empty, and build then shows the text for a photo that is not
                    // here.
                    if (bytes) image_ = tk::decodeAtWidth(*bytes, 1600);
                });
            },
            [this](std::exception_ptr) { setState([&] { loading_ = false; }); });
    }

    std::shared_ptr<const QImage> image_;
    // Only picks between the two texts for a photo that is on record; it has no effect once image_
    // is set.
    bool loading_ = false;
};

std::unique_ptr<tk::StateBase> PaperPage::createState() const { return std::make_unique<PaperPageState>(); }

class CheckpointState : public tk::State<CheckpointScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.checkpoint"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        OwnerLogOps* owner = &app.ownerLog();
        // The car's papers are read off the window's thread the first time, and
        // put in order there for a long list: the page shows it is loading
        // until both are in.
        static const std::vector<CarDocument> none;
        // Points at the shared empty list until a car's own list is known, so having no car ends
        // in the same empty page as a car without papers, and the list itself isn't copied.
        const std::vector<CarDocument>* ordered = &none;
        if (const std::optional<Vehicle> car = app.currentVehicle()) {
            if (tk::WidgetPtr loading = carLogLoadingPage(app, car->id, {CarLogPart::documents}, l.checkpointTitle())) return loading;
            ordered = owner->checkpointPapers(car->id);
            // A null pointer means the order isn't ready yet, which is different from an empty
            // list: the first shows the loading page, the second the empty page.
            if (!ordered) return figuresLoadingPage(l.checkpointTitle());
        }
        const std::vector<CarDocument>& papers = *ordered;
        const tk::ContextRef ref = ctx.ref();
        // Built before the check for an empty list because both forms of the page use it.
        const auto bar = tk::AppBar({.title = tk::Text(l.checkpointTitle()),
                                     .actions = {tk::IconButton({.icon = tk::Icon(documentKindGlyph(QStringLiteral("other"))),
                                                                 .onPressed = [ref] { runWhileMounted(ref, [&] { return openPapers(ref); }); },
                                                                 .tooltip = l.toolDocuments(),
                                                                 .key = QStringLiteral("checkpoint-papers")})}});
        if (papers.empty()) {
            tk::WidgetPtr body = tk::Center(tk::Padding(
                {.padding = tk::EdgeInsets::all(24),
                 .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 16,
                                      .children = {tk::Text(l.checkpointEmpty(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("checkpoint-empty")}),
                                                   tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return openPapers(ref); }); },
                                                                     .child = tk::Text(l.docAdd()),
                                                                     .key = QStringLiteral("checkpoint-add")})}})}));
            return tk::Scaffold({.appBar = bar, .body = body});
        }
        // Made on the first build that has papers and then kept, so rebuilding after a swipe
        // doesn't start again at page 0.
        if (!pages_) pages_ = std::make_shared<tk::PageController>(0);
        // The list can get shorter while the page is open: with index_ at 4 and 3 papers left, the
        // marked dot is 2. The empty list must have been dealt with above, since a size of 0 would
        // give std::clamp an upper bound of -1, below its lower bound, which is undefined.
        const int shown = std::clamp(index_, 0, int(papers.size()) - 1);
        std::vector<tk::WidgetPtr> children, dots;
        for (size_t i = 0; i < papers.size(); ++i) {
            const CarDocument& p = papers[i];
            // The page gets its own copy of the paper and doesn't depend on the ordered list after
            // this build. The key comes from the paper's id and not from its position, which can
            // change when papers are added or deleted.
            children.push_back(std::make_shared<PaperPage>(PaperArgs{.paper = p,
                                                                     .hasPhoto = owner->photos().documentHasPhoto(p),
                                                                     .key = QStringLiteral("checkpoint-") + p.id}));
            // One dot per paper, filled for the page in view: with three papers and shown at 1,
            // the second dot is filled.
            dots.push_back(tk::Icon(int(i) == shown ? merIconFill(glyph::fiber_manual_record) : merIcon(glyph::fiber_manual_record), {.size = 10}));
        }
        tk::WidgetPtr bottom = tk::Padding(
            {.padding = tk::EdgeInsets::all(12),
             .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 8,
                                  .children = {tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center, .spacing = 3, .children = std::move(dots)}),
                                               tk::Text(l.checkpointNote(), {.style = text.bodySmall, .textAlign = tk::TextAlign::center})}})});
        return tk::Scaffold(
            {.appBar = bar,
             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::Expanded(tk::PageView({.controller = pages_,
                                                                         .children = std::move(children),
                                                                         .onPageChanged = [this](int i) { setState([&] { index_ = i; }); },
                                                                         .key = QStringLiteral("checkpoint-pages")})),
                                              bottom}})});
    }

private:
    std::shared_ptr<tk::PageController> pages_;
    // Last page reported by the PageView. It only follows the swipes to place the filled dot; the
    // position itself belongs to pages_. It may lie past the end of a shortened list, so build
    // clamps it before use.
    int index_ = 0;
    UsageSlot usage_;
};

}  // namespace checkpoint_page

std::unique_ptr<tk::StateBase> CheckpointScreen::createState() const { return std::make_unique<checkpoint_page::CheckpointState>(); }

}  // namespace mer
