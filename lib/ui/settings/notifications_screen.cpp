/*
 * Lists the notices the service holds for the user and opens the page a notice is about. load()
 * fetches them and keeps the raw JSON in notices_, or the failure in error_; build() decides from
 * these two what to show. Each card asks noticeRoute() for its destination, which depends on the
 * notice and on whether the user has a workshop, and a tap hands that route to follow(). A bill
 * takes one more step through openBill(), which may first have to find its address among the
 * user's repairs.
 */
#include "lib/ui/settings/notifications_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/bills/open_job_page.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>
#include <vector>

namespace mer {

namespace {

// Lets callers read fields without asking whether "data" is there or is an object. The empty
// object is static because a reference is returned; otherwise the result points into the notice,
// which must outlive it.
const rt::Json& noticeData(const rt::Json& notice) {
    static const rt::Json kEmpty = rt::Json::object();
    const rt::Json& d = jField(notice, "data");
    return d.is_object() ? d : kEmpty;
}

// A notice without a type yields an empty string, which matches none of the known types, so it
// gets the general icon and no destination.
QString noticeType(const rt::Json& notice) {
    return jText(notice, "type").value_or(QString());
}

tk::IconData noticeIcon(const QString& type) {
    if (type == u"reminder_due") return merIcon(glyph::alarm);  // alarm
    if (type == u"quote_received" || type == u"shop_answer" || type == u"shop_case" || type == u"shop_job" ||
        type == u"shop_work" || type == u"shop_mail" || type == u"shop_tied" || type == u"shop_link" || type == u"shop_place")
        return merIcon(glyph::build);                                   // build
    if (type == u"document_expiring") return merIcon(glyph::description);    // description
    return merIcon(glyph::notifications);                                       // notifications
}

// The user's repairs at the linked workshops.
rt::Task<std::vector<ShopRepair>> fetchRepairs(AccountFacade* app) {
    // The list is accepted bare or wrapped in "data". Entries that are not objects are skipped and
    // another shape gives an empty list, while a failed request is thrown on to the caller.
    const rt::Json answer = co_await app->repairsAnswer();
    std::vector<ShopRepair> out;
    const rt::Json& data = answer.is_array() ? answer : jField(answer, "data");
    if (data.is_array())
        for (const rt::Json& r : data)
            if (r.is_object()) out.push_back(ShopRepair::of(r));
    co_return out;
}

// With both fields unset the page is waiting for its first answer. Later they can both be set:
// after a failed refresh the error stands above the notices from the last good load.
class NotificationsState : public tk::State<NotificationsScreen> {
public:
    void initState() override {
        // load() reads the scope through context() and ends in setState, so it is started once the
        // first frame is done.
        addPostFrameCallback([this] { run(load()); });
    }

    // Counted once per screen, not per build.
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.notifications"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::read<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // Passed down to each card, because some notices lead to workshop pages that are offered
        // only to a user with a place.
        const bool workshop = app.place().has_value();

        PageRows list;
        list.add(tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 8), .child = tk::Text(l.inboxIntro(), {.style = theme.textTheme.bodySmall})}));
        // Shown only before the first result. A later refresh leaves the list in place, since
        // load() does not clear it.
        if (!notices_ && !error_) list.add(tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Center(tk::CircularProgressIndicator())}));
        if (error_) {
            QString text;
            // An exception_ptr cannot be inspected directly, so it is thrown again to sort it by
            // type. Doing this here and not in load() means the text follows the language in use
            // at the time of the build.
            try {
                std::rethrow_exception(error_);
            } catch (const NetworkException&) {
                text = l.onlineOnly();
            } catch (...) {
                text = ownerErrorText(ctx, error_);
            }
            list.add(SectionCard({.child = tk::Text(text), .key = "inbox-error"}));
        }
        // Needs a successful load: after a first load that failed notices_ is still unset, so the
        // page does not claim that the inbox is empty.
        if (notices_ && notices_->empty()) list.add(EmptyState({.icon = merIcon(glyph::notifications), .message = l.inboxEmpty(), .key = "inbox-empty"}));
        // Cards are made from an index into notices_ when the list asks for them. load() replaces
        // the vector inside setState, so a new build takes the new count.
        if (notices_)
            list.each(int(notices_->size()), [this, workshop](tk::BuildContext& c, int i) { return card(c, (*notices_)[std::size_t(i)], workshop); });

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolInbox())}),
                             .body = tk::RefreshIndicator({.onRefresh = [this] { return load(); },
                                                           .child = lazyPage(ctx, std::move(list), {.padding = tk::EdgeInsets::symmetric(16, 12)})})});
    }

