/*
 * Shows how the current car is linked to its maker's data and runs the three service actions:
 * start, read now and revoke. Each button calls a method that hands a coroutine to act(), which
 * refuses a second action while one is running and passes it on to runAction(). The coroutines
 * leave their results in message_, authorizeUrl_ and manageUrl_ without a rebuild of their own.
 * The setState at the end of runAction() is what makes build() show them, together with the car as
 * the facade then has it.
 */
#include "lib/ui/settings/link_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "toolkit/controls.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <functional>

namespace mer {

namespace {

// Used by both the text field and its length formatter, so the two limits cannot drift apart.
constexpr int kVinLength = 17;

// busy_ spans one whole action, from the tap to its result. act() clears message_ but leaves the
// two addresses, so a QR code on the page stays there while the next action runs.
class LinkScreenState : public tk::State<LinkScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto appBar = tk::AppBar({.title = tk::Text(l.toolLink())});
        const std::optional<Vehicle> car = app.currentVehicle();
        // With no car there is only the title bar. Everything below reads the car and relies on
        // this return.
        if (!car) return tk::Scaffold({.appBar = appBar});

        const auto& theme = tk::Theme::of(ctx);
        // Refers into the local car, so it is valid only during this build; the button callbacks
        // below must not capture it.
        const ProviderState& source = car->provider;
        std::vector<tk::WidgetPtr> list{tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 8), .child = tk::Text(l.lkIntro())})};

        // The status card.
        std::vector<tk::WidgetPtr> status{
            tk::Text(l.lkStatus(), {.style = theme.textTheme.titleSmall}),
            tk::Text(providerLabel(l, source.key) + QStringLiteral(" · ") + linkStatusLabel(l, source.status), {.key = "link-status"})};
        // A link that has not delivered yet has no time to show, so the line is left out.
        if (source.lastReadingAt)
            status.push_back(tk::Text(l.lkLastReading(fmtDateTime(ctx, source.lastReadingAt)),
                                      {.style = theme.textTheme.bodySmall, .key = "link-last-reading"}));
        list.push_back(SectionCard({.child = column(std::move(status))}));

        // One card serves good and bad news, since an action leaves at most one message.
        if (message_) list.push_back(SectionCard({.child = tk::Text(*message_), .key = "link-message"}));

        // Only this provider key has a link that can be read or revoked here. A car with another
        // provider gets the form that starts a link.
        if (source.key == u"tesla_fleet") {
            list.push_back(SectionCard({.child = tk::Wrap({.spacing = 8,
                                                           .runSpacing = 8,
                                                           .children = {tk::FilledButton::tonal({.onPressed = enabled([this] { readNow(); }),
                                                                                                 .child = tk::Text(l.lkSync()),
                                                                                                 .key = "link-sync"}),
                                                                        tk::OutlinedButton({.onPressed = enabled([this] { revoke(); }),
                                                                                            .child = tk::Text(l.lkRevoke()),
                                                                                            .key = "link-revoke"})}})}));
        } else {
            // The VIN runs left to right even in a right-to-left language, and correction and
            // suggestions are off because it is not a word. The form does not check the length:
            // what was entered is sent, and a validation_failed answer becomes the message about
            // the VIN.
            std::vector<tk::WidgetPtr> start{
                tk::Text(l.lkStartTitle(), {.style = theme.textTheme.titleSmall}),
                tk::Text(l.lkStartHint(), {.style = theme.textTheme.bodySmall}),
                tk::TextField({.controller = vin_,
                               .decoration = {.labelText = l.lkVin()},
                               .textDirection = tk::TextDirection::ltr,
                               .autocorrect = false,
                               .enableSuggestions = false,
                               .maxLength = kVinLength,
                               .inputFormatters = vinFieldFormatters(),
                               .key = "link-vin"}),
                tk::Align({.alignment = tk::Alignment::centerStart(),
                           .child = tk::FilledButton({.onPressed = enabled([this] { startLinking(); }),
                                                      .child = tk::Text(l.lkStart()),
                                                      .key = "link-start"})})};
            if (authorizeUrl_) {
                // A copy, so the copy button below puts on the clipboard the same address that the
                // QR code was drawn from, even if authorizeUrl_ changes later.
                const QString link = *authorizeUrl_;
                start.push_back(tk::Text(l.lkOpenLink()));
                // The white box with its padding keeps a light margin around the code in a dark
                // theme too, which a camera needs to find it.
                start.push_back(tk::Center(tk::Container(
                    {.padding = tk::EdgeInsets::all(12),
                     .color = tk::Color(0xFFFFFFFF),
                     .child = tk::QrCode(link.toUtf8(), {.size = 200, .quietZone = 2, .key = "link-qr"})})));
                start.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                           .child = tk::TextButton({.onPressed =
                                                                        [this, link] {
                                                                            if (mounted()) tk::PlatformScope::of(context()).clipboard->setText(link);
                                                                        },
                                                                    .icon = tk::Icon(merIcon(glyph::content_copy), {.size = 18}),
                                                                    .child = tk::Text(l.lkCopy()),
                                                                    .key = "link-copy"})}));
            }
            list.push_back(SectionCard({.child = column(std::move(start)), .key = "link-start-card"}));
        }

        // Stands outside the two branches above because it comes from a revoke, after which the
        // car may already show the start form.
        if (manageUrl_)
            list.push_back(SectionCard(
                {.child = column({tk::Text(l.lkManage()),
                                  tk::Text(*manageUrl_, {.textDirection = tk::TextDirection::ltr, .selectable = true, .key = "link-manage"})})}));

        return tk::Scaffold({.appBar = appBar,
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    static tk::WidgetPtr column(std::vector<tk::WidgetPtr> children) {
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = std::move(children)});
    }

    // While an action runs the buttons get an empty callback. build() asks again on each rebuild,
    // so the setState calls around an action switch them off and on.
    tk::VoidCallback enabled(tk::VoidCallback fn) const { return busy_ ? tk::VoidCallback() : std::move(fn); }

    // One service action with the busy flag and the message.
    using Action = std::function<rt::Task<void>(AssistantFacade* app, QString vehicleId)>;
    // Checks busy_ again although the buttons are switched off, because a second tap can arrive
    // before the rebuild. The facade and the car's id are taken now, while the screen is mounted,
    // and the action keeps working on this car even if the user changes the current one meanwhile.
    void act(Action action) {
        if (busy_ || !mounted()) return;
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        const auto car = app->currentVehicle();
        if (!car) return;
        setState([this] {
            busy_ = true;
            message_.reset();
        });
        run(runAction(std::move(action), app, car->id));
    }

    // The parameters are by value on purpose: the action is a coroutine lambda whose captures live
    // in the lambda object, not in its own frame. Holding it here keeps them alive until the
    // co_await is done; a reference would dangle once act() returns.
    rt::Task<void> runAction(Action action, AssistantFacade* app, QString vehicleId) {
        std::optional<QString> failure;
        try {
            co_await action(app, vehicleId);
        } catch (const NetworkException&) {
            failure = L10nX::l(context()).onlineOnly();
        } catch (const ApiException& e) {
            const auto& l = L10nX::l(context());
            // Two codes have a wording that fits this page; the rest get the general text for
            // service errors.
            if (e.code() == u"provider_not_configured") failure = l.lkNotConfigured();
            else if (e.code() == u"validation_failed") failure = l.lkVinInvalid();
            else failure = ownerErrorText(context(), e);
        }
        // Frees the buttons and shows the outcome in one rebuild. Without a failure the message
        // set by the action stays; with one it is replaced, even if the action had already set its
        // own.
        setState([&] {
            busy_ = false;
            if (failure) message_ = failure;
        });
    }

    // The VIN is read before the action starts, so typing during the request does not change what
    // is sent. "abc123" goes out as "ABC123".
    void startLinking() {
        const QString vin = vin_->text().trimmed().toUpper();
        const rt::LiveToken alive = token();
        act([this, vin, alive](AssistantFacade* app, QString id) -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            // Must come before linkStart, which names the car by its id: the service has to have
            // the car first.
            co_await app->ensureUploaded(id);
            auto call = app->authed<rt::Json>([market = app->market(), id, vin]() { return market.linkStart(id, vin); });
            const rt::Json answer = co_await std::move(call);
            authorizeUrl_ = jNonEmpty(jField(answer, "authorizeUrl"));
        });
    }

    // Both outcomes are answers, not errors: a reading taken gives the number of new entries, with
    // a missing count taken as 0, and a refusal gives its reason as text.
    void readNow() {
        const rt::LiveToken alive = token();
        act([this, alive](AssistantFacade* app, QString id) -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            auto call = app->authed<rt::Json>(
                [market = app->market(), id]() { return market.linkSync(id); });
            const rt::Json answer = co_await std::move(call);
            const auto& l = L10nX::l(context());
            if (jFlag(answer, "synced")) {
                const qint64 created = jInt(answer, "created").value_or(0);
                message_ = l.lkSynced(fmtNumber(context(), created));
            } else {
                message_ = linkReasonText(l, jStr(answer, "reason").value_or(QString()));
            }
            // build() takes the status and last reading from the facade's car, so what changed on
            // the service has to be fetched before this page can show it.
            co_await app->syncAll();
        });
    }

    void revoke() {
        const rt::LiveToken alive = token();
        act([this, alive](AssistantFacade* app, QString id) -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            auto call = app->authed<rt::Json>([market = app->market(), id]() { return market.linkRevoke(id); });
            const rt::Json answer = co_await std::move(call);
            // Kept apart from the message, because the message goes away with the next action
            // while this address stays.
            manageUrl_ = jNonEmpty(jField(answer, "manageUrl"));
            message_ = L10nX::l(context()).lkRevoked();
            co_await app->syncAll();
        });
    }

    // Lives in the state, not in build(), so the typed VIN survives rebuilds.
    std::shared_ptr<tk::TextEditingController> vin_ = std::make_shared<tk::TextEditingController>();
    bool busy_ = false;
    std::optional<QString> message_;
    std::optional<QString> authorizeUrl_;
    std::optional<QString> manageUrl_;
};

}  // namespace

std::unique_ptr<tk::StateBase> LinkScreen::createState() const { return std::make_unique<LinkScreenState>(); }

// The order matters: digits are converted first, since the filter would drop them as not Latin,
// and the length is cut last, so dropped characters do not count. A Persian one followed by "-a"
// becomes "1-a", then "1a". Small letters pass here and are raised in startLinking().
std::vector<tk::FormatterPtr> vinFieldFormatters() {
    static const QRegularExpression kAllowed(QStringLiteral("[A-Za-z0-9]"));
    return {latinDigitsFormatter(), tk::formatters::allow(kAllowed), tk::formatters::lengthLimit(kVinLength)};
}

}  // namespace mer
