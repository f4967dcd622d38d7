/*
 * Shows a car's diagrams as cards, in one list or in two tabs, and opens an attached file on a
 * page of its own. In the list page the first load, the retry button and the pull to refresh all
 * go through load(), which starts fetch(); build() draws from the fields that fetch() leaves
 * behind. The viewer page downloads its file itself and chooses between a PDF view and a zoomable
 * picture by the bytes it got. Both pages keep a failure as an exception pointer and word it while
 * building, so the text follows the language in use.
 */
#include "lib/ui/wiring/car_diagrams_screen.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/wiring/book_wait.h"

#include <QImage>

namespace mer {
namespace car_diagrams_detail {

using wiring::CarDiagram;
using wiring::CarDiagramFile;
using wiring::CarDiagrams;

class ListState : public tk::State<CarDiagramsScreen> {
public:
    // load() reads the scope and calls setState at once, so it waits until the first frame is
    // done.
    void initState() override {
        addPostFrameCallback([this] { load(); });
    }
    void didChangeDependencies() override {
        if (auto* app = AppScope::maybeRead<AppBasics>(context())) usageOpen(usage_, &app->usage(), QStringLiteral("owner.car_diagrams"));
    }

    // Lets one fetch run at a time: a retry or pull during a load does nothing. The mounted test
    // is for the callback after the first frame, which may come when the page is already gone.
    void load() {
        if (loading_ || !mounted()) return;
        auto* app = AppScope::maybeRead<WiringFacade>(context());
        // Leaves before loading_ is set, or the progress bar would run with no fetch to end it.
        if (!app) return;
        // diagrams_ is left as it is, so during a refresh the old cards stay on screen under the
        // progress bar. Clearing failure_ takes the problem card away at once.
        setState([&] {
            loading_ = true;
            failure_ = nullptr;
        });
        run(fetch(app));
    }

    // Finishes without waiting for the fetch; the progress of the load is shown by the bar that
    // loading_ controls.
    rt::Task<void> refresh() {
        load();
        co_return;
    }

    // Collects either an answer or a failure and applies it in one setState, so the bar goes away
    // in the same step as the result appears.
    rt::Task<void> fetch(WiringFacade* app) {
        const auto& a = widget().args;
        std::exception_ptr failure;
        std::optional<CarDiagrams> answer;
        try {
            answer = co_await app->carDiagrams(a.modelId, a.variantId, a.year);
        } catch (const ApiException&) {
            failure = std::current_exception();
        } catch (const NetworkException&) {
            failure = std::current_exception();
        }
        // After a failure the earlier diagrams and count are kept, and the problem card appears
        // above them. After a success failure is null, which leaves failure_ empty.
        setState([&] {
            if (answer) {
                diagrams_ = answer->diagrams;
                shopsOnly_ = answer->shopsOnly;
            }
            failure_ = failure;
            loading_ = false;
        });
    }

    // The model's make and name and the year, when the page was opened for a
    // catalog model without a label.
    std::optional<QString> modelLabel(tk::BuildContext& ctx) {
        const auto& a = widget().args;
        auto* app = AppScope::maybeRead<AppBasics>(ctx);
        if (!a.modelId || !app) return std::nullopt;
        const CatalogBundle& bundle = app->catalog().bundle();
        const CarModel* model = bundle.model(*a.modelId);
        if (!model) return std::nullopt;
        const QString lang = L10nX::lang(ctx);
        const Make* make = bundle.make(model->makeId);
        // With make "A" and model "B" this gives "A B". With an unknown make it gives " B", and
        // trimming drops the leading space.
        QString text = ((make ? make->names.of(lang) : QString()) + u' ' + model->names.of(lang)).trimmed();
        // The isolate keeps the year's digits in order inside right-to-left text.
        if (a.year) text += u' ' + ltrIsolate(QString::number(*a.year));
        return text;
    }

    // kind serves just as part of the key, which tells the lists of the two tabs apart.
    tk::WidgetPtr list(tk::BuildContext& ctx, const QString& kind, const std::vector<CarDiagram>& items) {
        std::vector<tk::WidgetPtr> cards;
        for (const CarDiagram& d : items) cards.push_back(card(ctx, d));
        return tk::RefreshIndicator({.onRefresh = [this] { return refresh(); },
                                     .child = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(cards)}),
                                     .key = tk::Key(QStringLiteral("dg-list-") + kind)});
    }

