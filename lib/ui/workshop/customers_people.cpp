// The customers tab of the workshop app and the page of one customer.
#include "lib/controller/facades/shop_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/ui/workshop/place_bits.h"
#include "runtime/worker.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>
#include <utility>

namespace mer {
namespace shop_customers_detail {

// Lists the customers of a place and shows the page of one of them. Both states build on Loads:
// their load() fetches and stores the data, and build() draws it or, while there is none, the
// base's own body. The tab searches by the text in query_ and opens a customer by id; after adding
// one it hands the new record on, so that the page has something to draw at once. PersonState
// begins with that record and replaces it when load() answers. Its invite is first requested from
// the service and then passed on as a chat link or as text to share.
const QString kDot = QStringLiteral(" · ");

// The phone kept left to right and each car's name, joined by " · ".
QString personLine(const PlacePerson& p) {
    // A missing phone and an empty one are both skipped, so no stray separator appears: cars
    // "Golf" and "Polo" without a phone give "Golf · Polo". With neither phone nor cars the result
    // is empty, and card() then leaves the line out.
    QStringList parts;
    if (p.phone && !p.phone->isEmpty()) parts << ltrIsolate(*p.phone);
    for (const PersonCar& car : p.cars) parts << autoIsolate(car.name);
    return parts.join(kDot);
}

// A place that is not known counts as not allowed.
bool mayMoney(const std::optional<MyPlace>& place) { return place && place->may.contains(QStringLiteral("money")); }

// A WhatsApp chat link of the program's chat address; any other link is
// not opened.
bool isChatLink(const std::optional<QString>& link) { return link && link->startsWith(whatsappChatBase()); }

// Finishes when the pushed page is closed, which lets add() wait for it before loading the list
// again. The reference is tested first, because the context it stands for may be gone when the
// coroutine runs. Without a person the page has to load before it can show anything.
rt::Task<void> openPerson(tk::ContextRef context, qint64 id, std::optional<PlacePerson> person) {
    if (!context) co_return;
    auto page = std::make_shared<PlacePersonScreen>(PlacePersonArgs{.id = id, .person = std::move(person)});
    co_await tk::Navigator::push(*context, tk::pageRoute(std::move(page), QStringLiteral("PlacePersonScreen")));
}

// ---- the tab

class PeopleTabState : public Loads<PlacePeopleTab> {
public:
    // The answer is awaited before any state is touched, so if the call throws, the list shown
    // before remains.
    rt::Task<void> load(RunContext) override {
        std::vector<PlacePerson> people = co_await placePeopleOf(context(), query_->text().trimmed());
        // The people shown before go on a worker thread: a search's answer
        // then costs the frame what it shows, not what it replaces.
        auto before = std::exchange(people_, std::nullopt);
        // No co_await stands between the exchange above and this update, so the moment in which
        // people_ is empty is not open to another build.
        setState([&] { people_ = std::move(people); });
        rt::releaseOnWorker(std::move(before));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // Like the other tabs, the list takes the shell's whole width.
        return people_ ? lazyBody(rows(ctx), true) : body({}, false);
    }

private:
    // people_ is dereferenced here without a test; build() calls this only when it holds a value.
    PageRows rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const std::optional<MyPlace> place = AppScope::of<ShopFacade>(ctx).place();
        PageRows out;
        out.add(tk::TextField({.controller = query_,
                                     .decoration = {.labelText = l.gwFindPerson(),
                                                    .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                                  .onPressed = [this] { find(); },
                                                                                  .tooltip = l.gwFind(),
                                                                                  .key = "people-find"})},
                                     .textInputAction = tk::TextInputAction::search,
                                     .onSubmitted = [this](const QString&) { find(); },
                                     .key = "people-q"}));
        std::vector<tk::WidgetPtr> buttons{addButton(l)};
        // A place that is not known gets the history button too; only a known place with parts()
        // goes without it.
        if (!place || !place->parts())
            buttons.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), PastRepairsPage{}); },
                                                  .child = tk::Text(l.gwHistory()),
                                                  .key = "people-history"}));
        out.add(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 10, .bottom = 4},
                             .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)})}));
        if (people_->empty()) out.add(SectionCard({.child = tk::Text(l.gwNoPeople(), {.style = text.bodyMedium}), .key = "people-none"}));
        // The callback finds the person in people_ by index, so the list is not copied into it.
        out.each(int(people_->size()), [this](tk::BuildContext& c, int i) { return card(c, (*people_)[std::size_t(i)]); });
        return out;
    }

    tk::WidgetPtr addButton(const AppLocalizations& l) {
        return tk::FilledButton::tonal({.onPressed = [this] { run(add()); },
                                        .icon = tk::Icon(merIcon(glyph::person_add)),
                                        .child = tk::Text(l.gwAddPerson()),
                                        .key = "people-add"});
    }

    tk::WidgetPtr card(tk::BuildContext& ctx, const PlacePerson& p) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column{tk::Text(autoIsolate(p.name), {.style = text.titleSmall})};
        const QString line = personLine(p);
        if (!line.isEmpty())
            column.push_back(tk::Text(line, {.style = text.bodySmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}));
        std::vector<tk::WidgetPtr> row{tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 4,
                                                                .children = std::move(column)}))};
        // The icon has no text beside it, so the semantic label carries its meaning for screen
        // readers.
        if (p.linked)
            row.push_back(tk::Icon(merIcon(glyph::link), {.size = 20,
                                                       .color = tk::Theme::of(ctx).colorScheme.primary,
                                                       .semanticLabel = l.gwLinked(),
                                                       .key = QStringLiteral("person-tied-") + QString::number(p.id)}));
        // The tap handler gets a copy of the id, as p refers into people_, which each load
        // replaces.
        const qint64 id = p.id;
        return SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}),
                            .onTap = [this, id] { run(openPerson(context().ref(), id, std::nullopt)); },
                            .key = QStringLiteral("person-") + QString::number(id)});
    }

    // Needs no argument, since load() reads the text from query_ itself. An empty field is a valid
    // search here, unlike on the past repairs page.
    void find() { start(loadWork()); }

    // Adds a customer, opens the new customer's page and, once it is
    // closed, loads the list again.
    rt::Task<void> add() {
        auto page = pushRoute(context().ref(), AddPersonPage{});
        // No value means that the form was closed without a saved customer.
        std::optional<PlacePerson> added = co_await std::move(page);
        if (added) {
            // The id is read in a statement of its own before added is moved, because C++ does not
            // fix the order in which the arguments of one call are evaluated.
            const qint64 id = added->id;
            co_await openPerson(context().ref(), id, std::move(added));
        }
        // This also runs when no customer was added, so coming back from the form loads the list
        // in either case.
        co_await tried();
    }

    // No value means that no load has succeeded yet, while an empty list is an answer and shows
    // the card that says there are no customers.
    std::optional<std::vector<PlacePerson>> people_;
    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
};

