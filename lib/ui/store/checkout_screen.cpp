/*
 * Collects the delivery details, shows the bill and places the order. CheckoutState fills its
 * controllers once from the contact kept by the repository, and build then works out the delivery
 * fee, the field errors and the total from the current cart and the chosen city. The place button
 * passes the fee of that build to place, which checks the fields again, sends the order and opens
 * its page. Errors stay hidden until the first attempt sets tried_. The two phone helpers at the
 * end serve both the field errors and the check before sending, so both judge the same cleaned
 * number.
 */
#include "lib/ui/store/checkout_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/store/shop_parts.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>

namespace mer {
namespace checkout_page_detail {

using Controller = std::shared_ptr<tk::TextEditingController>;

// Sums stay in qint64 throughout and become double only for formatting, which is exact for whole
// amounts up to 2 to the power of 53.
QString money(qint64 v) { return fmtMoney(double(v), QStringLiteral("IQD")); }

// The text lives in the controllers, while the city, the car switch and the two flags are plain
// members that build reads. city_ holds a key rather than a position, so the choice does not
// depend on the order of the city list.
class CheckoutState : public tk::State<CheckoutScreen> {
public:
    void initState() override {
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        const ShopContact was = app.shop().contact();
        // Tells a missing entry from one stored as an empty string: the first gives no value, the
        // second an empty text. The name below relies on this difference.
        const auto get = [&](const char* k) -> std::optional<QString> {
            const auto it = was.find(QString::fromLatin1(k));
            if (it == was.end()) return std::nullopt;
            return it->second;
        };
        // The account's name is used only if the contact has no name entry at all. A name stored
        // as empty counts as present and leaves the field blank.
        std::optional<QString> name = get("name");
        if (!name && app.user() && app.user()->name) name = app.user()->name;
        name_->setText(name.value_or(QString()));
        phone_->setText(get("phone").value_or(QString()));
        phone2_->setText(get("phone2").value_or(QString()));
        area_->setText(get("area").value_or(QString()));
        address_->setText(get("address").value_or(QString()));
        // place writes an empty string when no city is chosen, so an empty entry is read back as
        // no choice instead of as a key.
        if (auto c = get("city"); c && !c->isEmpty()) city_ = *c;
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const ShopRepo& repo = app.shop();
        const Shop& shop = repo.shop();
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);

        // A remembered city may no longer be among the shop's cities. It is dropped here, before
        // the fee and the dropdown are worked out, so that both see the same choice. No setState
        // is needed, since the build that uses the value is already running.
        if (city_ && std::none_of(shop.cities.begin(), shop.cities.end(), [&](const ShopCity& c) { return c.key == *city_; })) city_.reset();
        const std::vector<CartItem> items = repo.items();
        const qint64 goods = repo.goods();
        // A fee without a value is handled in two ways below. With a city chosen it means there is
        // no delivery to it, and the button is disabled. Without a city, pressing the button only
        // brings up the errors. A fee of 0 is a real value and is shown as free.
        const std::optional<qint64> fee = shop.deliveryTo(city_, goods);

        const auto required = [&](const Controller& c) -> std::optional<QString> {
            if (tried_ && c->text().trimmed().isEmpty()) return l.validationRequired();
            return std::nullopt;
        };
        // Shared builder for the text fields. The error is worked out by the caller, and ltr
        // forces left-to-right text for phone numbers, which keeps their digits and plus sign in
        // order in a right-to-left language.
        const auto field = [&](const Controller& c, const QString& label, int max, const char* key, std::optional<QString> error,
                               tk::TextInputType type = tk::TextInputType::text, bool ltr = false, QStringList hints = {}) {
            return tk::TextField({.controller = c,
                                  .decoration = {.labelText = label, .errorText = std::move(error)},
                                  .keyboardType = type,
                                  .textInputAction = tk::TextInputAction::next,
                                  .textDirection = ltr ? std::optional<tk::TextDirection>(tk::TextDirection::ltr) : std::nullopt,
                                  .maxLength = max,
                                  .autofillHints = std::move(hints),
                                  .onChanged = [this](const QString&) {
                                      // The errors are computed in build, so typing has to trigger
                                      // a rebuild for a message to come or go. Before the first
                                      // attempt no message can show, and the rebuild is skipped.
                                      if (tried_) setState([] {});
                                  },
                                  .key = QString::fromLatin1(key)});
        };

