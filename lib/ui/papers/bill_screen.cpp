/*
 * Turns a bill token, passed in with the widget or cut out of a pasted link, into a loaded bill
 * and then into a stored one. load() fetches the bill and picks a target car, build() draws
 * whichever stage the state has reached, and keep() stores the bill, makes the target the current
 * car and moves on to the service records. Both requests go through attempt(), which raises and
 * drops the busy flag and turns service and connection failures into text on the page. The page
 * starts load() only once it has a token, and offers keep() only once a target is set.
 */
#include "lib/ui/papers/bill_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/workshop/shop_bill.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/papers/paper_pieces.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>

namespace mer {
namespace bill_page {

// The owner's own cars (not shared with them by someone else), in garage order.
std::vector<Vehicle> ownCars(const std::vector<Vehicle>& garage) {
    std::vector<Vehicle> own;
    // Garage order survives the filter, so front() of the result is the first unshared car, the
    // one targetFor() falls back on.
    for (const Vehicle& v : garage)
        if (!v.shared) own.push_back(v);
    return own;
}

// Where a loaded bill goes: its own car, else the current car when it is one
// of the owner's own, else the first own car, else none.
std::optional<QString> targetFor(const ShopBill& bill, const std::optional<Vehicle>& current, const std::vector<Vehicle>& own) {
    // This id is returned without looking it up in `own`: for such a bill the page shows the
    // already-kept card and no keep button.
    if (bill.vehicleId) return bill.vehicleId;
    // A current car that is shared is not in `own`, so the search finds nothing and the next rule
    // decides. With a garage of shared A, own B and own C, and A current, the result is B; with C
    // current it is C.
    if (current)
        for (const Vehicle& v : own)
            if (v.id == current->id) return v.id;
    if (!own.empty()) return own.front().id;
    return std::nullopt;
}

// The stage follows from token_ and bill_: neither set shows the link form, a token alone means a
// load is running or has failed, and a bill shows the card with the choices for keeping it. There
// is no separate stage field to hold in step with them.
class BillState : public tk::State<BillScreen> {
public:
    void initState() override {
        token_ = widget().args.token;
        // load() reads the context and calls setState at once through attempt(), so it starts
        // after the first frame instead of inside initState. The page may be gone by then, hence
        // the mounted() check.
        if (token_)
            addPostFrameCallback([this] {
                if (mounted()) run(load());
            });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> items;
        if (!bill_ && !token_) {
            items.push_back(tk::Text(l.sbIntro()));
            // The link is laid out left to right whatever the page's language, and autocorrect is
            // off because a changed letter would change the token.
            items.push_back(tk::TextField({.controller = link_,
                                           .decoration = {.labelText = l.sbLink(), .hintText = QStringLiteral("mervane.app/bill/…")},
                                           .textDirection = tk::TextDirection::ltr,
                                           .autocorrect = false,
                                           .maxLines = 2, .minLines = 1,
                                           .key = QStringLiteral("sb-link")}));
            items.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { open(); },
                                              .icon = tk::Icon(merIcon(glyph::link), {.size = 18}),
                                              .child = tk::Text(l.sbOpen()),
                                              .key = QStringLiteral("sb-open")}));
        }
        // While a bill is being kept it stays on screen, so the spinner belongs to loading alone;
        // the disabled button marks the other case.
        if (busy_ && !bill_) items.push_back(tk::Center(tk::CircularProgressIndicator()));
        if (problem_) {
            items.push_back(SectionCard({.child = tk::Text(*problem_), .key = QStringLiteral("sb-problem")}));
            // After a failed load the token still hides the link form, so this button clears it to
            // bring the form back. After a failed keep the bill is still there: the problem stands
            // above it and the keep button can be pressed again.
            if (!bill_ && token_)
                items.push_back(tk::TextButton({.onPressed = [this] {
                                                    setState([&] {
                                                        token_.reset();
                                                        problem_.reset();
                                                    });
                                                },
                                                .child = tk::Text(l.sbLink()),
                                                .key = QStringLiteral("sb-again")}));
        }
        if (bill_) {
            items.push_back(billCard(ctx, *bill_));
            const std::vector<Vehicle> own = ownCars(app.vehicles());
            // The order matters. A taken bill without a car id gets the taken text, while one with
            // a car id falls to the next branch whether or not it is marked taken. Neither offers
            // the keep button.
            if (bill_->taken && !bill_->vehicleId) {
                items.push_back(SectionCard({.child = tk::Text(l.sbTaken()), .key = QStringLiteral("sb-taken")}));
            } else if (bill_->vehicleId) {
                items.push_back(SectionCard({.child = tk::Text(l.sbAlready()), .key = QStringLiteral("sb-already")}));
            } else if (own.empty()) {
                items.push_back(SectionCard({.child = tk::Text(l.trnNeedsCar()), .key = QStringLiteral("sb-needs-car")}));
            } else {
                // A single car needs no choice: targetFor() has already put it in target_ when the
                // bill was loaded, so its title is enough.
                if (own.size() == 1) {
                    items.push_back(tk::Text(vehicleTitle(ctx, app.catalog().bundle(), own.front()), {.style = text.titleMedium,
                                                                                                     .key = QStringLiteral("sb-car-one")}));
                } else {
                    std::vector<tk::DropdownItem<QString>> cars;
                    for (const Vehicle& v : own) cars.push_back({v.id, vehicleTitle(ctx, app.catalog().bundle(), v)});
                    items.push_back(tk::DropdownField<QString>({.items = std::move(cars),
                                                                .value = target_,
                                                                .onChanged = [this](const QString& id) { setState([&] { target_ = id; }); },
                                                                .label = l.sbWhich(),
                                                                .key = QStringLiteral("sb-car")}));
                }
                // An empty callback disables the button, both during a request, so that a second
                // press does not store the bill twice, and while no car is chosen.
                items.push_back(tk::FilledButton({.onPressed = busy_ || !target_ ? tk::VoidCallback() : [this] { run(keep()); },
                                                  .child = tk::Text(l.sbKeep()),
                                                  .key = QStringLiteral("sb-keep")}));
                items.push_back(tk::Text(bill_->verified ? l.sbNoteVerified() : l.sbNote(), {.style = text.bodySmall}));
            }
        }
        return paperPage(l.sbTitle(), std::move(items));
    }

