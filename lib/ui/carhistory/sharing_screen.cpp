/*
 * Builds the page on which a car's members are listed and managed, and the dialog that joins a car
 * by code. ShareCarState loads the member list through SharingFacade, draws it, and reloads it
 * after a removal. Making a code and removing a member pass through act(), which holds one busy
 * flag and turns an exception into a snack; leaving the car runs on its own and closes the page.
 * JoinCarState checks the typed text, then either follows a pasted link or sends the code, and its
 * pop value becomes the result of showJoinCarDialog. Both states word their failures with
 * sharingProblem.
 */
#include "lib/ui/carhistory/sharing_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/sharing_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <optional>

namespace mer {

// Picks the message by the exception's dynamic type first and by the service's code second. A
// refusal with the code share_full, for example, gives the "full" text, while an ApiException with
// a code not listed here goes to errorText. The connection message is kept for NetworkException
// alone.
QString sharingProblem(const AppLocalizations& l, const std::exception& failure) {
    if (const auto* api = dynamic_cast<const ApiException*>(&failure)) {
        const QString& code = api->code();
        if (code == u"invite_invalid") return l.shareCarJoinInvalid();
        if (code == u"invite_own") return l.shareCarJoinOwn();
        if (code == u"share_full") return l.shareCarFull();
        if (code == u"forbidden") return l.shareCarOwnerOnly();
        // Anything else the service refused is said as it is: a missing car
        // or invite is not a missing connection.
        return errorText(l, failure);
    }
    if (dynamic_cast<const NetworkException*>(&failure)) return l.shareCarNeedsOnline();
    return errorText(l, failure);
}

// Rethrows the stored exception to get its type back, then hands it to the overload above. A null
// pointer, or something thrown that is not a std::exception, has no type to judge by and ends in
// the general server error.
QString sharingProblem(const AppLocalizations& l, std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return sharingProblem(l, e);
    } catch (...) {
    }
    return l.errServer();
}