        std::vector<tk::WidgetPtr> col;
        col.push_back(field(name_, l.stName(), 80, "co-name", required(name_), tk::TextInputType::name, false, {QStringLiteral("name")}));
        // The check runs on the cleaned digits, not on the raw text, so spaces and dashes are no
        // error. An empty field fails as well, because the rule needs at least 7 digits.
        col.push_back(field(phone_, l.stPhone(), 24, "co-phone",
                            tried_ && !checkoutPhoneOk(checkoutDigits(phone_->text())) ? std::optional<QString>(l.stPhoneBad()) : std::nullopt,
                            tk::TextInputType::phone, true, {QStringLiteral("telephoneNumber")}));
        // The second phone is optional: a blank field gives no error, while a filled one must pass
        // the same rule as the first.
        col.push_back(field(phone2_, l.stPhone2(), 24, "co-phone2",
                            tried_ && !phone2_->text().trimmed().isEmpty() && !checkoutPhoneOk(checkoutDigits(phone2_->text()))
                                ? std::optional<QString>(l.stPhoneBad())
                                : std::nullopt,
                            tk::TextInputType::phone, true));

        // Labels are added in the order of shop.cities, so a position in the dropdown is also a
        // position in that list. chosen stays at -1 when no city is set. The fee in a label is
        // worked out for the present goods total: no value gives the placeholder text, 0 gives
        // free and other values give the amount.
        QStringList labels;
        int chosen = -1;
        for (int i = 0; i < int(shop.cities.size()); ++i) {
            const ShopCity& c = shop.cities[size_t(i)];
            const std::optional<qint64> to = shop.deliveryTo(c.key, goods);
            labels << c.names.of(lang) + QStringLiteral("  ·  ") + (!to ? noValueText() : *to == 0 ? l.stFree() : money(*to));
            if (city_ && c.key == *city_) chosen = i;
        }
        col.push_back(tk::RawDropdown({.labels = labels,
                                       .selected = chosen,
                                       .onChanged = [this](int i) {
                                           // The shop is read again at the time of the choice,
                                           // because the reference from build should not be kept
                                           // in a handler. The bounds test covers a list that has
                                           // become shorter since the labels were made.
                                           const Shop& s = AppScope::read<HomeFacade>(context()).shop().shop();
                                           if (i >= 0 && i < int(s.cities.size())) setState([&] { city_ = s.cities[size_t(i)].key; });
                                       },
                                       .label = l.stCity(),
                                       .errorText = tried_ && !city_ ? std::optional<QString>(l.validationRequired()) : std::nullopt,
                                       .key = QStringLiteral("co-city")}));
        if (city_ && !fee) {
            tk::TextStyle warn = text.bodyMedium;
            warn.color = tk::Color(kShopWarn);
            col.push_back(tk::Text(l.stNoDelivery(), {.style = warn, .key = QStringLiteral("co-no-delivery")}));
        }
        col.push_back(field(area_, l.stArea(), 80, "co-area", std::nullopt));
        col.push_back(field(address_, l.stAddress(), 200, "co-address", required(address_), tk::TextInputType::text, false,
                            {QStringLiteral("fullStreetAddress")}));
        col.push_back(field(note_, l.stNote(), 300, "co-note", std::nullopt));
        // The switch appears only if there is a car to name. forCar_ starts as true, so the car is
        // included unless the user turns it off.
        if (const std::optional<StoreCar> car = shopCar(app, ctx))
            col.push_back(tk::SwitchListTile({.value = forCar_,
                                              .onChanged = [this](bool on) { setState([&] { forCar_ = on; }); },
                                              .title = tk::Text(l.stForCar(car->title)),
                                              .subtitle = tk::Text(l.stForCarHint()),
                                              .key = QStringLiteral("co-car")}));

