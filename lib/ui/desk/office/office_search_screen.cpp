/*
 * Searches the office's records as the user types and opens the page of the hit that is tapped.
 * Typing starts a short timer and submitting skips it; both lead to look(), which numbers the
 * search and starts ask(). That asks the server, or the copy kept on this computer when the desk
 * is offline or the server cannot be reached. Answers can arrive out of order, so one whose number
 * is no longer the latest is dropped.
 */
#include "lib/ui/desk/office/office_search_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/office_find.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace office_find_view {

// How long typing must rest before a search is sent.
constexpr rt::Micros kPause = rt::milliseconds(350);

struct KindLook {
    char32_t icon;
    QString label;
};

// The last line takes in items and also any kind not named above, so a hit always has an icon and
// a label.
KindLook kindOf(const AppLocalizations& l, const QString& kind) {
    if (kind == u"job") return {glyph::build, l.doKindJob()};
    if (kind == u"customer") return {glyph::person, l.doKindCustomer()};
    if (kind == u"car") return {glyph::directions_car, l.doKindCar()};
    return {glyph::category, l.doKindItem()};
}

class SearchState : public tk::State<DeskSearchScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::TextField(
            {.controller = query_,
             .decoration = {.labelText = l.doSearchHint(),
                            .prefixIcon = tk::Icon(merIcon(glyph::search)),
                            .suffixIcon = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})) : nullptr},
             .textInputAction = tk::TextInputAction::search,
             .autofocus = true,
             .onChanged = [this](const QString&) { typed(); },
             .onSubmitted = [this](const QString&) { now(); },
             .key = QStringLiteral("find-q")}));
        if (error_)
            list.push_back(SectionCard({.child = tk::Text(shopErrorText(l, error_)), .key = QStringLiteral("find-problem")}));
        // No hits_ at all means that nothing has been searched yet and shows the starting hint; an
        // empty list means that a search found nothing.
        if (!hits_ && !error_) list.push_back(tk::Text(l.doSearchStart(), {.style = text.bodySmall}));
        if (hits_ && hits_->empty())
            list.push_back(EmptyState({.icon = merIcon(glyph::search), .message = l.doSearchNone(), .key = QStringLiteral("find-none")}));
        // Drawn even beside an error, since a failed search leaves the earlier hits in place.
        if (hits_)
            for (const FindHit& h : *hits_) list.push_back(hitCard(ctx, h));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doSearch())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 8,
                                                                            .children = std::move(list)})}})});
    }

    // Drops a pending pause so that it does not start a search for a screen that is closing.
    void dispose() override { timer_.reset(); }

