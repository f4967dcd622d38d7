/*
 * Loads a workshop's invite by its code and lets the owner accept it with two sharing choices. The
 * switches change local fields and send nothing themselves; join reads them when the button is
 * pressed, after the account question is settled. An accepted invite leads on to MyShopsPage,
 * while a refusal or failure along the way leaves this page up.
 */
#include "lib/ui/workshop/links/shop_invite_screen.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace shop_invite_impl {

class InviteState : public Loads<ShopInviteScreen> {
public:
    rt::Task<void> load(RunContext) override {
        // The card is awaited into a local and moved into invite_ inside setState, so if the fetch
        // throws, invite_ keeps its earlier value.
        ShopInviteCard got = co_await loadShopInviteOf(context(), widget().args.code);
        setState([&] { invite_ = std::move(got); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // has_value() goes along with the callback because rows dereferences invite_ unchecked.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwInvite())}),
                             .body = body([this, &ctx] { return djPageColumn(ctx, rows(ctx)); }, invite_.has_value()),
                             .key = "shop-invite"});
    }

private:
    std::vector<tk::WidgetPtr> rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const ShopInviteCard& invite = *invite_;
        std::vector<tk::WidgetPtr> card{tk::Text(autoIsolate(invite.shop.name), {.style = text.headlineSmall, .key = "invite-shop"})};
        // A missing city and an empty one are treated alike: no line is added, so the card has no
        // blank row.
        if (invite.shop.city && !invite.shop.city->isEmpty())
            card.push_back(tk::Text(autoIsolate(*invite.shop.city), {.style = text.bodySmall, .key = "invite-city"}));
        card.push_back(tk::Text(l.gwInviteBody(autoIsolate(invite.card)), {.style = text.bodyMedium, .key = "invite-body"}));
        // Two cars end up as one line with a dot between them; with no cars the line is left out.
        if (!invite.cars.isEmpty()) {
            QStringList cars;
            for (const QString& c : invite.cars) cars << autoIsolate(c);
            card.push_back(tk::Text(cars.join(QStringLiteral(" · ")), {.style = text.bodyMedium, .key = "invite-cars"}));
        }
        // Two flags hold the button back, since asking_ covers the wait for the account, which
        // comes before join calls tried. While either is set the button gets an empty callback, so
        // a second press cannot start another join. The switches stay usable throughout.
        return {SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                  .spacing = 6,
                                                  .children = std::move(card)}),
                             .key = "invite-card"}),
                SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                                  .children = {tk::SwitchListTile({.value = faults_,
                                                                                   .onChanged = [this](bool on) { setState([&] { faults_ = on; }); },
                                                                                   .title = tk::Text(l.gwFaults()),
                                                                                   .subtitle = tk::Text(l.gwFaultsHint()),
                                                                                   .key = "invite-faults"}),
                                                               tk::SwitchListTile({.value = records_,
                                                                                   .onChanged = [this](bool on) { setState([&] { records_ = on; }); },
                                                                                   .title = tk::Text(l.gwRecords()),
                                                                                   .subtitle = tk::Text(l.gwRecordsHint()),
                                                                                   .key = "invite-records"})}}),
                             .padding = tk::EdgeInsets::symmetric(0, 6)}),
                tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 10),
                             .child = tk::FilledButton({.onPressed = busy || asking_ ? tk::VoidCallback{} : [this] { run(join()); },
                                                        .child = tk::Text(l.gwJoin()),
                                                        .key = "invite-yes"})}),
                tk::Text(l.gwInviteNote(), {.style = text.bodySmall})};
    }

    // Tying the account needs a real one: a guest is asked to sign in or
    // register first, and nothing is sent without it.
    rt::Task<void> join() {
        // Set before the wait and cleared once an answer is back, yes or no, so an owner who
        // declines can press the button again.
        setState([&] { asking_ = true; });
        const bool yes = co_await needAccount(context().ref());
        setState([&] { asking_ = false; });
        if (!yes || !signedInOwner(context())) co_return;
        // Copied after the account step and before the request: a switch flipped during sign-in
        // still counts, one flipped while the request runs does not change what is sent.
        const bool faults = faults_;
        const bool records = records_;
        auto job = tried([this, faults, records](RunContext) { return acceptShopInviteOf(context(), widget().args.code, faults, records); }, true);
        const bool joined = co_await std::move(job);
        // Without success the invite stays on screen with the switches as the owner left them.
        if (!joined) co_return;
        // Reached after a successful accept, so the list of workshops opens with the account
        // already tied.
        auto shown = replaceRoute(context().ref(), MyShopsPage{});
        co_await std::move(shown);
    }

    // Unset until load has stored the invite.
    std::optional<ShopInviteCard> invite_;
    // The starting choices are what an untouched page sends: faults true and records false. They
    // match the defaults of PhoneShares.
    bool faults_ = true;
    bool records_ = false;
    // True while join waits for needAccount.
    bool asking_ = false;
};

}  // namespace shop_invite_impl

std::unique_ptr<tk::StateBase> ShopInviteScreen::createState() const { return std::make_unique<shop_invite_impl::InviteState>(); }

}  // namespace mer