private:
    UsageSlot usage_;
    // Used for the first load and for pulling to refresh. An answer without a "data" array counts
    // as an empty inbox, not as an error.
    rt::Task<void> load() {
        if (!mounted()) co_return;
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        // Filled on the side, so that the notices on the page are untouched until the whole answer
        // has been read.
        std::vector<rt::Json> got;
        std::exception_ptr failed;
        try {
            const rt::Json answer = co_await app->serverNotices();
            const rt::Json& data = jField(answer, "data");
            if (data.is_array())
                for (const rt::Json& n : data)
                    if (n.is_object()) got.push_back(n);
        } catch (...) {
            failed = std::current_exception();
        }
        // A failure leaves notices_ as it was, so the user keeps the old list. A success clears
        // error_, which removes the error card from an earlier try.
        setState([&] {
            if (failed) {
                error_ = failed;
            } else {
                notices_ = std::move(got);
                error_ = nullptr;
            }
        });
    }

    // Title and body come in the language the notice was written in, which may differ from the
    // app's. Their direction therefore follows the notice's locale, while the time below them
    // stays outside that block and follows the app.
    tk::WidgetPtr card(tk::BuildContext& ctx, const rt::Json& n, bool workshop) {
        const auto& theme = tk::Theme::of(ctx);
        const QString type = noticeType(n);
        const QString locale = jTextForm(n, "locale");
        const tk::TextDirection dir = textDirectionOf(locale);
        const std::optional<QString> created = jStr(jField(n, "createdAt"));
        const NoticeRoute route = noticeRoute(n, workshop);

        // Stays empty when there is nowhere to go, so the card gets no tap action. The route is
        // captured by value because a refresh can replace the notice while the card is still on
        // the page.
        tk::VoidCallback tap;
        if (route.target != NoticeTarget::none)
            tap = [this, route] { follow(route); };

        return SectionCard(
            {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 12,
                               .children = {tk::Icon(noticeIcon(type), {.color = theme.colorScheme.primary}),
                                            tk::Expanded({.child = tk::Column(
                                                              {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 4,
                                                               .children = {tk::Directionality(
                                                                                {.textDirection = dir,
                                                                                 .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                      .mainAxisSize = tk::MainAxisSize::min,
                                                                                                      .spacing = 4,
                                                                                                      .children = {tk::Text(jTextForm(n, "title"),
                                                                                                                            {.style = theme.textTheme.titleSmall}),
                                                                                                                   tk::Text(jTextForm(n, "body"))}})}),
                                                                            tk::Text(fmtWhen(ctx, created),
                                                                                     {.style = theme.textTheme.bodySmall})}})})}}),
             .onTap = std::move(tap),
             .key = "inbox-" + jTextForm(n, "id")});
    }

    // Takes the route as it was when the card was built. The switch has no default, so the
    // compiler can warn when a new target is added and not handled. The two case targets open the
    // same page and differ only in asPlace, which selects the workshop's side.
    void follow(const NoticeRoute& r) {
        if (!mounted()) return;
        tk::BuildContext& ctx = context();
        switch (r.target) {
        case NoticeTarget::none: return;
        // openBill() waits for the service, so it gets a reference it can test for a page that has
        // gone, not the context itself.
        case NoticeTarget::bill: run(openBill(ctx.ref(), r.bill, r.delivered)); return;
        case NoticeTarget::caseOwner: openRoute(ctx, CasePage{.caseId = r.id}); return;
        case NoticeTarget::caseShop: openRoute(ctx, CasePage{.caseId = r.id, .asPlace = true}); return;
        case NoticeTarget::placeJob: openRoute(ctx, PlaceJobPage{.id = r.id}); return;
        case NoticeTarget::deskMail: openRoute(ctx, DeskMailPage{}); return;
        case NoticeTarget::repairs: openRoute(ctx, RepairsPage{}); return;
        case NoticeTarget::myShops: openRoute(ctx, MyShopsPage{}); return;
        case NoticeTarget::documents: openRoute(ctx, DocumentsPage{}); return;
        }
    }

    // Static, because it must not touch the state, which may be gone after the wait; it works
    // through ref alone. A delivered bill opens at once. For another the address is looked up
    // among the repairs first, and if that finds none the list of repairs opens, so a tap always
    // leads somewhere while the page is there.
    static rt::Task<void> openBill(tk::ContextRef ref, QString bill, bool delivered) {
        if (!ref) co_return;
        if (delivered) {
            openJobPage(*ref, bill, true);
            co_return;
        }
        AccountFacade* app = &AppScope::read<AccountFacade>(*ref);
        std::optional<QString> url;
        try {
            const std::vector<ShopRepair> repairs = co_await fetchRepairs(app);
            // The bill must match and the repair must still be active; the first such entry wins.
            // A bill whose repair is no longer active leaves url unset, as do the service and
            // network errors swallowed below.
            for (const ShopRepair& r : repairs)
                if (r.bill == bill && isActiveRepairStatus(r.status)) {
                    url = r.url;
                    break;
                }
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
        }
        // The page may have been closed during the request, so ref is tested again before it is
        // used.
        if (!ref) co_return;
        if (url && !url->isEmpty()) {
            openJobPage(*ref, bill, false, url);
            co_return;
        }
        openRoute(*ref, RepairsPage{});
    }

    // Unset means not loaded yet, an empty vector means loaded with nothing in it; build() shows a
    // spinner for the first and the empty text for the second.
    std::optional<std::vector<rt::Json>> notices_;
    std::exception_ptr error_;
};

}  // namespace