// ---- the page of one customer

class PersonState : public Loads<PlacePersonScreen> {
public:
    // p_ is filled before the base class starts up, so a customer passed in is there for the first
    // build.
    void initState() override {
        p_ = widget().args.person;
        Loads<PlacePersonScreen>::initState();
    }

    // The record is fetched even when one was passed in, and the fetched one takes its place. If
    // the call throws, p_ keeps what it had and the page goes on showing it.
    rt::Task<void> load(RunContext) override {
        PlacePerson p = co_await placePersonOf(context(), widget().args.id);
        setState([&] { p_ = std::move(p); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(p_ ? p_->name : QString(),
                                                                     {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = "person-title"})}),
                             .body = p_ ? lazyBody(rows(ctx), true, kDeskPageWidth) : body({}, false)});
    }

private:
    // Needs p_ to hold a value, which build() tests first.
    PageRows rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const PlacePerson& p = *p_;
        PageRows out;
        out.add(customerCard(ctx, p));
        // The row callbacks go through p_ each time instead of keeping p or its lists, whose
        // contents load() may replace.
        out.each(int(p.cases.size()), [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
            const ShopCase& c = p_->cases[std::size_t(i)];
            // Copied for the tap handler, which can run long after the reference c has ended.
            const qint64 id = c.id;
            return CaseTile({.shopCase = c, .onTap = [this, id] { openRoute(context(), CasePage{.caseId = id, .asPlace = true}); }});
        });
        out.add(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12, .bottom = 4},
                             .child = tk::Text(l.gwHistory(), {.style = text.titleMedium, .key = "person-history"})}));
        // The note does not hide anything: the rows that came with the record are still listed
        // below it.
        if (!p.shares) out.add(tk::Text(l.gwShareFirst(), {.style = text.bodySmall, .key = "person-share-first"}));
        if (p.rows.empty()) out.add(SectionCard({.child = tk::Text(l.gwNoHistory(), {.style = text.bodyMedium}), .key = "no-history"}));
        // Keys follow the position in the list, so the first repair is "person-row-0".
        out.each(int(p.rows.size()), [this](tk::BuildContext& c, int i) {
            return pastRepairCard(c, p_->rows[std::size_t(i)], QStringLiteral("person-row-") + QString::number(i));
        });
        return out;
    }

    tk::WidgetPtr customerCard(tk::BuildContext& ctx, const PlacePerson& p) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        std::vector<tk::WidgetPtr> column;
        if (p.phone && !p.phone->isEmpty()) column.push_back(tk::Text(ltrIsolate(*p.phone), {.style = text.titleMedium, .key = "person-phone"}));
        int i = 0;
        // U+2068 and U+2069 are the Unicode marks that open and close an isolate. They let a car
        // name take its direction from its own first strong letter without disturbing the text
        // around it. The counter gives the keys "person-car-0", "person-car-1" and so on.
        for (const PersonCar& car : p.cars)
            column.push_back(tk::Text(QChar(0x2068) + car.name + QChar(0x2069), {.style = text.bodyMedium, .key = QStringLiteral("person-car-") + QString::number(i++)}));
        column.push_back(CallRow({.phone = p.phone, .key = "person-call"}));
        // The card shows either the tie to the app or the invite, never both, so the invite button
        // disappears once a loaded record has linked set.
        if (p.linked) {
            column.push_back(tk::Row({.spacing = 8,
                                      .children = {tk::Icon(merIcon(glyph::link), {.size = 20, .color = theme.colorScheme.primary}),
                                                   tk::Flexible({.child = tk::Text(l.gwLinked(), {.style = text.bodyMedium, .key = "person-linked"})})}}));
        } else {
            column.push_back(tk::Text(l.gwInviteHint(), {.style = text.bodySmall, .key = "person-invite-hint"}));
            // While busy is set the button has an empty callback, so a second invite cannot be
            // started from it.
            column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                        .child = tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { invite(); },
                                                                   .icon = tk::Icon(merIcon(glyph::send)),
                                                                   .child = tk::Text(l.gwSendInvite()),
                                                                   .key = "person-invite"})}));
        }
        // The way to the customer's account depends on the same "money" permission that the past
        // repairs search tests.
        if (mayMoney(AppScope::of<ShopFacade>(ctx).place()))
            column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                        .child = tk::OutlinedButton({.onPressed = [this] {
                                                                         // The id comes from the widget's arguments, the same
                                                                         // one load() asks with, so the handler needs nothing
                                                                         // from the record.
                                                                         openRoute(context(), DeskPersonPage{.id = widget().args.id});
                                                                     },
                                                                     .child = tk::Text(l.djCustomerCard()),
                                                                     .key = "person-account"})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(column)}),
                            .key = "person-card"});
    }

    // Asks the service for the invite: its WhatsApp chat opens when it has
    // one, else its text goes to the share sheet.
    void invite() { run(inviting()); }

    // tried() reports only whether the work succeeded, so the invite itself travels through a
    // shared object: asking() fills it and this coroutine reads it afterwards. Shared ownership
    // keeps it alive for whichever of the two lasts longer.
    rt::Task<void> inviting() {
        auto answer = std::make_shared<PersonInvite>();
        auto t = tried([this, answer](RunContext) { return asking(answer); }, true);
        const bool ok = co_await std::move(t);
        // After a failure the answer holds no invite, so nothing is opened or shared.
        if (!ok) co_return;
        // Only a link that begins with the chat base is opened. A missing link, or one with any
        // other beginning, falls through to sharing the text.
        if (isChatLink(answer->whatsapp)) {
            co_await openLink(context(), QUrl(*answer->whatsapp));
            co_return;
        }
        co_await shareTextTelling(context().ref(), answer->text);
    }

    // The pointer is taken by value, so the coroutine holds its own share across the co_await; a
    // reference could outlive what it refers to.
    rt::Task<void> asking(std::shared_ptr<PersonInvite> answer) {
        auto call = AppScope::read<ShopFacade>(context()).invitePerson(widget().args.id);
        *answer = co_await std::move(call);
    }

    // The title and the body of the page both test this: without a value the title is empty and
    // the base's body is shown.
    std::optional<PlacePerson> p_;
};

}  // namespace shop_customers_detail

std::unique_ptr<tk::StateBase> PlacePeopleTab::createState() const { return std::make_unique<shop_customers_detail::PeopleTabState>(); }

std::unique_ptr<tk::StateBase> PlacePersonScreen::createState() const { return std::make_unique<shop_customers_detail::PersonState>(); }

}  // namespace mer
