/*
 * Shows an owner the linked workshops, the cars now in repair, the cases, and the phone and
 * personal number by which a workshop can find the owner. load() asks for an account first and
 * then fetches links, cases and repairs in that order; links and repairs are read back from the
 * app's scope in each build, and only the cases are kept in the state. Changes to the profile go
 * through saveProfile(). The news strip at the end draws on the same links and repairs for use on
 * another page.
 */
#include "lib/ui/workshop/links/my_shops_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/workshop/lenient.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "lib/ui/workshop/place_bits.h"
#include "toolkit/controls.h"
#include "toolkit/focus.h"
#include "toolkit/navigator.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace my_shops_impl {

// The most looks at the owner's number that the number card lists.
constexpr int kShownLooks = 5;

class MyShopsState : public Loads<MyShopsScreen> {
public:
    void initState() override {
        Loads<MyShopsScreen>::initState();
        // Stands here and not in load(), so that loading again does not count as opening the page
        // again.
        run(AppScope::read<ShopFacade>(context()).usage().open(QStringLiteral("owner.my_shops")));
    }

    // The links and cases are needed, so a failure of either fails the load. The repairs come last
    // because they are an extra the page can do without.
    rt::Task<void> load(RunContext) override {
        if (!signedInOwner(context())) {
            const bool yes = co_await needAccount(context().ref());
            // A yes is not enough: the user is looked at again, and one who is still a guest
            // leaves the page just like a no. Returning here keeps the owner's calls below from
            // running without an account.
            if (!yes || !signedInOwner(context())) {
                tk::Navigator::maybePop(context());
                co_return;
            }
        }
        const MyShops shops = co_await loadMyShopsOf(context());
        std::vector<ShopCase> cases = co_await ownerCasesOf(context());
        setState([&] { cases_ = std::move(cases); });
        // Without a linked workshop no repairs are asked for.
        if (shops.shops.empty()) co_return;
        // The result is not used here, since rows() reads the repairs through activeRepairsOf().
        // Server and network errors are dropped so that the links and cases loaded above still
        // show; other exceptions pass on.
        try {
            co_await shopRepairsOf(context());
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // rows() dereferences myShops(), so it may run only when this holds. The test of the user
        // also keeps links that are still held from showing to a guest or after a sign-out.
        const bool ready = app.myShops().has_value() && app.user() && !app.user()->isGuest;
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwTitle())}),
                             .body = body([this, &ctx] { return djPageColumn(ctx, rows(ctx)); }, ready),
                             .key = "my-shops"});
    }