    tk::WidgetPtr card(tk::BuildContext& ctx, const CarDiagram& d) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const QString id = QString::number(d.id);
        // A kind other than "mechanical" gets the electrical icon, matching the way build() splits
        // the groups.
        std::vector<tk::WidgetPtr> head{tk::Icon(merIcon(d.kind == u"mechanical" ? glyph::build : glyph::bolt), {.size = 20, .color = look.accent()}),
                                        tk::Expanded({.child = tk::Text(d.title, {.style = theme.textTheme.titleSmall})})};
        if (d.forShops)
            head.push_back(tk::Container({.padding = tk::EdgeInsets::symmetric(8, 2),
                                          .decoration = tk::BoxDecoration{.border = tk::BorderSide{.color = look.accent(), .width = 1}, .borderRadius = tk::BorderRadius::circular(10)},
                                          .child = tk::Text(l.dgShopsTag(), {.style = theme.textTheme.labelSmall.merge({.color = look.accent()})}),
                                          .key = tk::Key(QStringLiteral("dg-shops-") + id)}));
        std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 8, .children = std::move(head)})};
        if (d.refYear) col.push_back(tk::Text(l.dgRefYear(ltrIsolate(QString::number(*d.refYear)))));
        if (d.note) col.push_back(tk::Text(autoIsolate(*d.note)));
        // Added to every card, whereas the year, note and source appear only when the diagram has
        // them.
        col.push_back(tk::Text(l.dgCheck(), {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 700}), .key = tk::Key(QStringLiteral("dg-check-") + id)}));
        if (d.source) col.push_back(tk::Text(l.sourceLabel(autoIsolate(*d.source)), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
        std::vector<tk::WidgetPtr> buttons;
        // Counts pictures apart from PDFs. For a PDF followed by two images the buttons read as
        // the PDF, image 1 and image 2, while their keys end in 0, 1 and 2.
        int picture = 0;
        for (std::size_t i = 0; i < d.files.size(); ++i) {
            // The file and the title are copied for the button's callback. d refers to an element
            // of a vector local to build(), which no longer exists when the button is pressed.
            const CarDiagramFile file = d.files[i];
            const QString label = file.mime == u"application/pdf" ? l.dgOpenPdf() : l.dgImage(fmtNumberIn(lang, ++picture));
            const QString title = d.title;
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, title, file] {
                                                      pushPage(context(), tk::pageRoute(CarDiagramViewer(title, file), QStringLiteral("CarDiagramViewer")));
                                                  },
                                                  .child = tk::Text(label),
                                                  .key = tk::Key(QStringLiteral("dg-file-%1-%2").arg(id).arg(i))}));
        }
        if (!buttons.empty()) col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .key = tk::Key(QStringLiteral("dg-") + id)});
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& a = widget().args;
        std::vector<tk::WidgetPtr> head;
        // A label passed to the page wins over one worked out from the catalog; with neither, the
        // heading is left out.
        const std::optional<QString> label = a.carLabel ? a.carLabel : modelLabel(ctx);
        if (label) head.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 8), .child = tk::Text(l.dgFor(*label), {.key = "dg-car"})}));
        if (loading_) head.push_back(tk::LinearProgressIndicator(tk::ProgressArgs{}));
        if (failure_) {
            QString message;
            // The pointer is rethrown to choose the text by type. The offline case is listed ahead
            // of the general handler so that it keeps its own wording.
            try {
                std::rethrow_exception(failure_);
            } catch (const NetworkException&) {
                message = l.shareCarNeedsOnline();
            } catch (const std::exception& e) {
                message = errorText(l, e);
            }
            head.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 4),
                                        .child = SectionCard({.child = tk::Row({.spacing = 8,
                                                                                .children = {tk::Expanded({.child = tk::Text(message)}),
                                                                                             tk::TextButton({.onPressed = [this] { load(); }, .child = tk::Text(l.dgRetry()), .key = "dg-retry"})}}),
                                                              .key = "dg-problem"})}));
        }
        if (shopsOnly_ > 0)
            head.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 4),
                                        .child = tk::Text(l.dgShopsOnly(fmtNumber(ctx, shopsOnly_)), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "dg-shops-only"})}));

        // Until a first answer arrives the body stays blank, and the bar or the problem card above
        // it tells what is going on.
        tk::WidgetPtr content = tk::SizedBox(tk::SizedBoxArgs{});
        if (diagrams_) {
            std::vector<CarDiagram> electrical, mechanical;
            // An unknown kind falls in with the electrical diagrams, so no diagram is dropped from
            // the page.
            for (const CarDiagram& d : *diagrams_) (d.kind == u"mechanical" ? mechanical : electrical).push_back(d);
            if (diagrams_->empty()) {
                std::vector<tk::WidgetPtr> empty;
                // When some diagrams are for shops only, the line above already explains the empty
                // page, so the empty message is left out. The list stays in place without children
                // so that pulling to refresh still works.
                if (shopsOnly_ == 0) empty.push_back(EmptyState({.icon = merIcon(glyph::bolt), .message = l.dgEmpty(), .key = "dg-empty"}));
                content = tk::RefreshIndicator({.onRefresh = [this] { return refresh(); },
                                             .child = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(empty)})});
            } else if (electrical.empty() || mechanical.empty()) {
                // The list is known to hold something here, so exactly one group is empty, and an
                // empty electrical group means that all are mechanical.
                const bool mech = electrical.empty();
                content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                   .children = {tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16},
                                                             .child = tk::Text(mech ? l.dgMechanical() : l.dgElectrical(), {.style = theme.textTheme.titleSmall.merge({.color = look.accent()})})}),
                                                tk::Expanded({.child = list(ctx, mech ? QStringLiteral("mechanical") : QStringLiteral("electrical"), mech ? mechanical : electrical)})}});
            } else {
                const QString lang = L10nX::lang(ctx);
                // The tabs and the views must be in the same order, electrical first, since both
                // follow the one controller by index. With 3 electrical and 2 mechanical diagrams
                // the tabs carry the counts 3 and 2.
                content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                   .children = {tk::TabBar({.controller = tabs_,
                                                            .tabs = {{.text = l.dgTab(l.dgElectrical(), fmtNumberIn(lang, int(electrical.size()))), .key = "dg-tab-electrical"},
                                                                     {.text = l.dgTab(l.dgMechanical(), fmtNumberIn(lang, int(mechanical.size()))), .key = "dg-tab-mechanical"}}}),
                                                tk::Expanded({.child = tk::TabBarView({.controller = tabs_,
                                                                                       .children = {list(ctx, QStringLiteral("electrical"), electrical),
                                                                                                    list(ctx, QStringLiteral("mechanical"), mechanical)}})})}});
            }
        }
        // Takes the height left under the heading, bar and messages, which gives the scrolling
        // lists a bounded space.
        head.push_back(tk::Expanded(tk::ExpandedArgs{.child = content}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dgTitle())}),
                             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(head)}),
                             .key = "dg-page"});
    }

