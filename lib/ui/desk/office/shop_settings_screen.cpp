/*
 * Shows a shop's settings, logo and staff on one screen and lets them be changed. Each saving call
 * answers with a full ShopSettings, which replaces the one held. Loading and saving the form also
 * write that answer back into the form, while a new logo or a staff change leaves the form alone.
 * The staff sheet has its own state and busy flag, makes its own call, and hands the new settings
 * back through the navigator for the screen to take over.
 */
#include "lib/ui/desk/office/shop_settings_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/office_setup.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/office/mail_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace office_setup_view {

using Ctl = std::shared_ptr<tk::TextEditingController>;
Ctl ctl() { return std::make_shared<tk::TextEditingController>(); }

// Looks the facade up on each use, so neither state below holds on to an Office between calls.
Office officeOf(tk::BuildContext& ctx) {
    ShopFacade& app = AppScope::read<ShopFacade>(ctx);
    return app.office();
}

// A role without a text of its own reads as technician, which agrees with the chip that the staff
// sheet marks for it.
QString roleText(const AppLocalizations& l, const QString& role) {
    if (role == u"manager") return l.doRoleManager();
    if (role == u"cashier") return l.doRoleCashier();
    return l.doRoleTechnician();
}

// Has no change callback: the text is read from the controller on saving, and nothing on the
// screen is worked out from it in the meantime. hidden masks the text and also turns off
// autocorrect and suggestions, which have no place on a password.
tk::WidgetPtr field(const Ctl& c, QString label, QString key, int max, tk::TextInputType type = tk::TextInputType::text,
                    bool readOnly = false, QString helper = {}, bool hidden = false) {
    return tk::TextField({.controller = c,
                          .decoration = {.labelText = std::move(label), .helperText = std::move(helper)},
                          .keyboardType = type,
                          .obscureText = hidden,
                          .autocorrect = !hidden,
                          .enableSuggestions = !hidden,
                          .readOnly = readOnly,
                          .maxLength = max,
                          .key = tk::Key(std::move(key))});
}

// Takes the rows by value because the title is inserted in front of them; callers move their list
// in.
tk::WidgetPtr cardOf(tk::BuildContext& ctx, const QString& title, std::vector<tk::WidgetPtr> rows) {
    rows.insert(rows.begin(), tk::Text(title, {.style = tk::Theme::of(ctx).textTheme.titleMedium}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 10,
                                             .children = std::move(rows)})});
}

// ---- the staff sheet