private:
    tk::WidgetPtr hitCard(tk::BuildContext& ctx, const FindHit& h) {
        const auto& l = L10nX::l(ctx);
        const KindLook look = kindOf(l, h.kind);
        QString sub = look.label;
        if (h.sub) sub += QStringLiteral(" · ") + autoIsolate(*h.sub);
        // A car is opened through its contact, so a car without one is shown but cannot be tapped.
        const bool opens = h.kind != u"car" || h.contactId.has_value();
        // A copy for the callback, because h refers into hits_, which the next answer replaces.
        const FindHit hit = h;
        return SectionCard({.child = tk::Row({.spacing = 12,
                                              .children = {LeadingTile({.icon = merIcon(look.icon), .size = 38}),
                                                           tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                                                    .children = {tk::Text(autoIsolate(h.name)),
                                                                                                 tk::Text(sub, {.style = tk::Theme::of(ctx).textTheme.bodySmall})}}))}}),
                            .onTap = opens ? tk::VoidCallback([this, hit] { open(hit); }) : tk::VoidCallback(),
                            .padding = tk::EdgeInsets::all(12),
                            .key = QStringLiteral("find-") + h.kind + u'-' + QString::number(h.id)});
    }

    void open(const FindHit& h) {
        if (!mounted()) return;
        if (h.kind == u"job") {
            openRoute(context(), PlaceJobPage{.id = h.id});
        } else if (h.kind == u"customer") {
            openRoute(context(), DeskPersonPage{.id = h.id});
        } else if (h.kind == u"car") {
            if (h.contactId) openRoute(context(), DeskPersonPage{.id = *h.contactId});
        } else if (h.kind == u"item" && widget().args.openItem) {
            // Items have no route here; the caller supplies the way to open them, and without it
            // the tap does nothing.
            widget().args.openItem(context(), h.id);
        }
    }

    // Replacing the timer starts the pause again, so several letters typed less than 350 ms apart
    // lead to one search.
    void typed() { timer_.emplace(context().clock(), kPause, [this] { look(); }); }
    void now() {
        // Without this the pause still running from the last letter would send the same search a
        // second time.
        timer_.reset();
        look();
    }

    void look() {
        if (!mounted()) return;
        const QString term = query_->text().trimmed();
        // Counted after trimming: "a " has one character left, so it clears the hits and asks
        // nobody.
        if (term.size() < 2) {
            setState([&] { hits_.reset(); });
            return;
        }
        // Each search gets the next number, and ask() compares its own with searches_ after
        // waiting.
        const int number = ++searches_;
        setState([&] {
            busy_ = true;
            error_ = nullptr;
        });
        run(ask(term, number));
    }

    // Brings one search to its end. The term is taken by value because it must outlive the waits.
    rt::Task<void> ask(QString term, int number) {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const Office office = app->office();
        std::optional<std::vector<FindHit>> hits;
        std::exception_ptr failed;
        bool unreached = false;
        try {
            if (app->deskOps().offline()) {
                auto t = offline(app, term);
                hits = co_await std::move(t);
            } else {
                auto t = office.find(RunContext{}, term);
                hits = co_await std::move(t);
            }
        } catch (const NetworkException&) {
            failed = std::current_exception();
            // Only noted here, because co_await is not allowed inside a catch block; the fallback
            // runs further down.
            unreached = true;
        } catch (const ApiException&) {
            // An error of this kind is shown as it is, without turning to the kept copy.
            failed = std::current_exception();
        } catch (...) {
            // Other exceptions are passed on, but the spinner is stopped first if this is still
            // the latest search.
            if (number == searches_) setState([&] { busy_ = false; });
            throw;
        }
        // If search 4 answers after search 5 has begun, 4 is not 5 and its result is dropped,
        // leaving the spinner to search 5.
        if (number != searches_) co_return;
        // Without the server, what this computer keeps of the desk answers.
        if (unreached) {
            auto kept = co_await offline(app, term);
            // Reading the kept rows may wait too, so a newer search can have started since the
            // last test.
            if (number != searches_) co_return;
            // An answer from the kept rows, even an empty one, replaces the failure. With nothing
            // kept, the network error stays and is shown.
            if (kept) {
                hits = std::move(kept);
                failed = nullptr;
            }
        }
        setState([&] {
            if (hits) hits_ = std::move(hits);
            error_ = failed;
            busy_ = false;
        });
    }

    // The kept rows: built once per screen (the job list comes from the
    // desk's copy when offline); none when nothing is kept.
    rt::Task<std::optional<std::vector<FindHit>>> offline(ShopFacade* app, QString term) {
        // The finder is filled in a local variable and stored once complete, so another search
        // running during the wait below never sees a half-filled one.
        if (!finder_) {
            auto built = std::make_shared<DeskFinder>();
            for (const char* name : {"idx.people", "idx.cars", "idx.items"}) {
                const auto entry = app->deskIndex(QString::fromLatin1(name));
                if (!entry) continue;
                // Index 4 is the first letter after "idx.": p for people, c for cars, and i for
                // items in the last branch.
                if (name[4] == 'p') built->addPeople(*entry);
                else if (name[4] == 'c') built->addCars(*entry);
                else built->addItems(*entry);
            }
            try {
                const auto jobs = co_await app->placeJobs(true);
                built->addJobs(jobs);
            } catch (const NetworkException&) {
            } catch (const ApiException&) {
            }
            finder_ = std::move(built);
        }
        // No value means that nothing is kept, which differs from an empty list, where rows are
        // kept but none match.
        if (finder_->size() == 0) co_return std::nullopt;
        co_return finder_->find(term, 50);
    }

    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
    std::optional<rt::Timer> timer_;
    std::optional<std::vector<FindHit>> hits_;
    std::exception_ptr error_;
    bool busy_ = false;
    // Number of the latest search; it only grows, so an older search cannot match it again.
    int searches_ = 0;
    std::shared_ptr<DeskFinder> finder_;
};

}  // namespace office_find_view

std::unique_ptr<tk::StateBase> DeskSearchScreen::createState() const { return std::make_unique<office_find_view::SearchState>(); }

}  // namespace mer