private:
    // Unset means that no fetch has succeeded yet; an empty vector means that the service answered
    // with nothing to show.
    std::optional<std::vector<CarDiagram>> diagrams_;
    int shopsOnly_ = 0;
    std::exception_ptr failure_;
    bool loading_ = false;
    // Kept in the state so that the chosen tab outlives a rebuild. The length of 2 must match the
    // number of tabs and views in build().
    std::shared_ptr<tk::TabController> tabs_ = std::make_shared<tk::TabController>(2);
    UsageSlot usage_;
};

// Moves from a spinner to either a message or the file. There is no retry here; a new download
// takes a newly opened page.
class ViewerState : public tk::State<CarDiagramViewer> {
public:
    void initState() override {
        addPostFrameCallback([this] {
            if (auto* app = AppScope::maybeRead<AppBasics>(context())) run(download(app));
        });
    }

    // Catches any standard exception, unlike fetch(), and leaves the choice of words to
    // carDiagramFailureText().
    rt::Task<void> download(AppBasics* app) {
        std::optional<QByteArray> bytes;
        std::exception_ptr failure;
        try {
            bytes = co_await app->downloadFile(widget().file.url);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        setState([&] {
            bytes_ = bytes;
            failure_ = failure;
            // The picture is decoded once here and not in build(), which may run many times. If
            // decoding fails, image_ stays null while bytes_ is set, and build() shows an error
            // text for that pair.
            if (bytes && !isPdf(*bytes)) {
                QImage image;
                if (image.loadFromData(*bytes)) image_ = std::make_shared<const QImage>(std::move(image));
            }
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        tk::WidgetPtr view;
        std::vector<tk::WidgetPtr> actions;
        // The order of the tests matters: a failed download also has no bytes, so testing bytes_
        // first would show the spinner for good.
        if (failure_) {
            view = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                           .child = tk::Text(carDiagramFailureText(l, failure_), {.textAlign = tk::TextAlign::center, .key = "dg-viewer-error"})}));
        } else if (!bytes_) {
            view = tk::Center(tk::CircularProgressIndicator(tk::ProgressArgs{}));
        } else if (isPdf(*bytes_)) {
            view = tk::PdfView(*bytes_, {.key = "dg-pdf"});
            // Printing offers the paper formats of the print dialog (A4, Letter).
            if (const auto printing = tk::PlatformScope::of(ctx).printing) {
                // The callback holds its own copies, which do not depend on this build; copying a
                // QByteArray shares its data, so a large file is not duplicated.
                const QByteArray pdf = *bytes_;
                const QString title = widget().title;
                actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::print)),
                                                  .onPressed = [this, printing, pdf, title] { run(print(printing, pdf, title)); },
                                                  .tooltip = title,
                                                  .key = "dg-print"}));
            }
        } else {
            tk::WidgetPtr picture = image_ ? tk::WidgetPtr(tk::ZoomView(image_, {.minScale = 0.5, .maxScale = 10, .key = "dg-image"}))
                                           : tk::WidgetPtr(tk::Center(tk::Text(l.errServer(), {.key = "dg-viewer-error"})));
            // The white ground keeps dark lines visible when a picture has a transparent
            // background and the theme is dark.
            view = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                               .children = {tk::Padding({.padding = tk::EdgeInsets::all(12), .child = tk::Text(l.dgZoom(), {.style = theme.textTheme.bodySmall})}),
                                            tk::Expanded({.child = tk::Container({.color = tk::Color(0xFFFFFFFFu), .child = picture, .key = "dg-zoom"})})}});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(widget().title, {.maxLines = 2}), .actions = std::move(actions)}), .body = view});
    }

    // Static and with parameters taken by value, so the coroutine itself keeps the service, the
    // bytes and the title alive until printing ends, without using the page's state.
    static rt::Task<void> print(std::shared_ptr<tk::PrintService> printing, QByteArray pdf, QString title) {
        co_await printing->printPdf(std::move(pdf), std::move(title));
    }

