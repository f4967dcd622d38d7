/*
 * Lets the owner choose what goes into a car's passport, open it as a PDF, and create or revoke
 * links to it. The controls only change fields of the state, and build draws everything from those
 * fields. Opening a PDF and creating a link follow one path: find the current car, set the busy
 * flag, start a coroutine with copies of the choices, and finish by clearing the flag and keeping
 * any error. The links are fetched at the start and again after one is created or revoked.
 */
#include "lib/ui/carhistory/passport_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/passport.h"
#include "lib/core/records/passport_choices.h"
#include "lib/core/service/calls/passport_api.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/viewers.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>
#include <optional>
#include <vector>

namespace mer {

namespace passport_screen_detail {

// The pointer is borrowed from the facade, so it must not be deleted. It is carried across awaits
// in Target.
OwnerLogOps* ownerOf(LogFacade& app) { return &app.ownerLog(); }

// Two kinds of failure are kept apart: linksError_ stands in place of the list of links, while
// actionError_ appears under the PDF button and serves both the PDF and the creation of a link. A
// failed revoke is kept in neither and shows as a passing message.
class PassportScreenState : public tk::State<PassportScreen> {
public:
    void initState() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        // The passport starts out in the app's language. Picking a chip changes locale_ alone, so
        // the app itself stays in its own language.
        locale_ = app.localeCode();
        usageOpen(usage_, &app.usage(), QStringLiteral("owner.passport"));
        // Only starts the fetch; links_ is filled when the answer comes, and the first build can
        // run before that.
        loadLinks();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        OwnerLogOps* owner = ownerOf(app);

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.ppIntro()));
        list.push_back(heading(ctx, l.ppLanguage()));