struct StaffSheetArgs {
    std::optional<StaffMember> member;  // none: a new member
    // Comes from the settings and is separate from the member's own owner mark. It decides whether
    // the manager role is offered for everyone.
    bool owner = false;
    tk::Key key;
};
class StaffSheet : public tk::StatefulWidget {
public:
    // The base class is constructed before args, so a.key is read before a is moved from.
    explicit StaffSheet(StaffSheetArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    StaffSheetArgs args;
};

// Does two jobs, told apart by whether a member is set. Adding asks for a name, a login and a
// password; changing shows the name as the title and offers the active switch, with a password
// field only where allowed.
class SheetState : public tk::State<StaffSheet> {
public:
    // Copies the role and the active mark into the state, so edits touch nothing outside the sheet
    // until they are saved. A new member starts as an active technician.
    void initState() override {
        const auto& m = widget().args.member;
        role_ = m ? m->role : QStringLiteral("technician");
        active_ = m ? m->active : true;
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& m = widget().args.member;
        std::vector<tk::WidgetPtr> col{tk::Text(m ? autoIsolate(m->name) : l.doAddStaff(),
                                                {.style = tk::Theme::of(ctx).textTheme.titleMedium})};
        if (!m) col.push_back(field(name_, l.stName(), QStringLiteral("staff-name"), 120));
        QStringList roles;
        // Someone who is not the owner sees the manager chip only for a member who is a manager
        // already; without it that member would be shown as a technician. The test uses the stored
        // role and not role_, so the chip stays after a tap on cashier and the choice can be taken
        // back.
        if (widget().args.owner || (m && m->role == u"manager")) roles << QStringLiteral("manager");
        roles << QStringLiteral("cashier") << QStringLiteral("technician");
        // An unknown role shows as a technician but goes back unchanged.
        const QString shown = roles.contains(role_) ? role_ : QStringLiteral("technician");
        std::vector<tk::WidgetPtr> chips;
        for (const QString& r : roles)
            chips.push_back(tk::ChoiceChip({.label = roleText(l, r),
                                            .selected = r == shown,
                                            .onSelected = [this, r](bool) { setState([&] { role_ = r; }); },
                                            .key = QStringLiteral("staff-role-") + r}));
        col.push_back(tk::Text(l.doRole(), {.style = tk::Theme::of(ctx).textTheme.labelLarge}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips), .key = QStringLiteral("staff-role")}));
        // addStaff takes no active flag, so the switch is for existing members only. For the login
        // below it is the other way round, as changeStaff takes none.
        if (m)
            col.push_back(tk::SwitchListTile({.value = active_,
                                              .onChanged = [this](bool on) { setState([&] { active_ = on; }); },
                                              .title = tk::Text(l.doWorksHere()),
                                              .key = QStringLiteral("staff-active")}));
        if (!m)
            col.push_back(field(login_, l.doLoginHint(), QStringLiteral("staff-login"), 190, tk::TextInputType::emailAddress, false,
                                l.doNoLogin()));
        // send repeats the maySetPassword test to decide whether a password goes along, so the two
        // conditions have to change together.
        if (!m || m->maySetPassword)
            col.push_back(field(password_, m ? l.doNewPassword() : l.fieldPassword(), QStringLiteral("staff-password"), 100,
                                tk::TextInputType::text, false, l.doPasswordShort(), true));
        col.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { save(); },
                                        .child = tk::Text(m ? l.save() : l.doAddStaff()),
                                        .key = QStringLiteral("staff-save")}));
        return tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                      .mainAxisSize = tk::MainAxisSize::min,
                                                      .spacing = 10,
                                                      .children = std::move(col)})}});
    }

private:
    void save() {
        if (busy_) return;
        const auto& l = L10nX::l(context());
        const auto& m = widget().args.member;
        // The first argument tells whether this is a new member. The password text is passed even
        // when its field was not drawn, and is blank in that case.
        switch (staffGap(!m, name_->text(), login_->text(), password_->text())) {
            case StaffGap::name: showSnack(context(), l.gwNeedName()); return;
            case StaffGap::password: showSnack(context(), l.doPasswordShort()); return;
            case StaffGap::none: break;
        }
        // Raised only once the check has passed, so a refused save leaves the button working.
        setState([&] { busy_ = true; });
        run(send());
    }

    rt::Task<void> send() {
        const Office office = officeOf(context());
        const auto& m = widget().args.member;
        // One key for every attempt of this sheet: a repeated save adds no one twice.
        const RunContext run = RunContext{}.withWriteKey(key_);
        std::optional<ShopSettings> saved;
        std::exception_ptr failed;
        try {
            if (m) {
                // No value means that the password was not open to change. A field that was shown
                // and left blank is a different case and goes on as an empty string.
                std::optional<QString> password;
                if (m->maySetPassword) password = password_->text();
                auto t = office.changeStaff(run, m->id, active_, password, role_);
                saved = co_await std::move(t);
            } else {
                // A login for which latinDigitsLogin gives no result is sent as an empty string.
                // The name is trimmed, but the password goes exactly as typed, since spaces can be
                // part of it.
                auto t = office.addStaff(run, latinDigitsLogin(login_->text()).value_or(QString()), name_->text().trimmed(),
                                         password_->text(), role_);
                saved = co_await std::move(t);
            }
        } catch (...) {
            failed = std::current_exception();
        }
        // After a failure the sheet stays open with what was typed, and clearing busy_ allows
        // another try.
        if (failed) {
            showSnack(context(), shopErrorText(L10nX::l(context()), failed));
            setState([&] { busy_ = false; });
            co_return;
        }
        // Reached only without a failure, so saved holds a value. The type given to pop is the one
        // the sheet was shown with, which is how the screen receives the settings. busy_ stays set
        // while the sheet closes.
        tk::Navigator::pop<ShopSettings>(context(), std::move(*saved));
    }

    Ctl name_ = ctl(), login_ = ctl(), password_ = ctl();
    QString role_;
    bool active_ = true;
    bool busy_ = false;
    // Made with the state, so a sheet that is closed and opened again starts with a new key.
    QString key_ = deskKey();
};