private:
    std::optional<QByteArray> bytes_;
    std::shared_ptr<const QImage> image_;
    std::exception_ptr failure_;
};

}  // namespace car_diagrams_detail


std::unique_ptr<tk::StateBase> CarDiagramsScreen::createState() const { return std::make_unique<car_diagrams_detail::ListState>(); }
std::unique_ptr<tk::StateBase> CarDiagramViewer::createState() const { return std::make_unique<car_diagrams_detail::ViewerState>(); }

// failure must not be null, because rethrowing a null pointer is undefined; the viewer calls this
// only when failure_ is set.
QString carDiagramFailureText(const AppLocalizations& l, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // A status of 404 gives the expired text, while 429 and 503 both give the server text. 429
        // is set apart because it means too many requests and says nothing about the file.
        if (e.status() >= 400 && e.status() <= 499 && e.status() != 429) return l.dgExpired();
        return l.errServer();
    } catch (const NetworkException&) {
        return l.shareCarNeedsOnline();  // the desk's offline failure is one of these
    } catch (...) {
        return l.errServer();
    }
}

// Passes no label, so the page works one out from the model id through modelLabel(). Without a
// model id there is no heading, even when a year is given.
void openCarDiagrams(tk::BuildContext& context, const std::optional<QString>& modelId, std::optional<int> year) {
    openRoute(context, CarDiagramsPage{.modelId = modelId, .year = year});
}

}  // namespace mer