        std::vector<tk::WidgetPtr> chips;
        for (const ReportLanguage& language : reportLanguages()) {
            const QString code = language.code;
            // The handler ignores the value it is given and sets the code, so tapping the chip
            // that is already selected does not clear the choice.
            chips.push_back(tk::ChoiceChip({.label = language.name,
                                            .selected = code == locale_,
                                            .onSelected = [this, code](bool) { setState([&] { locale_ = code; }); },
                                            .key = "passport-locale-" + code}));
        }
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips), .key = "passport-locale"}));

        // Only the mode changes here. The ticks in chosen_ stay, so going to all records and back
        // shows the same ones ticked.
        const auto choose = [this](const bool& all) { setState([&] { allRecords_ = all; }); };
        list.push_back(tk::RadioListTile<bool>({.value = true, .groupValue = allRecords_, .onChanged = choose,
                                                .title = tk::Text(l.ppAllRecords()), .key = "passport-all"}));
        list.push_back(tk::RadioListTile<bool>({.value = false, .groupValue = allRecords_, .onChanged = choose,
                                                .title = tk::Text(l.ppChooseRecords()), .key = "passport-choose"}));
        const std::optional<Vehicle> recordsCar = app.currentVehicle();
        tk::WidgetPtr recordsLoading = recordsCar ? carLogLoading(app, recordsCar->id, {CarLogPart::records}) : nullptr;
        if (!allRecords_ && owner && recordsLoading) list.push_back(std::move(recordsLoading));
        if (!allRecords_ && owner && !recordsLoading) {
            // The store's own list, shared and never changed.
            const std::shared_ptr<const std::vector<ServiceRecord>> records = owner->recordsView().snapshot(recordsCar->id);
            for (const ServiceRecord& record : *records) {
                // The handlers below run after this loop has ended, so they capture a copy of the
                // id and not a reference into the list.
                const QString id = record.id;
                const bool ticked = chosen_.contains(id);
                // An empty currency is passed as none, the same as a missing one. The conversion
                // to double is for display; nothing is calculated from it here.
                const QString amount =
                    fmtMoney(record.totalAmount ? std::optional<double>(record.totalAmount->toDouble()) : std::nullopt,
                             record.currency && !record.currency->isEmpty() ? record.currency : std::nullopt);
                // The box and the row both end in tick(). The box passes its new value, while the
                // row turns round the state it was drawn with: a row drawn ticked calls tick(id,
                // false).
                list.push_back(tk::Padding(
                    {.padding = tk::EdgeInsetsDirectional{.start = 16},
                     .child = tk::ListTile(
                         {.leading = tk::Checkbox({.value = ticked, .onChanged = [this, id](std::optional<bool> on) { tick(id, on.value_or(false)); }, .focusable = false}),
                          .title = tk::Text(record.title),
                          .subtitle = tk::Text(fmtDayIn(lang, record.performedOn) + QStringLiteral(" · ") + amount),
                          .onTap = [this, id, ticked] { tick(id, !ticked); },
                          .dense = true,
                          .key = "passport-record-" + id})}));
            }
        }
        // This switch and the next one apply to the PDF and to new links alike. Both start off, so
        // receipts and personal details go in only when the owner asks for them.
        list.push_back(tk::SwitchListTile({.value = receipts_,
                                           .onChanged = [this](bool on) { setState([&] { receipts_ = on; }); },
                                           .title = tk::Text(l.ppIncludeReceipts()),
                                           .key = "passport-receipts"}));
        list.push_back(tk::SwitchListTile({.value = personal_,
                                           .onChanged = [this](bool on) { setState([&] { personal_ = on; }); },
                                           .title = tk::Text(l.ppShowPersonal()),
                                           .subtitle = tk::Text(l.ppPersonalHidden()),
                                           .key = "passport-personal"}));
        // While busy_ is set the button has no callback and shows a spinner in place of its icon.
        // Creating a link sets the same flag, so the spinner appears here then too.
        list.push_back(tk::Align(
            {.alignment = tk::Alignment::centerStart(),
             .child = tk::FilledButton(
                 {.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { openPdf(); }),
                  .icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 18,
                                                              .height = 18,
                                                              .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                                : tk::WidgetPtr(tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18})),
                  .child = tk::Text(l.ppOpenPdf()),
                  .key = "passport-open"})}));
        // The message stays until the next PDF or link is started, which clears it.
        if (actionError_)
            list.push_back(tk::Text(*actionError_, {.style = tk::TextStyle{.color = theme.colorScheme.error}, .key = "passport-error"}));

        list.push_back(tk::Divider(tk::DividerArgs{}));
        list.push_back(heading(ctx, l.ppSharesTitle()));
        // At either limit the button gets an empty callback, so days_ does not step past
        // kShareDaysMin or kShareDaysMax. How far one tap goes is up to shareDaysDown and
        // shareDaysUp.
        list.push_back(tk::Row(
            {.spacing = 4,
             .children = {tk::Expanded({.child = tk::Text(l.ppLinkDays())}),
                          tk::IconButton({.icon = tk::Icon(merIcon(glyph::remove)),
                                          .onPressed = days_ > kShareDaysMin ? tk::VoidCallback([this] {
                                              setState([&] { days_ = shareDaysDown(days_); });
                                          })
                                                                             : tk::VoidCallback(),
                                          .key = "share-minus"}),
                          tk::Text(fmtNumber(ctx, days_), {.style = theme.textTheme.titleMedium, .key = "share-days"}),
                          tk::IconButton({.icon = tk::Icon(merIcon(glyph::add)),
                                          .onPressed = days_ < kShareDaysMax ? tk::VoidCallback([this] {
                                              setState([&] { days_ = shareDaysUp(days_); });
                                          })
                                                                             : tk::VoidCallback(),
                                          .key = "share-plus"})}}));
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { createLink(); }),
                                                               .icon = tk::Icon(merIcon(glyph::link), {.size = 18}),
                                                               .child = tk::Text(l.ppCreateLink()),
                                                               .key = "share-create"})}));

        // The order of these cases matters. An error comes first, so after a failed refresh it
        // hides links fetched earlier; next, links_ unset means no answer yet, and an empty list
        // means the car has no links.
        if (linksError_) {
            list.push_back(tk::Text(*linksError_, {.style = tk::TextStyle{.color = theme.colorScheme.error}, .key = "share-error"}));
        } else if (!links_) {
            list.push_back(tk::Center(tk::CircularProgressIndicator({.key = "share-loading"})));
        } else if (links_->empty()) {
            list.push_back(tk::Text(l.ppNoLinks(), {.key = "share-none"}));
        } else {
            // The time is read once, so all cards are judged against the same moment.
            const rt::Instant now = app.clock().now();
            for (const ShareLink& link : *links_) list.push_back(linkCard(ctx, link, now));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolPassport())}),
                             .body = tk::ListView({.padding = historyPagePadding(ctx), .children = std::move(list)})});
    }

