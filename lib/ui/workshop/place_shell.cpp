/*
 * Builds the tab frame of the workshop app and keeps the shown tab fresh. Reloads go through
 * again(), which finds the shown tab's LoadsCore by its key in keys_; tab taps, the refresh timer,
 * the return to the foreground and a finished send lead there. ids_ and index_ together say which
 * tab is shown: build refills the one and clamps the other. A second timer pokes the desk's queue
 * of writes. The static showJobs reaches the state through liveShell, which initState sets and
 * dispose clears.
 */
#include "lib/ui/workshop/place_shell.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/workshop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/desk_sent_watch.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/shell/desk_frame.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/place_tabs.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace mer {
namespace place_shell_impl {

class PlaceShellState;
// The shell that the static showJobs reaches; a plain pointer that owns nothing, null while no
// shell is up.
PlaceShellState* liveShell = nullptr;

class PlaceShellState : public tk::State<PlaceShell> {
public:
    void initState() override {
        liveShell = this;
        auto& binding = tk::detail::elementOf(context()).binding();
        // Kept as a member so that dispose can take the listener off again without looking up the
        // binding. The visibility read next is what the first notice is compared with.
        visibility_ = &binding.visibilityNotifier();
        wasVisible_ = binding.visible();
        visibilityListener_ = visibility_->addListener([this] { visibilityChanged(); });
        refresh_ = rt::Timer(context().clock(), PlaceShell::kRefreshEvery, [this] { refresh(); }, true);
        startDeskSync();
        addPostFrameCallback([this] { run(firstSync()); });
    }

    void dispose() override {
        // A new shell may have set itself before the old one is disposed; the test leaves that
        // newer pointer alone.
        if (liveShell == this) liveShell = nullptr;
        if (visibility_) visibility_->removeListener(visibilityListener_);
        // Both timers call back into this object, so they must stop before it goes.
        refresh_.cancel();
        ticker_.cancel();
    }

    // The language and the place come through here before each build that
    // follows a change of them: the desk takes the provisional word of the
    // language, and the tab shown is counted.
    void didChangeDependencies() override {
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        app.deskOps().setProvisionalWord(L10nX::l(context()).syncProvisional());
        countShownTab();
        // Once what waited is sent, the shown tab reads again: what it showed
        // from the desk's copy gives way to the service's own answer.
        sentWatch_.follow(app, [this] {
            addPostFrameCallback([this] { again(); });
            setState();
        });
    }

    void showJobs(const QString& filter) {
        // ids_ is empty before the first build and has no jobs tab for a parts seller; indexOf
        // gives -1 in both cases.
        const int at = int(ids_.indexOf(QStringLiteral("place-jobs")));
        if (at < 0) return;
        // The filter is set first, so the jobs tab already has it when open() shows and reloads
        // it.
        filter_->setValue(filter);
        open(at);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const std::optional<MyPlace> place = app.place();
        if (!place) return tk::Scaffold({.body = tk::SizedBox({})});

        ids_ = placeTabIds(*place);
        // Lost rights can shorten the list: when five tabs become three, the more tab at index 4
        // is clamped to 2, which is the more tab again.
        index_ = std::clamp(index_, 0, int(ids_.size()) - 1);

        std::vector<MerNavItem> items;
        std::vector<tk::WidgetPtr> pages;
        // Items and pages are filled in the order of ids_, so index_ means the same tab in the bar
        // and in the stack.
        for (const QString& id : ids_) {
            items.push_back(item(l, id));
            pages.push_back(page(id));
        }
        const QString title = index_ == 0 ? place->name : items[std::size_t(index_)].label;
        const tk::WidgetPtr appBar = tk::AppBar({.automaticallyImplyLeading = false,
                                        .title = tk::Text(title, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = "place-title"}),
                                        .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::directions_car)),
                                                                    .onPressed = [this] { backToMyCar(); },
                                                                    .tooltip = l.gwToMyCar(),
                                                                    .key = "place-switch"})}});
        const tk::WidgetPtr body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                      .children = {std::make_shared<DeskSyncBanner>(tk::Key("place-sync-banner")),
                                                   tk::Expanded(tk::IndexedStack({.index = index_, .children = std::move(pages)}))}});
        // Stays empty without the work right, the same right moreTiles asks for its search tile.
        tk::VoidCallback search;
        if (place->may.contains(QStringLiteral("work")))
            search = [this] { openRoute(context(), DeskSearchPage{}); };
        return DeskFrame({.appBar = appBar,
                          .body = body,
                          .index = index_,
                          .onTap = [this](int i) { open(i); },
                          .items = std::move(items),
                          .search = std::move(search)});
    }