private:
    // Builds the page from top to bottom: cars in repair, links, the two actions, cases, then the
    // phone and number cards. It needs myShops() to hold a value, which build() checks through
    // ready.
    std::vector<tk::WidgetPtr> rows(tk::BuildContext& ctx) {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MyShops& shops = *app.myShops();
        std::vector<tk::WidgetPtr> out;
        const auto heading = [&](const QString& title) {
            out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 14, .bottom = 4},
                                       .child = tk::Text(title, {.style = text.titleMedium})}));
        };

        const std::vector<ShopRepair>& inShop = activeRepairsOf(ctx);
        // The heading goes in only with at least one car, so no empty section appears; the cases
        // below follow the same rule.
        if (!inShop.empty()) {
            heading(l.gwInShopNow());
            for (const ShopRepair& r : inShop) out.push_back(CarInShopTile({.repair = r}));
        }

        for (const ShopLink& link : shops.shops) out.push_back(linkCard(ctx, link));
        // Asking and the list of repairs both need a linked workshop, so without one the empty
        // state takes the place of both buttons. The phone and number cards still follow, as they
        // are the way to be found by a workshop.
        if (shops.shops.empty())
            out.push_back(EmptyState({.icon = merIcon(glyph::build), .message = l.gwNone(), .key = "gw-none"}));
        else
            out.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(0, 8),
                 .child = tk::Row({.spacing = 10,
                                   .children = {tk::Expanded(tk::FilledButton({.onPressed = [this] { openPage(AskShopPage{}, false); },
                                                                               .child = tk::Text(l.gwAsk()),
                                                                               .key = "gw-ask"})),
                                                tk::Expanded(tk::OutlinedButton({.onPressed = [this] { openPage(RepairsPage{}, false); },
                                                                                 .child = tk::Text(l.gwRepairs()),
                                                                                 .key = "gw-repairs"}))}})}));

        if (!cases_.empty()) {
            heading(l.gwCases());
            // The tap keeps the id and not the case, because a load replaces cases_ while a tile's
            // callback may still exist. The case page is opened with a reload, so changes made
            // there show on return.
            for (const ShopCase& c : cases_)
                out.push_back(std::make_shared<CaseTile>(CaseTileArgs{
                    .shopCase = c, .onTap = [this, id = c.id] { openPage(CasePage{.caseId = id}, true); }, .shopSide = false}));
        }

        heading(l.gwFindTitle());
        out.push_back(phoneCard(ctx, shops));
        heading(l.gwNumberTitle());
        out.push_back(numberCard(ctx, shops));
        return out;
    }

    // The card of one linked workshop. Its page is opened with a reload, so the fault text and the
    // link itself are fresh when the owner comes back.
    tk::WidgetPtr linkCard(tk::BuildContext& ctx, const ShopLink& link) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Flexible lets a long name give way, so that the badge after it keeps its room in the
        // row.
        std::vector<tk::WidgetPtr> name{tk::Flexible({.child = tk::Text(autoIsolate(link.shop.name), {.style = text.titleSmall})})};
        // The icon has no text beside it, so the label is what a screen reader says for it.
        if (link.shop.verified)
            name.push_back(tk::Icon(merIcon(glyph::verified_user), {.size = 18, .color = tk::Theme::of(ctx).colorScheme.primary, .semanticLabel = l.sbVerified()}));
        // A missing or empty city is not added, so the line never starts with a separator: it is
        // then the fault text alone.
        QStringList line;
        if (link.shop.city && !link.shop.city->isEmpty()) line << autoIsolate(*link.shop.city);
        line << (link.faults ? l.gwFaultsOn() : l.gwFaultsOff());
        return SectionCard(
            {.child = tk::Row({.spacing = 12,
                               .children = {LeadingTile({.icon = merIcon(glyph::construction)}),
                                            tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                     .spacing = 4,
                                                                     .children = {tk::Row({.spacing = 6, .children = std::move(name)}),
                                                                                  tk::Text(line.join(QStringLiteral(" · ")), {.style = text.bodySmall})}})),
                                            tk::Icon(linkChevron())}}),
             .onTap = [this, id = link.id] { openPage(ShopLinkPage{.id = id}, true); },
             .key = QStringLiteral("shop-%1").arg(link.id)});
    }

    tk::WidgetPtr phoneCard(tk::BuildContext& ctx, const MyShops& shops) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column;
        // The saved number is shown as text and not put into the field, which holds only a new
        // number to be saved. The text below changes with it: why to give a number, or that it
        // waits for a workshop.
        if (shops.phone)
            column.push_back(tk::Text(l.gwYourPhone() + l.labelColon() + ltrIsolate(*shops.phone), {.style = text.titleSmall, .key = "gw-phone-now"}));
        column.push_back(tk::Text(shops.phone ? l.gwPhoneWaits() : l.gwPhoneWhy(), {.style = text.bodyMedium}));
        // Left to right is forced so that the digits keep their order in a right-to-left language.
        // Submitting from the keyboard does the same as the button below.
        column.push_back(tk::TextField({.controller = phone_,
                                        .decoration = {.labelText = l.gwPhone(), .hintText = QStringLiteral("0770 123 4567")},
                                        .keyboardType = tk::TextInputType::phone,
                                        .textDirection = tk::TextDirection::ltr,
                                        .autofillHints = {QStringLiteral("telephoneNumber")},
                                        .onSubmitted = [this](const QString&) { run(savePhone()); },
                                        .key = "gw-phone"}));
        column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                    .child = tk::FilledButton::tonal({.onPressed = busy ? tk::VoidCallback{} : [this] { run(savePhone()); },
                                                                      .child = tk::Text(l.gwPhoneSave()),
                                                                      .key = "gw-phone-save"})}));
        column.push_back(tk::Text(l.gwPhoneNote(), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 10,
                                                 .children = std::move(column)}),
                            .key = "gw-phone-card"});
    }

    tk::WidgetPtr numberCard(tk::BuildContext& ctx, const MyShops& shops) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column{tk::Text(l.gwNumberHint(), {.style = text.bodyMedium})};
        // The code carries the raw number; without a number it is left out, so there is no code
        // that leads nowhere.
        if (!shops.personNo.isEmpty())
            column.push_back(tk::Center(tk::QrCode(shops.personNo.toUtf8(), {.size = 130, .key = "gw-qr"})));
        // The text shows the number as shownNo() writes it, but a tap copies the raw personNo, the
        // same value the QR code holds.
        column.push_back(tk::Center(tk::GestureDetector(
            {.onTap = [this, no = shops.personNo] { copyNumber(no); },
             .child = tk::Text(ltrIsolate(shops.shownNo()), {.style = text.headlineSmall.merge({.letterSpacing = 2}), .key = "gw-number"})})));
        // The switch shows the value of the loaded profile and keeps none of its own, so a save
        // that fails leaves it where it was.
        column.push_back(tk::SwitchListTile({.value = shops.shareRepairs,
                                             .onChanged = busy ? std::function<void(bool)>{} : [this](bool on) { shareRepairs(on); },
                                             .title = tk::Text(l.gwShare()),
                                             .subtitle = tk::Text(l.gwShareHint()),
                                             .key = "gw-share"}));
        if (!shops.looks.empty()) {
            std::vector<tk::WidgetPtr> looks{tk::Text(l.gwLooked(), {.style = text.titleSmall})};
            // Takes the first looks in the order they came: of 8 entries, 0 to 4 are shown. The
            // index is part of the key, which keeps two looks by the same workshop apart.
            for (std::size_t i = 0; i < shops.looks.size() && i < std::size_t(kShownLooks); ++i)
                looks.push_back(tk::Text(autoIsolate(shops.looks[i].shop) + QStringLiteral(" · ") + fmtDateTime(ctx, shops.looks[i].at),
                                         {.style = text.bodySmall, .key = QStringLiteral("gw-look-%1").arg(i)}));
            column.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .spacing = 4,
                                         .children = std::move(looks),
                                         .key = "gw-looks"}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 10,
                                                 .children = std::move(column)}),
                            .key = "gw-number-card"});
    }

    // Opens a page over this one; with `reload`, loads again once it closed.
    void openPage(AnyPage page, bool reload) {
        // The page is pushed at once in both cases; the flag only decides whether its closing also
        // starts a load. Asking and the repairs list pass false, a link or a case passes true.
        auto shown = pushRoute(context().ref(), std::move(page));
        if (reload)
            run(reloadAfter(this, token(), std::move(shown)));
        else
            run(std::move(shown));
    }

    void copyNumber(const QString& no) {
        tk::PlatformScope::of(context()).clipboard->setText(no);
        showSnack(context(), L10nX::l(context()).accountNumberCopied());
    }

    void shareRepairs(bool on) {
        // Only the changed field is sent, so the phone and its shares are not part of this
        // request.
        start([this, on](RunContext) { return saveProfile({{"shareRepairs", on}}); }, true);
    }

    // The body is taken by value because a coroutine keeps its parameters across the wait, while a
    // reference could point to a value that is gone by then.
    rt::Task<void> saveProfile(rt::Json body) {
        co_await saveShopProfileOf(context(), std::move(body));
    }

    // Checks the typed number, saves it with the shares and tidies up the field. Each step after
    // the save depends on its success, so a failed save keeps the typed number for another try.
    rt::Task<void> savePhone() {
        const auto& l = L10nX::l(context());
        const QString typed = phone_->text();
        // A number that fails the check is never sent; the owner gets a message and can correct it
        // in the field.
        if (!isPhone(typed)) {
            showSnack(context(), l.gwPhoneBad());
            co_return;
        }
        // The new number goes out with the shares on which all present links agree, so saving a
        // phone does not open more than the owner already gives to every workshop.
        const PhoneShares shares = phoneShares(AppScope::read<ShopFacade>(context()).myShops());
        // The digits may be typed in another script, so they are turned into Latin ones before
        // they are sent.
        rt::Json body = {{"phone", rt::toUtf8(latinDigits(typed))}, {"faults", shares.faults}, {"records", shares.records}};
        // The lambda owns a copy of the body and hands a further copy to each call, so it does not
        // depend on this function's local. The outcome arrives as a bool.
        auto saving = tried([this, body](RunContext) { return saveProfile(body); }, true);
        const bool saved = co_await std::move(saving);
        if (!saved) co_return;
        phone_->clear();
        // Takes the focus from the field, which also puts the on-screen keyboard away. Nothing may
        // have the focus by now, hence the test for null.
        if (tk::FocusNode* focused = static_cast<tk::Element&>(context()).binding().focusManager().primary()) focused->unfocus();
        // The texts are looked up again instead of using l from above, since the language may have
        // changed during the wait.
        showSnack(context(), L10nX::l(context()).gwPhoneSaved());
    }

    // Empty until the first load, and replaced as a whole by each later one.
    std::vector<ShopCase> cases_;
    std::shared_ptr<tk::TextEditingController> phone_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace my_shops_impl