namespace sharing_page {

// Both bounds count the characters left after trimming, a dash included: the hint ABCD-2345 counts
// as 9 and the same code without its dash as 8, so both are accepted.
constexpr int kCodeMin = 8;
constexpr int kCodeMax = 12;
// The field takes a pasted link of the program's own too.
constexpr int kTypedMax = 256;

// The page shows one of three things: the spinner while loading_ is set, a problem text with a
// retry button, or the member list. members_ and failure_ are replaced together when a load ends,
// so they belong to the same answer.
class ShareCarState : public tk::State<ShareCarScreen> {
public:
    void initState() override { reload(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        SharingFacade& app = AppScope::of<SharingFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto appBar = tk::AppBar({.title = tk::Text(l.shareCarTitle())});
        // Looked up again on each build rather than stored, so a car that has left the garage
        // since the last load leads to the problem page instead of a stale list.
        const std::optional<Vehicle> car = vehicle(app);
        if (loading_) return tk::Scaffold({.appBar = appBar, .body = tk::Center(tk::CircularProgressIndicator({.key = "share-car-loading"}))});
        // An empty member list counts as no answer, which lets the code below rely on at least one
        // entry. With no stored failure, as when only the car is unknown, the text falls back to
        // the one about needing a connection.
        if (!members_ || members_->members.empty() || !car) {
            const QString problem = failure_ ? sharingProblem(l, failure_) : l.shareCarNeedsOnline();
            return tk::Scaffold(
                {.appBar = appBar,
                 .body = tk::Center(tk::Padding(
                     {.padding = tk::EdgeInsets::all(24),
                      .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                           .spacing = 16,
                                           .children = {tk::Text(problem, {.textAlign = tk::TextAlign::center, .key = "share-car-problem"}),
                                                        tk::OutlinedButton({.onPressed = [this] { reload(); },
                                                                            .child = tk::Text(l.retry()),
                                                                            .key = "share-car-retry"})}})}))});
        }
        const VehicleMembers& m = *members_;
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> list;
        if (car->shared) list.push_back(tk::Text(l.shareCarSharedBy(car->ownerName ? autoIsolate(*car->ownerName) : l.shareCarOwner())));
        else list.push_back(tk::Text(l.shareCarIntro()));
        for (const VehicleMember& member : m.members) list.push_back(memberCard(ctx, member, m.canManage));
        if (m.canManage) {
            if (invite_) {
                // The button's closure keeps its own copy, so what is sent is the code drawn
                // beside it, even if invite_ is replaced before the next build.
                const QString code = invite_->code;
                list.push_back(tk::Container(
                    {.padding = tk::EdgeInsets::all(16),
                     .decoration = tk::BoxDecoration{.color = theme.colorScheme.primaryContainer, .borderRadius = tk::BorderRadius::circular(16)},
                     .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .spacing = 8,
                                          .children = {tk::Text(l.shareCarCode(), {.style = theme.textTheme.labelSmall}),
                                                       tk::Text(code, {.style = theme.textTheme.headlineSmall.merge({.fontWeight = 600, .letterSpacing = 3}),
                                                                       .textDirection = tk::TextDirection::ltr,
                                                                       .selectable = true,
                                                                       .key = "invite-code-text"}),
                                                       tk::Text(l.shareCarCodeHint(), {.style = theme.textTheme.bodySmall}),
                                                       tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                  .child = tk::FilledButton({.onPressed = [this, code] { sendCode(code); },
                                                                                             .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                                             .child = tk::Text(l.shareCarSendCode()),
                                                                                             .key = "invite-send"})})}}),
                     .key = "invite-code"}));
            }
            // One entry of the list is not counted against max. With max at 5, five entries give 4
            // < 5 and leave room, while six give 5 < 5 and do not. The list is known to be
            // non-empty here, so the difference cannot go below zero.
            const bool room = qint64(m.members.size()) - 1 < m.max;
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = !busy_ && room ? tk::VoidCallback([this] { newCode(); }) : tk::VoidCallback(),
                                                                   .icon = tk::Icon(merIcon(glyph::person_add), {.size = 18}),
                                                                   .child = tk::Text(l.shareCarInvite()),
                                                                   .key = "invite-new"})}));
        } else {
            // Someone who may not manage the members gets the way out in place of the invite
            // button; the two are never shown together.
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { leave(); }),
                                                                   .icon = tk::Icon(merIcon(glyph::exit_to_app), {.size = 18}),
                                                                   .child = tk::Text(l.shareCarLeave()),
                                                                   .key = "share-leave"})}));
        }
        return tk::Scaffold({.appBar = appBar,
                             .body = tk::ListView({.padding = historyPagePadding(ctx),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // An empty id in the arguments means the garage's current car, asked for at each call, so the
    // page follows a change of current car. A given id that is not in the garage yields nothing;
    // it does not fall back to the current car.
    std::optional<Vehicle> vehicle(GarageFacade& app) const {
        const QString& id = widget().args.vehicleId;
        if (id.isEmpty()) return app.currentVehicle();
        for (const Vehicle& v : app.vehicles())
            if (v.id == id) return v;
        return std::nullopt;
    }

    tk::WidgetPtr memberCard(tk::BuildContext& ctx, const VehicleMember& member, bool canManage) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const bool owner = member.role == u"owner";
        // Without a name the role's word stands in, and the mark for the user's own entry is added
        // after that choice, so it appears on named and unnamed members alike.
        QString name = member.name ? autoIsolate(*member.name) : (owner ? l.shareCarOwner() : l.shareCarGuest());
        if (member.you) name += QStringLiteral(" (") + l.shareCarYou() + u')';
        QString detail = owner ? l.shareCarOwner() : l.shareCarMember();
        if (member.since) detail += QStringLiteral(" · ") + fmtDate(ctx, member.since);
        const QString id = QString::number(member.userId);
        std::vector<tk::WidgetPtr> row{
            LeadingTile({.icon = merIcon(owner ? glyph::verified_user : glyph::person)}),
            tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                               .mainAxisSize = tk::MainAxisSize::min,
                                               .spacing = 2,
                                               .children = {tk::Text(name, {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 600})}),
                                                            tk::Text(detail, {.style = theme.textTheme.bodySmall})}})})};
        // Needs both the right to manage and the exact role "member", so the owner's row, or one
        // with any other role, gets no remove button.
        if (canManage && member.role == u"member") {
            // The closure can be called long after this build, when a reload may have replaced
            // members_; a captured reference into the old list would dangle.
            const VehicleMember copy = member;
            row.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this, copy] { remove(copy); }),
                                          .child = tk::Text(l.shareCarRemove()),
                                          .key = "member-remove-" + id}));
        }
        return SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}), .key = "member-" + id});
    }

    // Falls back to the id from the arguments when the garage does not know the car, so the
    // request still names the car the page was opened for. The result is empty only when there is
    // neither a current car nor an id.
    QString vehicleId() {
        const std::optional<Vehicle> car = vehicle(AppScope::read<SharingFacade>(context()));
        return car ? car->id : widget().args.vehicleId;
    }

    // Clears the old failure and raises loading_ before the request starts. The previous members_
    // stay in place until the answer arrives, but build() tests loading_ first and so does not
    // draw them.
    void reload() {
        SharingFacade* app = &AppScope::read<SharingFacade>(context());
        const QString id = vehicleId();
        setState([&] {
            loading_ = true;
            failure_ = nullptr;
        });
        run(loadMembers(app, id));
    }

    // Waits for the list and stores the outcome in a single setState, so no build sees half of it.
    // After a failure answer is still empty, which also drops the list of an earlier load and
    // brings up the retry page. The id is taken by value because it must outlive the suspension.
    rt::Task<void> loadMembers(SharingFacade* app, QString id) {
        std::optional<VehicleMembers> answer;
        std::exception_ptr failure;
        try {
            answer = co_await app->membersOf(id);
        } catch (...) {
            failure = std::current_exception();
        }
        setState([&] {
            loading_ = false;
            members_ = std::move(answer);
            failure_ = failure;
        });
    }

    // One action with the busy flag; a failure is told in a snack.
    void act(std::function<rt::Task<void>()> action) {
        // A second action is dropped, not queued. The flag is raised before the task starts, so
        // two quick taps cannot both get through.
        if (busy_) return;
        setState([&] { busy_ = true; });
        run(acting(std::move(action)));
    }

    // Owns the action for as long as its task runs and clears busy_ on success and failure alike;
    // without that the invite, remove and leave buttons would stay without a callback. The error
    // is kept in a pointer and shown after the handler has ended.
    rt::Task<void> acting(std::function<rt::Task<void>()> action) {
        std::exception_ptr failure;
        try {
            co_await action();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) showSnack(context(), sharingProblem(L10nX::l(context()), failure));
        setState([&] { busy_ = false; });
    }

    void newCode() {
        SharingFacade* app = &AppScope::read<SharingFacade>(context());
        const QString id = vehicleId();
        const rt::LiveToken alive = token();
        // The lambda is not a coroutine itself: it calls invite(), whose by-value parameters take
        // copies of the captures. The task therefore does not read the closure's captures after a
        // suspension.
        act([this, app, id, alive]() -> rt::Task<void> { return invite(app, id, alive); });
    }

    // Stores the new code, replacing the one shown before. It catches nothing, so a refusal such
    // as share_full travels up to acting(), and the earlier code stays on the page.
    rt::Task<void> invite(SharingFacade* app, QString id, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        VehicleInvite answer = co_await app->inviteToVehicle(id);
        setState([&] { invite_ = std::move(answer); });
    }

    // Sharing changes nothing on this page, so it bypasses act() and leaves the buttons usable.
    // The message is put together here, while the context is at hand, and the task gets only a
    // ContextRef and the finished text.
    void sendCode(const QString& code) {
        run(sendText(context().ref(), L10nX::l(context()).shareCarCodeMessage(code)));
    }

    static rt::Task<void> sendText(tk::ContextRef ref, QString text) {
        co_await shareTextTelling(std::move(ref), std::move(text));
    }

    void remove(const VehicleMember& member) { run(removing(member.userId)); }

    // Asks first and enters act() only after a yes, so the other buttons are not blocked while the
    // question is open. If another action is running by the time of the answer, act() ignores this
    // one.
    rt::Task<void> removing(qint64 userId) {
        const rt::LiveToken alive = token();
        const auto& l = L10nX::l(context());
        const bool confirmed = co_await confirmDialog(context(), l.shareCarRemove(), l.shareCarRemoveConfirm());
        if (!confirmed) co_return;
        SharingFacade* app = &AppScope::read<SharingFacade>(context());
        const QString id = vehicleId();
        act([this, app, id, userId, alive]() -> rt::Task<void> { return removeAndReload(app, id, userId, alive); });
    }

    // The reload comes after the service has accepted the removal; if removeMember throws, it is
    // skipped and the list stays as it was. reload() starts a task of its own, so busy_ may be
    // cleared before the new list has arrived.
    rt::Task<void> removeAndReload(SharingFacade* app, QString id, qint64 userId, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        co_await app->removeMember(id, userId);
        reload();
    }

    void leave() { run(leaving()); }

    // A member leaves by way of deleteVehicle, not removeMember, and the page closes because the
    // car it showed is no longer the user's.
    rt::Task<void> leaving() {
        const auto& l = L10nX::l(context());
        const bool confirmed = co_await confirmDialog(context(), l.shareCarLeave(), l.shareCarLeaveConfirm());
        if (!confirmed) co_return;
        SharingFacade* app = &AppScope::read<SharingFacade>(context());
        // Taken before the request and tested after it, since the page may have been closed in the
        // meantime and there would then be nothing to pop.
        const tk::ContextRef ref = context().ref();
        co_await app->deleteVehicle(vehicleId());
        if (ref) tk::Navigator::pop(*ref);
    }

    bool loading_ = true;
    // Empty until the first successful load, and emptied again by a failed one.
    std::optional<VehicleMembers> members_;
    std::exception_ptr failure_;
    // Holds only a code made during this visit: loading the members neither fills nor clears it,
    // so it survives a reload and is gone once the page is left.
    std::optional<VehicleInvite> invite_;
    bool busy_ = false;
};