private:
    tk::WidgetPtr billCard(tk::BuildContext& ctx, const ShopBill& b) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> head{tk::Expanded(tk::Text(b.shop, {.style = text.titleLarge, .key = QStringLiteral("sb-shop")}))};
        if (b.verified) head.push_back(tk::Icon(merIcon(glyph::verified_user), {.size = 20, .semanticLabel = l.sbVerified()}));
        QStringList facts{autoIsolate(b.number), autoIsolate(fmtDay(ctx, b.date))};
        if (b.car) facts << autoIsolate(*b.car);
        if (b.plate) facts << autoIsolate(*b.plate);
        std::vector<tk::WidgetPtr> rows{tk::Row({.spacing = 6, .children = std::move(head)}),
                                        tk::Text(facts.join(QStringLiteral(" · ")), {.style = text.bodySmall})};
        for (const BillItem& item : b.items) {
            QString name = item.name;
            // A quantity of 1 is left out; 2 adds the multiplication sign and the number to the
            // name. The amount beside it is shown as the bill gives it and is not multiplied by
            // the quantity here.
            if (item.qty.toDouble() != 1) name += QStringLiteral(" × ") + fmtPlain(item.qty.toDouble());
            rows.push_back(tk::Row({.spacing = 8,
                                    .children = {tk::Expanded(tk::Text(name)), tk::Text(fmtMoney(item.amount.toDouble(), b.currency))}}));
        }
        rows.push_back(tk::Divider());
        tk::TextStyle strong = text.titleMedium;
        strong.fontWeight = 600;
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Expanded(tk::Text(l.sbTotal(), {.style = strong})),
                                             tk::Text(fmtMoney(b.total.toDouble(), b.currency), {.style = strong, .key = QStringLiteral("sb-total")})}}));
        if (b.warrantyDays > 0) rows.push_back(tk::Text(l.sbWarranty(fmtNumber(ctx, b.warrantyDays)), {.style = text.bodySmall}));
        // Either, both or neither of the next distance and the next day may be present; joining a
        // list avoids a stray separator, and the line is dropped when both are missing.
        QStringList next;
        if (b.nextKm) next << l.unitKm(fmtNumber(ctx, *b.nextKm));
        if (b.nextOn) next << fmtDay(ctx, b.nextOn);
        if (!next.isEmpty()) rows.push_back(tk::Text(l.sbNext() + l.labelColon() + next.join(QStringLiteral(" · ")), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(rows)}),
                            .key = QStringLiteral("sb-bill")});
    }

    void open() {
        // Text without a token leaves token_ empty, so the form stays open under the problem text
        // with what was typed still in it.
        const std::optional<QString> token = billTokenOf(link_->text());
        if (!token) {
            setState([&] { problem_ = L10nX::l(context()).sbNoLink(); });
            return;
        }
        setState([&] { token_ = token; });
        run(load());
    }

    // Runs a load or keep with the busy flag; a refusal or a lost connection
    // becomes the problem text, anything else passes on.
    rt::Task<bool> attempt(std::function<rt::Task<void>()> action) {
        // The old problem goes as the new request starts, so the page does not show a past failure
        // beside a running request.
        setState([this] {
            busy_ = true;
            problem_.reset();
        });
        bool done = false;
        std::optional<QString> problem;
        std::exception_ptr other;
        try {
            co_await action();
            done = true;
        } catch (const ApiException& e) {
            problem = errorText(L10nX::l(context()), e);
        } catch (const NetworkException& e) {
            problem = errorText(L10nX::l(context()), e);
        } catch (...) {
            // Held instead of thrown on from here, so that the busy flag is cleared first;
            // otherwise the page's buttons would stay disabled after an unexpected failure.
            other = std::current_exception();
        }
        setState([&] {
            busy_ = false;
            problem_ = problem;
        });
        if (other) std::rethrow_exception(other);
        co_return done;
    }

    rt::Task<void> load() {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const QString token = token_.value_or(QString());
        // attempt() takes an action without a result, so the bill comes back through this shared
        // holder. It is filled only if the request finished without throwing.
        auto shown = std::make_shared<std::optional<ShopBill>>();
        auto fetch = [app, token, shown]() -> rt::Task<void> {
            *shown = co_await app->shopBill(token);
        };
        // A lambda that is a coroutine reads its captures from the lambda object, which must
        // outlive the suspended call. attempt() takes its action by value and so holds a copy
        // until the request ends.
        const bool ok = co_await attempt(fetch);
        if (!ok || !*shown) co_return;
        // The bill and its target change in one step, so no build sees a fresh bill with the
        // target still unset.
        setState([&] {
            bill_ = **shown;
            target_ = targetFor(*bill_, app->currentVehicle(), ownCars(app->vehicles()));
        });
    }

    rt::Task<void> keep() {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const QString token = token_.value_or(QString());
        // Copied before the first wait: the car list stays usable during the request, and a change
        // there must not make the bill go to one car while another one is selected afterwards.
        const QString target = target_.value_or(QString());
        auto store = [app, token, target]() -> rt::Task<void> {
            co_await app->keepShopBill(token, target);
        };
        const bool ok = co_await attempt(store);
        if (!ok) co_return;
        showSnack(context(), L10nX::l(context()).sbKept());
        const std::optional<Vehicle> current = app->currentVehicle();
        // Selecting is skipped when the target is already current. It comes before the route
        // change, so the target is the current car by the time the records page takes this page's
        // place.
        if (!current || current->id != target) {
            co_await app->selectVehicle(target);
        }
        auto replaced = replaceRoute(context().ref(), ServiceRecordsPage{});
        co_await std::move(replaced);
    }

    std::shared_ptr<tk::TextEditingController> link_ = std::make_shared<tk::TextEditingController>();
    // Set from the widget or by open(), and kept after a failed load until the user asks for the
    // link form again.
    std::optional<QString> token_;
    std::optional<ShopBill> bill_;
    // Filled by a failed request or by a pasted text without a token.
    std::optional<QString> problem_;
    // Set together with bill_, then changed by the car list; keep() stores into this car.
    std::optional<QString> target_;
    bool busy_ = false;
};

}  // namespace bill_page

std::unique_ptr<tk::StateBase> BillScreen::createState() const { return std::make_unique<bill_page::BillState>(); }

}  // namespace mer