private:
    static tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text) {
        return tk::Padding({.padding = tk::EdgeInsets{.top = 12, .bottom = 4},
                            .child = tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.titleSmall})});
    }

    tk::WidgetPtr linkCard(tk::BuildContext& ctx, const ShareLink& link, rt::Instant now) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // This one value picks the label, the chip's look and whether the link can be revoked. It
        // is worked out at build time, so a link that expires while the page is open changes at
        // the next build.
        const QString state = link.stateAt(now);
        std::vector<tk::WidgetPtr> lines{
            tk::Wrap({.spacing = 8,
                      .runSpacing = 4,
                      .children = {TagChip({.label = shareStateLabel(l, state),
                                            .selected = state == u"active",
                                            .key = "share-state-" + link.id + u'-' + state}),
                                   TagChip({.label = reportLanguageName(link.locale)})}}),
            tk::Text(l.ppLinkExpires(fmtDateTime(ctx, link.expiresAt)), {.style = theme.textTheme.bodySmall})};
        // A count of 0 is shown; only a missing count leaves the line out.
        if (link.accessCount) lines.push_back(tk::Text(l.ppLinkOpens(fmtNumber(ctx, *link.accessCount))));
        if (state == u"active") {
            // A refresh replaces the whole list, so the handler keeps its own copy of the link.
            const ShareLink copy = link;
            lines.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                       .child = tk::TextButton({.onPressed = [this, copy] { revoke(copy); },
                                                                .child = tk::Text(l.ppRevoke()),
                                                                .key = "share-revoke-" + link.id})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(lines)}),
                            .key = "share-" + link.id});
    }

    // Keeps chosen_ free of duplicates and in ticking order. Ticking A, then B, then unticking A
    // and ticking it again leaves B, A.
    void tick(const QString& id, bool on) {
        setState([&] {
            if (on && !chosen_.contains(id)) chosen_.push_back(id);
            if (!on) chosen_.removeAll(id);
        });
    }

    // None when every record goes in; else the ticked ids in ticking order.
    QStringList recordIds() const { return allRecords_ ? QStringList() : chosen_; }

    // What an action works on, fixed when it starts. If the current car changes while a request is
    // running, the action and the refresh after it stay with the first car.
    struct Target {
        OwnerLogOps* owner = nullptr;
        QString vehicleId;
    };
    // Empty when there is no current car; the callers then return without doing anything.
    std::optional<Target> target() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = ownerOf(app);
        if (!car || !owner) return std::nullopt;
        return Target{owner, car->id};
    }

    void loadLinks() {
        const std::optional<Target> to = target();
        if (!to) return;
        run(fetchLinks(*to));
    }

    // Handles its own failures and does not pass them on. Those who await it, makeLink and
    // revokeLink, therefore carry on after a failed refresh, and the error shows in the list's
    // place.
    rt::Task<void> fetchLinks(Target to) {
        try {
            std::vector<ShareLink> list = co_await to.owner->shares(to.vehicleId);
            setState([&] {
                // A good answer also clears an older error, which would otherwise go on hiding the
                // list.
                links_ = std::move(list);
                linksError_.reset();
            });
        } catch (const std::exception& e) {
            const QString text = ownerErrorText(context(), e);
            setState([&] { linksError_ = text; });
        }
    }

    void openPdf() {
        const std::optional<Target> to = target();
        // The button is already without a callback while busy, but a second tap can arrive before
        // the rebuild, so the flag is checked here too.
        if (!to || busy_) return;
        // The flag is set before the coroutine starts, so no other PDF or link can begin in
        // between.
        setState([&] {
            busy_ = true;
            actionError_.reset();
        });
        // The choices are handed over by value; what the user changes while the PDF is being made
        // counts for the next one.
        run(fetchPdf(*to, locale_, personal_, receipts_, recordIds()));
    }

    rt::Task<void> fetchPdf(Target to, QString locale, bool personal, bool receipts, QStringList ids) {
        // The failure is carried out of the handler so that both paths end in finish(). Leaving
        // without that call would keep busy_ set and both buttons dead.
        std::exception_ptr failure;
        try {
            QByteArray bytes = co_await to.owner->passportPdf(to.vehicleId, locale, personal, receipts, ids);
            auto page = std::make_shared<PdfViewScreen>(PdfViewScreenArgs{.bytes = std::move(bytes), .name = locale});
            // The push is awaited inside the try, so busy_ stays set until it completes, and a
            // failure to show the page is reported like a failed download.
            co_await tk::Navigator::push(context(), tk::pageRoute(std::move(page)));
        } catch (...) {
            failure = std::current_exception();
        }
        finish(failure);
    }

    void createLink() {
        const std::optional<Target> to = target();
        // Shares busy_ with openPdf, so a PDF and a new link are not made at the same time.
        if (!to || busy_) return;
        setState([&] {
            busy_ = true;
            actionError_.reset();
        });
        ShareArgs args{.includeReceipts = receipts_, .locale = locale_, .recordIds = recordIds(), .sale = std::nullopt,
                       .showPersonal = personal_};
        run(makeLink(*to, days_, std::move(args)));
    }

    rt::Task<void> makeLink(Target to, int days, ShareArgs args) {
        std::exception_ptr failure;
        try {
            const ShareLink link = co_await to.owner->createShare(to.vehicleId, days, std::move(args));
            // The list is refreshed before the dialog opens, so the new link is already behind it.
            // If the refresh fails, the dialog still opens, which matters because the address is
            // shown just this once.
            co_await fetchLinks(to);
            co_await showLinkDialog(link);
        } catch (...) {
            failure = std::current_exception();
        }
        finish(failure);
    }

    // Clears busy and keeps the failure, if any, while the screen is shown.
    void finish(std::exception_ptr failure) {
        std::optional<QString> text;
        if (failure) text = ownerErrorText(context(), failure);
        setState([&] {
            busy_ = false;
            // Success leaves actionError_ alone, since the start of the action has already cleared
            // it.
            if (text) actionError_ = text;
        });
    }

    // The new link's address, shown this once; copying it puts it on the
    // clipboard and nowhere else.
    rt::Task<std::optional<tk::NoResult>> showLinkDialog(const ShareLink& link) {
        // This function is not a coroutine: it reads the link during the call, and the dialog's
        // builder holds copies. The builder may run again later without needing the caller's link.
        const QString url = link.url.value_or(QString());
        const std::optional<rt::Instant> expires = link.expiresAt;
        return tk::showDialog(context(), [url, expires](tk::BuildContext& ctx) -> tk::WidgetPtr {
            const auto& l = L10nX::l(ctx);
            // The buttons keep this reference and not the context itself, because they can be
            // pressed when the dialog's context is already gone; it tests false then.
            const tk::ContextRef ref = ctx.ref();
            // The address is laid out left to right even in a right-to-left language, and can also
            // be selected by hand.
            return tk::AlertDialog(
                {.title = tk::Text(l.ppCreateLink()),
                 .content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                        .mainAxisSize = tk::MainAxisSize::min,
                                        .spacing = 8,
                                        .children = {tk::Text(l.ppLinkCreated()),
                                                     tk::Text(url, {.textDirection = tk::TextDirection::ltr, .selectable = true, .key = "share-url"}),
                                                     tk::Text(l.ppLinkExpires(fmtDateTime(ctx, expires)),
                                                              {.style = tk::Theme::of(ctx).textTheme.bodySmall})}}),
                 .actions = {tk::TextButton({.onPressed =
                                                 [ref, url] {
                                                     if (!ref) return;
                                                     tk::PlatformScope::of(*ref).clipboard->setText(url);
                                                     // Tested again, because the context could have gone
                                                     // while the clipboard was being set.
                                                     if (ref) showSnack(*ref, L10nX::l(*ref).ppCopied());
                                                 },
                                             .child = tk::Text(l.ppCopy()),
                                             .key = "share-copy"}),
                             tk::FilledButton({.onPressed =
                                                   [ref] {
                                                       if (ref) tk::Navigator::pop(*ref);
                                                   },
                                               .child = tk::Text(l.close()),
                                               .key = "share-close"})}});
        });
    }

    // Neither checks nor sets busy_, so a link can be revoked while a PDF or a new link is in the
    // making.
    void revoke(const ShareLink& link) {
        const std::optional<Target> to = target();
        if (!to) return;
        run(revokeLink(*to, link.id));
    }

    // The id is taken by value because the coroutine still needs it after the confirmation, when
    // the card's copy may be gone.
    rt::Task<void> revokeLink(Target to, QString linkId) {
        const auto& l = L10nX::l(context());
        const bool confirmed = co_await confirmDialog(context(), l.ppRevoke(), l.ppRevokeConfirm());
        if (!confirmed) co_return;
        try {
            co_await to.owner->revokeShare(to.vehicleId, linkId);
            // Reached only when the revoke succeeded. A failure of this refresh goes to
            // linksError_, so the message below is about the revoke itself.
            co_await fetchLinks(to);
        } catch (const std::exception& e) {
            showSnack(context(), ownerErrorText(context(), e));
        }
    }

    QString locale_;
    bool allRecords_ = true;
    // Ids of the ticked records, kept even while allRecords_ is true.
    QStringList chosen_;
    bool receipts_ = false;
    bool personal_ = false;
    // Must start between kShareDaysMin and kShareDaysMax, since the buttons check just the limit
    // they move towards.
    int days_ = 7;
    bool busy_ = false;
    std::optional<QString> actionError_;
    // Unset means not fetched yet, which is not the same as an empty list.
    std::optional<std::vector<ShareLink>> links_;
    std::optional<QString> linksError_;
    // Opened in initState and held here so that it lives as long as the screen's state.
    UsageSlot usage_;
};

}  // namespace passport_screen_detail

std::unique_ptr<tk::StateBase> PassportScreen::createState() const {
    return std::make_unique<passport_screen_detail::PassportScreenState>();
}

}  // namespace mer