std::unique_ptr<tk::StateBase> MyShopsScreen::createState() const { return std::make_unique<my_shops_impl::MyShopsState>(); }

// A share is on only if every link has it on. Links with faults and records (on, on) and (off, on)
// give faults off and records on.
PhoneShares phoneShares(const std::optional<MyShops>& shops) {
    // Has to come before the loop: with no links the loop would leave both starting values at
    // true, though no workshop was given anything. The struct's own defaults are returned instead.
    if (!shops || shops->shops.empty()) return {};
    PhoneShares out{.faults = true, .records = true};
    for (const ShopLink& link : shops->shops) {
        out.faults = out.faults && link.faults;
        out.records = out.records && link.records;
    }
    return out;
}

// Shows up to two cars in repair and, with unread news, a card that leads to the owner's
// workshops. It starts no load itself and shows what the app holds at the time of the build.
tk::WidgetPtr ShopNewsStrip::build(tk::BuildContext& context) const {
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const bool owner = app.user() && !app.user()->isGuest;
    // A guest, and an owner whose links are not loaded yet, count as having nothing unread.
    const qint64 unread = owner && app.myShops() ? app.myShops()->unread : 0;
    std::vector<tk::WidgetPtr> column;
    if (owner) {
        const std::vector<ShopRepair>& inShop = activeRepairsOf(context);
        // With three cars in repair the third is left out here; the workshops page lists them all.
        for (std::size_t i = 0; i < inShop.size() && i < 2; ++i) column.push_back(CarInShopTile({.repair = inShop[i]}));
    }
    if (unread > 0) {
        const auto& l = L10nX::l(context);
        column.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                        .children = {LeadingTile({.icon = merIcon(glyph::chat)}),
                                                                     tk::Expanded(tk::Text(l.gwNews(), {.style = tk::Theme::of(context).textTheme.titleSmall})),
                                                                     tk::Icon(linkChevron())}}),
                                      .onTap = [ref = context.ref()] {
                                          // The reference is empty once the strip has left the
                                          // tree, and then the tap opens nothing.
                                          if (ref) openRoute(*ref, MyShopsPage{});
                                      },
                                      .key = "shop-news"}));
    }
    // With nothing to tell the strip takes no room, so the page around it can place it without a
    // check.
    if (column.empty()) return tk::SizedBox::shrink();
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(column)});
}

}  // namespace mer