std::unique_ptr<tk::StateBase> NotificationsScreen::createState() const { return std::make_unique<NotificationsState>(); }

// Checks the type first, so a "bill" field in another kind of notice is ignored.
std::optional<QString> noticeBill(const rt::Json& notice) {
    if (noticeType(notice) != u"shop_job") return std::nullopt;
    const rt::Json& d = jField(notice, "data");
    if (!d.is_object()) return std::nullopt;
    return jText(d, "bill");
}

// The order decides. The bill comes first, so a "shop_job" with a bill does not reach the later
// branch for that type: with bill "B7" and what "delivered" it gives the bill target with
// delivered set. A route that needs an id is skipped when the id is missing, and workshop pages
// are skipped for a user without a workshop.
NoticeRoute noticeRoute(const rt::Json& notice, bool workshop) {
    const QString type = noticeType(notice);
    const rt::Json& d = noticeData(notice);
    if (const auto bill = noticeBill(notice)) {
        return {.target = NoticeTarget::bill, .bill = *bill, .delivered = jText(d, "what") == u"delivered"};
    }
    const std::optional<qint64> caseId = jExactInt(d, "caseId");
    const std::optional<qint64> docId = jExactInt(d, "docId");
    if (type == u"shop_answer" && caseId) return {.target = NoticeTarget::caseOwner, .id = *caseId};
    if (type == u"shop_case" && caseId && workshop) return {.target = NoticeTarget::caseShop, .id = *caseId};
    if (type == u"shop_work" && docId && workshop) return {.target = NoticeTarget::placeJob, .id = *docId};
    if (type == u"shop_mail" && workshop) return {.target = NoticeTarget::deskMail};
    // Only jobs without a bill get here. Those marked "shop" are meant for the workshop and open
    // the job if there is an id; if not, they fall through to the end. The others are the
    // customer's and open the repairs.
    if (type == u"shop_job") {
        if (jFlag(d, "shop")) {
            if (docId && workshop) return {.target = NoticeTarget::placeJob, .id = *docId};
        } else {
            return {.target = NoticeTarget::repairs};
        }
    }
    if (type == u"shop_tied") return {.target = NoticeTarget::myShops};
    if (type == u"document_expiring") return {.target = NoticeTarget::documents};
    return {};
}

// The words are compared exactly, so a status not listed, a new one included, counts as no longer
// active, and openBill() then shows the list of repairs.
bool isActiveRepairStatus(const QString& status) {
    return status == u"waiting" || status == u"inspecting" || status == u"approval" || status == u"working" || status == u"ready";
}

}  // namespace mer