std::unique_ptr<tk::StateBase> StaffSheet::createState() const { return std::make_unique<SheetState>(); }

// ---- the screen

class SettingsState : public Loads<ShopSettingsScreen> {
public:
    // Goes through fill, so loading again replaces whatever was typed and not saved.
    rt::Task<void> load(RunContext run) override {
        const Office office = officeOf(context());
        ShopSettings s = co_await office.settings(run);
        setState([&] { fill(std::move(s)); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doSettings())}),
                             .body = body([this, &ctx] { return page(ctx); }, settings_.has_value())});
    }

private:
    // Overwrites the text fields and switches of the form, with missing texts becoming blank. Call
    // it inside setState: the switches are plain members and show their new values only after a
    // rebuild.
    void fill(ShopSettings s) {
        name_->setText(s.name);
        city_->setText(s.city.value_or(QString()));
        address_->setText(s.address.value_or(QString()));
        phone_->setText(s.phone.value_or(QString()));
        rate_->setText(fieldNumberText(s.usdRate));
        warranty_->setText(fieldNumberText(double(s.warrantyDays), 0));
        footer_->setText(s.footer.value_or(QString()));
        listed_ = s.listed;
        share_ = s.shareHistory;
        showName_ = s.showName;
        // Has to come last, because s is moved from here and the lines above still read it.
        settings_ = std::move(s);
    }

    std::vector<tk::WidgetPtr> page(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // Refers into settings_, which a later answer replaces, so the handlers below must not
        // capture it; they capture this and read the members when they run.
        const ShopSettings& s = *settings_;
        // A locked name is read-only and says so under its field, but its text is still sent with
        // the rest of the form.
        std::vector<tk::WidgetPtr> form{
            field(name_, l.doShopName(), QStringLiteral("set-name"), 120, tk::TextInputType::text, s.nameLocked,
                  s.nameLocked ? l.doNameLocked() : QString()),
            field(city_, l.saleCity(), QStringLiteral("set-city"), 80),
            field(address_, l.obdHost(), QStringLiteral("set-address"), 200),
            field(phone_, l.doPhone(), QStringLiteral("set-phone"), 40, tk::TextInputType::phone),
            // Numbers only, and they say what they take: a sign or a letter
            // is refused under the field, as is a fifth warranty digit.
            NumberField({.controller = rate_, .label = l.doUsdRate(), .decimal = true, .maxLength = 12, .helperText = l.doRateBad(),
                         .key = QStringLiteral("set-rate")}),
            NumberField({.controller = warranty_, .label = l.doWarranty(), .maxLength = 4, .helperText = l.doWarrantyTakes(),
                         .key = QStringLiteral("set-warranty")}),
            field(footer_, l.doFooter(), QStringLiteral("set-footer"), 300),
            tk::SwitchListTile({.value = listed_,
                                .onChanged = [this](bool on) { setState([&] { listed_ = on; }); },
                                .title = tk::Text(l.doListed()),
                                .key = QStringLiteral("set-listed")})};
        // With parts set these two switches are not drawn, yet share_ and showName_ still go out
        // on saving, with the values that fill gave them.
        if (!s.parts) {
            form.push_back(tk::Text(l.doShareTitle(), {.style = tk::Theme::of(ctx).textTheme.titleSmall}));
            form.push_back(tk::Text(l.doShareHint(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
            form.push_back(tk::SwitchListTile({.value = share_,
                                               .onChanged = [this](bool on) { setState([&] { share_ = on; }); },
                                               .title = tk::Text(l.doShareHistory()),
                                               .key = QStringLiteral("set-share")}));
            form.push_back(tk::SwitchListTile({.value = showName_,
                                               .onChanged = [this](bool on) { setState([&] { showName_ = on; }); },
                                               .title = tk::Text(l.doShowName()),
                                               .key = QStringLiteral("set-showname")}));
        }
        // While busy, which comes from the base class, is set, the save, logo and staff buttons
        // have no callback, so no further call starts from them.
        form.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this] { saveForm(false); },
                                         .child = tk::Text(l.save()),
                                         .key = QStringLiteral("set-save")}));
        std::vector<tk::WidgetPtr> out{cardOf(ctx, l.doSettings(), std::move(form))};

        std::vector<tk::WidgetPtr> logo{tk::Text(s.logo ? l.doLogoSet() : l.doLogoNone(), {.key = QStringLiteral("set-logo-state")})};
        std::vector<tk::WidgetPtr> logoButtons{tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this] { pickLogo(); },
                                                                   .child = tk::Text(l.doLogoPick()),
                                                                   .key = QStringLiteral("set-logo-pick")})};
        // Removing the logo sends the whole form with logoOff set. Typed edits are therefore saved
        // along with it, and a gap in the form stops the removal too.
        if (s.logo)
            logoButtons.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this] { saveForm(true); },
                                                  .child = tk::Text(l.doLogoRemove()),
                                                  .key = QStringLiteral("set-logo-off")}));
        logo.push_back(tk::Wrap({.spacing = 8, .children = std::move(logoButtons)}));
        out.push_back(cardOf(ctx, l.doLogo(), std::move(logo)));

        if (!s.parts) out.push_back(MailAddressCard());

        std::vector<tk::WidgetPtr> staff{tk::Text(l.doStaffHint(), {.style = tk::Theme::of(ctx).textTheme.bodySmall})};
        for (const StaffMember& m : s.staff) staff.push_back(staffRow(ctx, m));
        staff.push_back(tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this] { openSheet(std::nullopt); },
                                            .icon = tk::Icon(merIcon(glyph::add)),
                                            .child = tk::Text(l.doAddStaff()),
                                            .key = QStringLiteral("staff-add")}));
        out.push_back(cardOf(ctx, l.doStaff(), std::move(staff)));
        return out;
    }

    tk::WidgetPtr staffRow(tk::BuildContext& ctx, const StaffMember& m) {
        const auto& l = L10nX::l(ctx);
        // The role comes first and the other marks follow where they apply: an active owner
        // looking at their own row gets role, owner, you and then the login if there is one.
        QStringList sub{roleText(l, m.role)};
        if (m.owner) sub << l.doOwner();
        if (m.me) sub << l.doYou();
        if (!m.active) sub << l.doStopped();
        if (m.login) sub << ltrIsolate(*m.login);
        // The tap handler keeps its own copy. m refers into the staff list of settings_, which is
        // replaced when an answer comes in.
        const StaffMember member = m;
        // The edit mark and the tap both depend on mayChange; while busy the mark stays and only
        // the tap is turned off.
        return tk::ListTile({.leading = tk::Icon(merIcon(m.active ? glyph::person : glyph::person_add)),
                             .title = tk::Text(autoIsolate(m.name)),
                             .subtitle = tk::Text(sub.join(QStringLiteral(" · "))),
                             .trailing = m.mayChange ? tk::WidgetPtr(tk::Icon(merIcon(glyph::edit), {.size = 18})) : nullptr,
                             .onTap = m.mayChange && !busy ? tk::VoidCallback([this, member] { openSheet(member); }) : tk::VoidCallback(),
                             .key = QStringLiteral("staff-") + QString::number(m.id)});
    }

    void saveForm(bool logoOff) {
        const auto& l = L10nX::l(context());
        const rt::Json body = setupBody({.name = name_->text(),
                                         .city = city_->text(),
                                         .address = address_->text(),
                                         .phone = phone_->text(),
                                         .rate = rate_->text(),
                                         .warranty = warranty_->text(),
                                         .footer = footer_->text(),
                                         .listed = listed_,
                                         .shareHistory = share_,
                                         .showName = showName_,
                                         .logoOff = logoOff});
        // Looks at the finished body and not at the fields, so it judges what would be sent. A gap
        // ends the save before any call is made.
        switch (setupGap(body)) {
            case SetupGap::name: showSnack(context(), l.gwNeedName()); return;
            case SetupGap::rate: showSnack(context(), l.doRateBad()); return;
            case SetupGap::none: break;
        }
        run(saving(body));
    }

    rt::Task<void> saving(rt::Json body) {
        // The lambda is not a coroutine itself: it hands body by value to saveWork, whose frame
        // then holds its own copy while the call runs.
        auto t = tried([this, body](RunContext run) { return saveWork(run, body); }, true);
        const bool ok = co_await std::move(t);
        // The message depends on the result of tried; when that is false, nothing is shown from
        // here.
        if (ok) showSnack(context(), L10nX::l(context()).doSaved());
    }

    rt::Task<void> saveWork(RunContext run, rt::Json body) {
        const Office office = officeOf(context());
        ShopSettings s = co_await office.saveSettings(run, std::move(body));
        // The form ends up with the answered values instead of the typed ones, so a value that
        // came back different shows at once.
        setState([&] { fill(std::move(s)); });
    }

    void pickLogo() { run(pickingLogo()); }

    rt::Task<void> pickingLogo() {
        const std::optional<QByteArray> bytes = co_await pickPhoto(context(), tk::PictureSource::gallery);
        // Without a picture there is nothing to save, so it ends with no call and no message.
        if (!bytes) co_return;
        // The run goes unused because saveLogo takes none.
        auto t = tried([this, b = *bytes](RunContext) { return logoWork(b); }, true);
        const bool ok = co_await std::move(t);
        if (ok) showSnack(context(), L10nX::l(context()).doSaved());
    }

    // The new logo shows; what was typed and not saved stays on the screen.
    rt::Task<void> logoWork(QByteArray bytes) {
        const Office office = officeOf(context());
        ShopSettings s = co_await office.saveLogo(std::move(bytes));
        // Only settings_ changes here. Calling fill as well would put the stored texts and
        // switches back over the unsaved ones.
        setState([&] { settings_ = std::move(s); });
    }

    // Passing no member opens the sheet for adding one.
    void openSheet(std::optional<StaffMember> member) { run(sheet(std::move(member))); }

    rt::Task<void> sheet(std::optional<StaffMember> member) {
        // Without settings this is false, and the manager role is then not offered for a new
        // member.
        const bool owner = settings_ && settings_->owner;
        // The builder holds copies of both values, so the open sheet does not depend on settings_,
        // from which the member was taken.
        auto shown = tk::showModalBottomSheet<ShopSettings>(
            context(), [member, owner](tk::BuildContext&) -> tk::WidgetPtr { return StaffSheet({.member = member, .owner = owner}); },
            {.showDragHandle = true, .isScrollControlled = true});
        std::optional<ShopSettings> saved = co_await std::move(shown);
        // No value means the sheet was closed without a finished save, so the held settings stay
        // as they are.
        if (!saved) co_return;
        setState([&] { settings_ = std::move(*saved); });
        showSnack(context(), L10nX::l(context()).doSaved());
    }

    // The last full answer, empty until the first load. The logo state, the staff list and the
    // locks are read from it, while the values being edited live in the members below.
    std::optional<ShopSettings> settings_;
    Ctl name_ = ctl(), city_ = ctl(), address_ = ctl(), phone_ = ctl(), rate_ = ctl(), warranty_ = ctl(), footer_ = ctl();
    // Working copies of the three switches. A tap changes only these, and settings_ follows when a
    // save of the form is answered.
    bool listed_ = false, share_ = false, showName_ = false;
};

}  // namespace office_setup_view

std::unique_ptr<tk::StateBase> ShopSettingsScreen::createState() const { return std::make_unique<office_setup_view::SettingsState>(); }

}  // namespace mer