        // The bill: the same items and goods total the order sends.
        const auto row = [&](tk::WidgetPtr start, const QString& end, const tk::TextStyle& style, const QString& key = {}) {
            return tk::Row({.spacing = 12, .children = {tk::Expanded(std::move(start)), tk::Text(end, {.style = style, .key = key})}});
        };
        // Each item gets a row with unit price times quantity, so 2 pieces at 3000 show 6000. A
        // row whose quantity lies outside 1 to its maximum is drawn in the warning colour. As in
        // the cart, an r in the key keeps requests and products with equal ids apart.
        std::vector<tk::WidgetPtr> bill;
        for (const CartItem& i : items) {
            const QString name = i.product ? i.product->names.of(lang) : i.request->what;
            const bool counted = i.qty >= 1 && i.qty <= i.max;
            tk::TextStyle style = text.bodyMedium;
            if (!counted) style.color = tk::Color(kShopWarn);
            const QString key = QStringLiteral("co-item-") + (i.product ? QString::number(i.product->id) : QStringLiteral("r") + QString::number(i.request->id));
            bill.push_back(row(tk::Text(name + QStringLiteral("  ×") + QString::number(i.qty), {.style = style}), money(i.unitPrice() * i.qty), style, key));
        }
        bill.push_back(tk::Divider(tk::DividerArgs{}));
        bill.push_back(row(tk::Text(l.stGoods()), money(goods), text.bodyMedium, QStringLiteral("co-goods")));
        bill.push_back(row(tk::Text(l.stDelivery()), !fee ? noValueText() : *fee == 0 ? l.stFree() : money(*fee), text.bodyMedium,
                           QStringLiteral("co-delivery")));
        tk::TextStyle strong = text.titleLarge;
        strong.fontWeight = 700;
        // A missing fee counts as 0 here: goods of 20000 with a fee of 5000 give 25000, and
        // without a fee the total stays 20000. In the second case the button leaves out the
        // amount, since the sum is not final.
        const qint64 total = goods + fee.value_or(0);
        bill.push_back(row(tk::Text(l.stTotal(), {.style = strong}), money(total), strong, QStringLiteral("co-total")));
        bill.push_back(tk::Row({.spacing = 8, .children = {tk::Icon(merIcon(glyph::attach_money), {.size = 20}), tk::Expanded(tk::Text(l.stCash()))}}));
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 6,
                                                        .children = std::move(bill)}),
                                   .key = QStringLiteral("co-bill")}));
        col.push_back(tk::Text(l.stPrivacy(), {.style = text.bodySmall}));

        // The place button.
        tk::WidgetPtr label = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator({.strokeWidth = 2})}))
                                    : tk::WidgetPtr(tk::Text(fee ? l.stConfirm() + QStringLiteral(" · ") + money(total) : l.stConfirm()));
        // A city without delivery disables the button, but a city not yet chosen does not. The tap
        // has to get through in that case, so that it can set tried_ and show which fields are
        // missing.
        const bool enabled = !busy_ && !items.empty() && !(city_ && !fee);
        tk::VoidCallback press;
        if (enabled)
            press = [this, fee] {
                // The fee is captured by value, so the order is placed with the fee that was used
                // for the total on the screen. Without one the tap stops here, and place is
                // reached only with a real fee.
                if (!fee) {
                    setState([&] { tried_ = true; });
                    return;
                }
                place(*fee);
            };

        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.stCheckout())}),
             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::Expanded(tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 12},
                                                                         .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                                                                  .spacing = 12,
                                                                                                  .children = std::move(col)})}})),
                                              tk::Padding({.padding = tk::EdgeInsets::all(16),
                                                           .child = tk::FilledButton({.onPressed = std::move(press), .child = std::move(label), .key = QStringLiteral("co-place")})})}})});
    }