// ------------------------------------------------------------ join dialog

class JoinCarDialog : public tk::StatefulWidget {
public:
    JoinCarDialog() : tk::StatefulWidget(tk::Key(QStringLiteral("join-dialog"))) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Holds the typed text, the error under the field and the busy flag. It closes with true only
// after the service has accepted the code; cancelling and following a link both close with false.
class JoinCarState : public tk::State<JoinCarDialog> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // Worked out again at each keystroke, as onChanged calls setState. Seven characters leave
        // the button without a callback and eight enable it. The upper bound is left to join(),
        // because a pasted link may be longer than a code.
        const bool ready = !busy_ && code_->text().trimmed().size() >= kCodeMin;
        return tk::AlertDialog(
            {.title = tk::Text(l.shareCarJoinTitle()),
             .content = tk::TextField({.controller = code_,
                                       .decoration = {.labelText = l.shareCarCode(), .hintText = QStringLiteral("ABCD-2345"), .errorText = error_},
                                       .textDirection = tk::TextDirection::ltr,
                                       .autocorrect = false,
                                       .enableSuggestions = false,
                                       .autofocus = true,
                                       .maxLength = kTypedMax,
                                       .onChanged = [this](const QString&) { setState(); },
                                       .onSubmitted = [this](const QString&) { join(); },
                                       .key = "join-code"}),
             .actions = {tk::TextButton({.onPressed = [this] { tk::Navigator::pop(context(), false); }, .child = tk::Text(l.cancel()), .key = "join-cancel"}),
                         tk::FilledButton({.onPressed = ready ? tk::VoidCallback([this] { join(); }) : tk::VoidCallback(),
                                           .child = tk::Text(l.shareCarJoinAction()),
                                           .key = "join-go"})}});
    }