private:
    static MerNavItem item(const AppLocalizations& l, const QString& id) {
        auto make = [](QString label, char32_t glyph) { return MerNavItem{QString(), std::move(label), merIcon(glyph), merIconFill(glyph)}; };
        MerNavItem out = id == u"place-home"    ? make(l.navHome(), glyph::home)
                         : id == u"place-cases" ? make(l.gwCasesTab(), glyph::warning)
                         : id == u"place-people" ? make(l.gwPeople(), glyph::group)
                         : id == u"place-jobs"  ? make(l.gwJobs(), glyph::build)
                                                : make(l.gwMoreTab(), glyph::more_horiz);
        out.id = id;
        return out;
    }

    // The tab pages are made once per id and kept, so each keeps its state.
    tk::WidgetPtr page(const QString& id) {
        auto found = pages_.find(id);
        if (found != pages_.end()) return found->second;
        tk::WidgetPtr made;
        // The tabs that load data take their key from keyOf, where again() later finds them; the
        // more tab gets none and is passed over there.
        if (id == u"place-home") made = std::make_shared<PlaceHomeTab>(tk::Key(keyOf(id)));
        else if (id == u"place-cases") made = std::make_shared<PlaceCasesTab>(tk::Key(keyOf(id)));
        else if (id == u"place-jobs") made = std::make_shared<PlaceJobsTab>(filter_, tk::Key(keyOf(id)));
        else if (id == u"place-people") made = std::make_shared<PlacePeopleTab>(tk::Key(keyOf(id)));
        else made = std::make_shared<PlaceMoreTab>();
        pages_.emplace(id, made);
        return made;
    }

    // Makes the key on first use. std::map does not move its entries, so the reference stays good
    // as keys for other tabs are added.
    tk::StateKey<LoadsCore>& keyOf(const QString& id) { return keys_[id]; }

    void open(int index) {
        if (!mounted()) return;
        // The index changes first, since both calls after it work on the tab at index_. A tap on
        // the tab already shown reloads it too.
        setState([&] { index_ = index; });
        countShownTab();
        again();
    }

    // Counts the tab the shell shows ("desk." and its name), once per change.
    void countShownTab() {
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        const std::optional<MyPlace> place = app.place();
        if (!place) return;
        // Worked out from the place rather than taken from ids_, because didChangeDependencies
        // calls this before the first build has filled ids_.
        const QStringList ids = placeTabIds(*place);
        const QString at = ids[std::clamp(index_, 0, int(ids.size()) - 1)];
        // mid(6) cuts off "place-", so place-jobs is counted as desk.jobs.
        usageOpen(usage_, &app.usage(), QStringLiteral("desk.") + at.mid(6));
    }

    // Reloads the shown tab quietly (the more tab has nothing to reload).
    void again() {
        if (!mounted() || ids_.isEmpty()) return;
        const QString at = ids_[std::clamp(index_, 0, int(ids_.size()) - 1)];
        auto key = keys_.find(at);
        if (key == keys_.end()) return;
        // A tab whose state does not exist yet gives null here and is skipped.
        if (LoadsCore* tab = key->second.currentState()) run(tab->quietly());
    }

    void refresh() {
        if (!mounted() || ids_.isEmpty()) return;
        const QString at = ids_[std::clamp(index_, 0, int(ids_.size()) - 1)];
        // The timed reload is narrower than again(): it runs only for home and jobs, and only
        // while no other page covers the shell and the app is visible.
        if (at != u"place-home" && at != u"place-jobs") return;
        if (!tk::ModalRoute::isOnTop(context())) return;
        if (!tk::detail::elementOf(context()).binding().visible()) return;
        again();
    }

    void startDeskSync() {
        ticker_.cancel();
        ticker_ = rt::Timer(context().clock(), PlaceShell::kSyncEvery, [this] { pokeDeskSync(); }, true);
    }

    void pokeDeskSync() {
        if (!mounted()) return;
        const DeskOps desk = AppScope::read<ShopFacade>(context()).deskOps();
        // With nothing waiting and no offline mark the tick does nothing; the mark alone is enough
        // to flush, even with an empty queue.
        if (desk.waiting() > 0 || desk.offline()) run(flushing(desk.flush()));
    }

    static rt::Task<void> flushing(rt::SharedFuture<void> flush) {
        try {
            co_await flush;
        } catch (...) {
            // The queue keeps its writes and its offline mark.
        }
    }

    rt::Task<void> firstSync() {
        if (!mounted()) co_return;
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        const std::optional<MyPlace> place = app.place();
        if (!place) co_return;
        const DeskOps desk = app.deskOps();
        try {
            // The flush is awaited before the warm-up, and one that throws skips the warm-up. The
            // rights passed on are those of the place read before the wait.
            auto flush = desk.flush();
            co_await flush;
            QSet<QString> rights(place->may.begin(), place->may.end());
            auto warm = desk.warm(std::move(rights), place->parts());
            co_await std::move(warm);
        } catch (...) {
            // A failed start-up flush or warm-up is tried again by the ticker.
        }
    }

    void visibilityChanged() {
        const bool visible = tk::detail::elementOf(context()).binding().visible();
        // Notices that change nothing are dropped, and hiding is only noted; coming back flushes
        // if needed and reloads the shown tab.
        if (visible == wasVisible_) return;
        wasVisible_ = visible;
        if (!visible) return;
        pokeDeskSync();
        again();
    }

    void backToMyCar() { run(AppScope::read<ShopFacade>(context()).setShopMode(false)); }

    int index_ = 0;
    QStringList ids_;
    std::map<QString, tk::StateKey<LoadsCore>> keys_;
    std::map<QString, tk::WidgetPtr> pages_;
    // Shared with the jobs tab, so showJobs can set the filter from outside it; it starts on the
    // key of the chip that holds every job.
    std::shared_ptr<JobsFilter> filter_ = std::make_shared<JobsFilter>(QStringLiteral("all"));
    rt::Timer refresh_;
    rt::Timer ticker_;
    UsageSlot usage_;
    tk::Listenable* visibility_ = nullptr;
    tk::ListenerId visibilityListener_ = 0;
    bool wasVisible_ = true;
    DeskSentWatch sentWatch_;
};

}  // namespace place_shell_impl

std::unique_ptr<tk::StateBase> PlaceShell::createState() const { return std::make_unique<place_shell_impl::PlaceShellState>(); }

void PlaceShell::showJobs(const QString& filter) {
    // Without a live shell the request is dropped, not kept for a later one.
    if (place_shell_impl::liveShell) place_shell_impl::liveShell->showJobs(filter);
}

}  // namespace mer