private:
    // Sets tried_ first, so that a return at the check below still leaves the errors visible.
    // busy_ is set only after the check has passed. It replaces the label with a spinner and
    // removes the handler, which keeps a second tap from placing another order.
    void place(qint64 fee) {
        setState([&] { tried_ = true; });
        const QString phone = checkoutDigits(phone_->text());
        const QString phone2 = phone2_->text().trimmed().isEmpty() ? QString() : checkoutDigits(phone2_->text());
        if (name_->text().trimmed().isEmpty() || !checkoutPhoneOk(phone) || (!phone2.isEmpty() && !checkoutPhoneOk(phone2)) ||
            address_->text().trimmed().isEmpty())
            return;
        setState([&] { busy_ = true; });
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        // The keys match those that initState looks up, so a renamed key must be changed in both
        // places. The note is the exception: it is sent, but initState does not fill it in again.
        // Phones go out in their cleaned form and the other texts trimmed.
        const ShopContact contact{{QStringLiteral("name"), name_->text().trimmed()},  {QStringLiteral("phone"), phone},
                                  {QStringLiteral("phone2"), phone2},                 {QStringLiteral("city"), city_.value_or(QString())},
                                  {QStringLiteral("area"), area_->text().trimmed()},  {QStringLiteral("address"), address_->text().trimmed()},
                                  {QStringLiteral("note"), note_->text().trimmed()}};
        // The order carries a vehicle id only when the switch is on and the current vehicle exists
        // with its dirty flag off. Otherwise it is placed without one.
        std::optional<QString> vehicleId;
        if (forCar_)
            if (const auto v = app.currentVehicle(); v && !v->dirty) vehicleId = v->id;
        run(app.placeOrder(fee, contact, vehicleId),
            std::function<void(ShopOrder)>([this](ShopOrder order) {
                busy_ = false;
                // The message is the order page's: it goes when that page is left.
                tk::RoutePtr orderPage = routeFor(OrderPage{.number = order.number});
                showSnack(context(), L10nX::l(context()).stPlaced(ltrIsolate(order.number)), orderPage);
                // The navigator is fetched before the pops, since the context belongs to the page
                // that the first pop removes. The second pop takes away the page below, which is
                // the cart when the checkout was opened from there. Going back from the order page
                // therefore does not lead to the finished checkout.
                tk::NavigatorState& nav = tk::Navigator::of(context());
                nav.pop();
                nav.pop();
                run(nav.push(std::move(orderPage)));
            }),
            [this](std::exception_ptr e) {
                // On failure the page stays open with its fields as they were. Clearing busy_
                // through setState brings back the label and the handler for another try.
                showSnack(context(), shopError(context(), e));
                setState([&] { busy_ = false; });
            });
    }

    Controller name_ = std::make_shared<tk::TextEditingController>();
    Controller phone_ = std::make_shared<tk::TextEditingController>();
    Controller phone2_ = std::make_shared<tk::TextEditingController>();
    Controller area_ = std::make_shared<tk::TextEditingController>();
    Controller address_ = std::make_shared<tk::TextEditingController>();
    Controller note_ = std::make_shared<tk::TextEditingController>();
    // The key of the chosen city, or no value while none is chosen. build resets it when the shop
    // does not list that key.
    std::optional<QString> city_;
    bool forCar_ = true;
    bool busy_ = false;
    bool tried_ = false;
};

}  // namespace checkout_page_detail

// Digits are converted before the rest is removed, because the pattern keeps only 0 to 9 and plus,
// and a digit still in another script would be lost. "12 34-567" becomes "1234567". A plus is kept
// wherever it stands, and checkoutPhoneOk decides whether its place is valid.
QString checkoutDigits(const QString& typed) {
    static const QRegularExpression other(QStringLiteral("[^0-9+]"));
    return toLatinDigits(typed).remove(other);
}

// Expects text already cleaned by checkoutDigits: an optional plus at the start, then 7 to 15
// digits and nothing else. "1234567" passes, while "123456" is too short and "12+34567" has its
// plus in the wrong place. An empty string fails, so callers that allow a blank number must test
// for that first.
bool checkoutPhoneOk(const QString& digits) {
    static const QRegularExpression rule(QStringLiteral("^\\+?[0-9]{7,15}$"));
    return rule.match(digits).hasMatch();
}

std::unique_ptr<tk::StateBase> CheckoutScreen::createState() const { return std::make_unique<checkout_page_detail::CheckoutState>(); }

}  // namespace mer