private:
    // Repeats the button's conditions because the keyboard's submit calls it directly, whatever
    // state the button is in.
    void join() {
        if (busy_ || code_->text().trimmed().size() < kCodeMin) return;
        // A link of the program's own pasted here (a workshop's invite) goes
        // where the link leads, once the dialog is closed.
        if (const std::function<void()> follow = typedLinkOf(context(), code_->text())) {
            // The link's action was obtained beforehand, while the dialog's context was still
            // there, and is held in a local, so it can run after the pop. The dialog reports false
            // since no car was joined through it.
            tk::Navigator::pop(context(), false);
            follow();
            return;
        }
        const QString code = code_->text().trimmed();
        // Has to come after the link test, or a pasted link would be turned down for its length.
        // Text of 13 characters that is no link gets the "invalid" message without a request.
        if (code.size() > kCodeMax) {
            setState([&] { error_ = L10nX::l(context()).shareCarJoinInvalid(); });
            return;
        }
        SharingFacade* app = &AppScope::read<SharingFacade>(context());
        setState([&] { busy_ = true; });
        run(joining(app, code));
    }

    // Success closes the dialog with busy_ still set, so no second join can start on the way out.
    // A failure is written under the field instead of in a snack, and the typed code stays there
    // to be corrected.
    rt::Task<void> joining(SharingFacade* app, QString code) {
        std::exception_ptr failure;
        try {
            co_await app->joinSharedVehicle(code);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            tk::Navigator::pop(context(), true);
            co_return;
        }
        const QString text = sharingProblem(L10nX::l(context()), failure);
        setState([&] {
            busy_ = false;
            error_ = text;
        });
    }

    // Kept in the state and handed to the field at each build, so the text survives the rebuild
    // that each keystroke causes.
    std::shared_ptr<tk::TextEditingController> code_ = std::make_shared<tk::TextEditingController>();
    std::optional<QString> error_;
    bool busy_ = false;
};

std::unique_ptr<tk::StateBase> JoinCarDialog::createState() const { return std::make_unique<JoinCarState>(); }

}  // namespace sharing_page

std::unique_ptr<tk::StateBase> ShareCarScreen::createState() const { return std::make_unique<sharing_page::ShareCarState>(); }

// Returns true only for a completed join. An empty context gives false without opening anything,
// and a dialog closed without a value counts the same as cancel.
rt::Task<bool> showJoinCarDialog(tk::ContextRef context) {
    if (!context) co_return false;
    auto dialog = tk::showDialog<bool>(
        *context, [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<sharing_page::JoinCarDialog>(); },
        {.name = QStringLiteral("JoinCarDialog")});
    const std::optional<bool> joined = co_await std::move(dialog);
    co_return joined.value_or(false);
}

}  // namespace mer
