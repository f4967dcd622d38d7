/*
 * Builds two screens: a training page with films and a searchable book, and a page for one chapter
 * of that book. Both get the training desk through a small listener that redraws them when the
 * desk reports a change and hands out no desk once the controller is gone. The first page starts a
 * refresh of the desk and reads the book in a task. Its build then shows a wait view, search
 * results or chapter cards, depending on the book, the failure flag and the search text. Tapping a
 * card pushes the chapter page with its own copy of the chapter.
 */
#include "lib/ui/training/training_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shell/home_shell.h"
#include "lib/ui/training/training_parts.h"
#include "lib/ui/wiring/book_wait.h"

namespace mer {
namespace training_screen_detail {

// Upper limit on the tiles drawn for one search: with 55 matches, indexes 0 to 39 become tiles and
// the other 15 are not drawn. Chapter pages are not limited by it.
constexpr int kMostResults = 40;

// The icon is changed on a local copy, so that it mirrors in right-to-left languages and keeps
// pointing the way the reader moves on.
tk::IconData chevron() {
    tk::IconData c = merIcon(glyph::chevron_right);
    c.matchTextDirection = true;
    return c;
}

// Listens to the training desk while the page is shown. The desk goes with
// the controller: a page torn down after it removes nothing.
class DeskListener {
public:
    template <typename S>
    void attach(tk::BuildContext& context, S& state) {
        // May be null before the features are wired; then nothing is registered and the page works
        // without a desk.
        desk_ = trainingDeskOf(context);
        // Held weakly, so an open page never prolongs the controller's life; it only lets the page
        // find out whether the raw desk pointer may still be used.
        owner_ = AppScope::read<GarageFacade>(context).appLifetime();
        // The callback holds the state by reference, so detach must run before the state is
        // destroyed. The empty setState changes no field; it asks for a rebuild, and build reads
        // the desk's current values afresh.
        if (desk_) id_ = desk_->addListener([&state] { state.setState([] {}); });
    }
    void detach() {
        // The expiry test comes before the call because the desk dies with the controller, and
        // desk_ would then dangle. id_ counts only when desk_ is set.
        if (desk_ && !owner_.expired()) desk_->removeListener(id_);
        desk_ = nullptr;
    }
    // Null has two causes, no desk at attach or a controller that has ended since. Ask again at
    // each use instead of keeping the result, and check it for null.
    TrainingDesk* trainingDesk() const { return owner_.expired() ? nullptr : desk_; }

private:
    TrainingDesk* desk_ = nullptr;
    std::weak_ptr<const void> owner_;
    int id_ = 0;
};

// watchFilm takes the context reference and the film by value, so its task has its own copies and
// does not depend on the closure or card that started it.
void playFilm(tk::BuildContext& ctx, const TrainingFilm& film) {
    const tk::ContextRef ref = ctx.ref();
    runWhileMounted(ref, [&] { return watchFilm(ref, film); });
}

class TrainingScreenState : public tk::State<TrainingScreen> {
public:
    void initState() override {
        // Must come first: the refresh below and readBook at the end both get the desk from the
        // listener, which has none until it is attached.
        listener_.attach(context(), *this);
        if (TrainingDesk* desk = listener_.trainingDesk()) run(desk->refresh());
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.training"));
        // Every change of the search text redraws the list, typed or set.
        searchListener_ = search_->addListener([this] {
            // Notifications that leave the text unchanged are dropped. Going from "oil" to "oil f"
            // redraws once; a second notice with "oil f" finds it equal to shownSearch_ and
            // returns.
            if (search_->text() == shownSearch_) return;
            setState([&] { shownSearch_ = search_->text(); });
        });
        readBook();
    }
    void dispose() override {
        // Both callbacks point at this state, so both are taken off before it goes away.
        search_->removeListener(searchListener_);
        listener_.detach();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        TrainingDesk* desk = listener_.trainingDesk();

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(l.trnSub(), {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()})}));
        // The guide is started through the home shell, so its card is offered only while a shell
        // is live.
        if (HomeShell::live())
            col.push_back(TintCard({.child = tk::Row({.spacing = 12,
                                                      .children = {RingIcon({.icon = merIcon(glyph::map)}),
                                                                   tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                                      .spacing = 2,
                                                                                                      .children = {tk::Text(l.trnGuide(), {.style = theme.textTheme.titleMedium}),
                                                                                                                   tk::Text(l.trnGuideSub(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}})}),
                                                                   tk::Icon(chevron(), {.size = 22, .color = look.muted()})}}),
                                    .onTap = [ref = ctx.ref()] { runWhileMounted(ref, [&] { return HomeShell::startGuide(ref); }); },
                                    .key = "training-guide"}));

        // Films
        col.push_back(CardTitle({.icon = merIcon(glyph::video_library), .title = l.trnFilms()}));
        // Without a desk both values stay empty, which leads to the same "no films" text as a desk
        // that has none.
        const std::optional<TrainingFilm> full = desk ? desk->full() : std::nullopt;
        const std::vector<TrainingFilm> parts = desk ? desk->parts() : std::vector<TrainingFilm>{};
        if (full || !parts.empty()) {
            const QStringList watched = desk->watched();
            if (full) {
                // The tap closure runs long after build has returned, so it carries its own copy
                // of the film, not a reference to a local.
                const TrainingFilm f = *full;
                col.push_back(FilmCard({.film = f, .large = true, .watched = watched.contains(f.key), .onTap = [this, f] { playFilm(context(), f); }}));
            }
            if (!parts.empty()) {
                std::vector<tk::WidgetPtr> row;
                for (const TrainingFilm& f : parts)
                    row.push_back(tk::SizedBox({.width = 196,
                                                .child = FilmCard({.film = f, .watched = watched.contains(f.key), .onTap = [this, f] { playFilm(context(), f); }})}));
                col.push_back(tk::Wrap({.spacing = 12, .runSpacing = 12, .children = std::move(row), .key = "training-films"}));
            }
            col.push_back(tk::Text(l.trnFilmsNet(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
        } else {
            col.push_back(tk::Text(l.trnNoFilms(), {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()}), .key = "training-no-films"}));
        }

        // The book
        col.push_back(CardTitle({.icon = merIcon(glyph::book),
                                 .title = l.trnBook(),
                                 .trailing = book_ ? tk::WidgetPtr(tk::Text(l.trnCount(fmtNumber(ctx, book_->count())),
                                                                            {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "training-count"}))
                                                   : tk::WidgetPtr()}));
        col.push_back(tk::TextField({.controller = search_,
                                     .decoration = {.hintText = l.trnSearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                     .textInputAction = tk::TextInputAction::search,
                                     .key = "training-search"}));
        // The trimmed text only decides whether there is a search at all: three spaces still show
        // the chapters. The search itself gets the text as typed.
        const QString query = search_->text().trimmed();
        // A null book covers both reading and failure; failed_ tells the wait view which of the
        // two it is.
        if (!book_) {
            col.push_back(bookWaitView(ctx, failed_, [this] { retry(); }, "training"));
        } else if (!query.isEmpty()) {
            const std::vector<TrainingItem> found = book_->find(search_->text());
            if (found.empty()) col.push_back(tk::Text(l.trnNone(), {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()}), .key = "training-none"}));
            for (std::size_t i = 0; i < found.size() && i < std::size_t(kMostResults); ++i) col.push_back(TrainingTile(found[i]));
        } else {
            for (const TrainingChapter& chapter : book_->chapters) col.push_back(chapterCard(ctx, chapter));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.trnTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(col)})}}),
                             .key = "training-scaffold"});
    }

private:
    tk::WidgetPtr chapterCard(tk::BuildContext& ctx, const TrainingChapter& chapter) {
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        // The parameter refers into the book held by book_. The tap closure keeps a copy, so a
        // later change of book_ cannot leave it with a dead reference.
        const TrainingChapter c = chapter;
        return TintCard({.child = tk::Row({.spacing = 12,
                                           .children = {tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                           .spacing = 2,
                                                                                           .children = {tk::Text(c.title, {.style = theme.textTheme.titleMedium}),
                                                                                                        tk::Text(c.subtitle, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}})}),
                                                        tk::Text(fmtNumber(ctx, qint64(c.items.size())), {.style = theme.textTheme.labelLarge.merge({.color = look.muted()})}),
                                                        tk::Icon(chevron(), {.size = 22, .color = look.muted()})}}),
                         .onTap = [this, c] { openRouteWidget(c); },
                         .key = tk::Key(QStringLiteral("training-ch-") + c.id)});
    }

    void openRouteWidget(const TrainingChapter& chapter) {
        const tk::ContextRef ref = context().ref();
        runWhileMounted(ref, [&] {
            // The lambda captures nothing and takes its values as parameters. Parameters are
            // stored in the coroutine's frame, while captures would vanish with the temporary
            // lambda at the first suspension.
            return [](tk::ContextRef r, TrainingChapter c) -> rt::Task<void> {
                // The reference may have become empty by the time the task runs, and it is
                // dereferenced on the next line.
                if (!r) co_return;
                auto shown = tk::Navigator::push(*r, tk::pageRoute(std::make_shared<TrainingChapterScreen>(std::move(c)), QStringLiteral("TrainingChapterScreen")));
                co_await std::move(shown);
            }(ref, chapter);
        });
    }

    // Shared by the first load and by retry. With no desk there is nothing to wait for, so the
    // failure is set at once and no task starts.
    void readBook() {
        TrainingDesk* desk = listener_.trainingDesk();
        if (!desk) {
            failed_ = true;
            return;
        }
        run(read(desk, token(), this));
    }

    void retry() {
        // Clearing the flag first returns the view to waiting; readBook may set it again straight
        // away when there is no desk.
        setState([&] { failed_ = false; });
        readBook();
    }

    // Static, so the page comes in openly as a raw pointer beside its life token. The token is
    // awaited before the desk or the page is touched; keep that order.
    static rt::Task<void> read(TrainingDesk* desk, rt::LiveToken alive, TrainingScreenState* self) {
        co_await rt::ownedBy(alive);
        TrainingBook::Ptr book;
        bool bad = false;
        try {
            book = co_await desk->book();
        } catch (const std::exception&) {
            bad = true;
        }
        // One update serves every outcome: a book is stored with failed_ false, while an exception
        // or a null book leaves book_ null and failed_ true.
        self->setState([&] {
            self->book_ = book;
            self->failed_ = bad || !book;
        });
    }

    DeskListener listener_;
    UsageSlot usage_;
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    tk::ListenerId searchListener_ = 0;
    // The text the last redraw was asked for. It starts empty, like the new controller, so only a
    // real change triggers the first redraw.
    QString shownSearch_;
    TrainingBook::Ptr book_;
    bool failed_ = false;
};

// Draws from the chapter stored in its widget, so it needs neither the book nor the page below.
// The desk adds only the film card and its watched mark.
class TrainingChapterState : public tk::State<TrainingChapterScreen> {
public:
    void initState() override { listener_.attach(context(), *this); }
    void dispose() override { listener_.detach(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const TrainingChapter& chapter = widget().chapter;
        TrainingDesk* desk = listener_.trainingDesk();
        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(chapter.subtitle, {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()})}));
        // Without a desk, or with no film under this chapter's id, the page still shows the
        // subtitle and all its items.
        if (desk)
            if (const std::optional<TrainingFilm> film = desk->film(chapter.id)) {
                const TrainingFilm f = *film;
                col.push_back(FilmCard({.film = f, .large = true, .watched = desk->watched().contains(f.key), .onTap = [this, f] { playFilm(context(), f); }}));
            }
        for (const TrainingItem& item : chapter.items) col.push_back(TrainingTile(item));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(chapter.title)}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)})}}),
                             .key = tk::Key(QStringLiteral("training-chapter-") + chapter.id)});
    }

private:
    DeskListener listener_;
};

}  // namespace training_screen_detail

std::unique_ptr<tk::StateBase> TrainingScreen::createState() const { return std::make_unique<training_screen_detail::TrainingScreenState>(); }
// Each chapter page gets a state with its own listener, registered and removed separately from
// that of the page that opened it.
std::unique_ptr<tk::StateBase> TrainingChapterScreen::createState() const { return std::make_unique<training_screen_detail::TrainingChapterState>(); }

}  // namespace mer
