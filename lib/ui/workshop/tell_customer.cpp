/*
 * Words the ready message for a job, works out the link that can carry it, and runs the sheet that
 * offers it. tellText feeds both the sheet and tellUri, and whether tellUri finds a link decides
 * which button the sheet gets. The buttons only close the sheet with a result; tellCustomer awaits
 * that result, then builds message and link again from its own copy of the job and acts. canTell
 * is not consulted on that path, so checking it is left to the caller.
 */
#include "lib/ui/workshop/tell_customer.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace tell_customer_impl {

// Absent, empty and whitespace-only text all count as missing, so " " gives false. True means the
// optional may be dereferenced; the text itself stays untrimmed.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// What a button of the sheet closed it with.
enum class TellWay { whatsapp, share };

tk::WidgetPtr sheet(tk::BuildContext& context, const PlaceJob& job, const QString& placeName, bool justReady) {
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const QString message = tellText(l, job, placeName);
    const std::optional<QUrl> link = tellUri(job, message);
    const tk::ContextRef ref = context.ref();
    std::vector<tk::WidgetPtr> col{
        tk::Text(justReady ? l.gwTellTitle() : l.gwTell(), {.style = theme.textTheme.titleMedium}),
        tk::Container({.padding = tk::EdgeInsets::all(12),
                       .decoration = tk::BoxDecoration{.color = theme.colorScheme.primaryContainer, .borderRadius = tk::BorderRadius::circular(12)},
                       .child = tk::Text(message, {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.onPrimaryContainer}), .key = "tell-text"})})};
    if (link) {
        col.push_back(tk::Text(l.gwTellNote(), {.style = theme.textTheme.bodySmall}));
        // The choice travels as an int because the sheet is opened as showModalBottomSheet<int>;
        // tellCustomer compares it with the same enum values.
        col.push_back(tk::FilledButton({.onPressed = [ref] { if (ref) tk::Navigator::pop<int>(*ref, int(TellWay::whatsapp)); },
                                        .child = tk::Text(l.gwTellWa()),
                                        .key = "tell-wa"}));
    } else {
        col.push_back(tk::FilledButton({.onPressed = [ref] { if (ref) tk::Navigator::pop<int>(*ref, int(TellWay::share)); },
                                        .child = tk::Text(l.gwTellShare()),
                                        .key = "tell-share"}));
    }
    // Pops without a value, unlike the buttons above, so tellCustomer has nothing to act on.
    col.push_back(tk::TextButton({.onPressed = [ref] { if (ref) tk::Navigator::pop(*ref); }, .child = tk::Text(l.pushPromptNo()), .key = "tell-later"}));
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 20, .top = 4, .end = 20, .bottom = 20},
                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 12,
                                             .children = std::move(col),
                                             .key = "tell-sheet"})});
}

}  // namespace tell_customer_impl

bool canTell(const std::optional<MyPlace>& place, const PlaceJob& job) {
    using tell_customer_impl::present;
    return place && place->may.contains(QStringLiteral("jobs")) && (present(job.name) || present(job.phone));
}

QString tellText(const AppLocalizations& l, const PlaceJob& job, const QString& placeName) {
    using tell_customer_impl::present;
    // Prepared text is returned whole, with no greeting added and placeName unused.
    if (present(job.tellText)) return *job.tellText;
    QStringList parts;
    if (present(job.name)) parts << l.gwTellHello(*job.name);
    // With name "Ana", a blank car and no "17", the result is the greeting for Ana, a space, then
    // the ready line naming 17. Without a name the ready line stands alone.
    parts << l.gwTellReady(present(job.car) ? *job.car : job.no, placeName);
    return parts.join(u' ');
}

std::optional<QUrl> tellUri(const PlaceJob& job, const QString& message) {
    const QString base = whatsappChatBase();
    // The empty base has to be ruled out first, since every string starts with an empty one and
    // any link would pass.
    if (job.tellWhatsapp && !base.isEmpty() && job.tellWhatsapp->startsWith(base)) {
        // A link with the right prefix that fails strict parsing ends in no link; the phone is not
        // tried then. A valid one is returned as given, without adding message.
        const QUrl given(*job.tellWhatsapp, QUrl::StrictMode);
        if (!given.isValid()) return std::nullopt;
        return given;
    }
    const std::optional<QString> number = waNumber(job.phone);
    if (!number) return std::nullopt;
    return waUri(*number, message);
}

rt::Task<void> tellCustomer(tk::ContextRef context, PlaceJob job, bool justReady) {
    using tell_customer_impl::TellWay;
    if (!context) co_return;
    const std::optional<MyPlace> place = AppScope::read<ShopFacade>(*context).place();
    const QString placeName = place ? place->name : QString();
    // The builder captures copies, so it does not depend on this coroutine's locals when it runs.
    auto shown = tk::showModalBottomSheet<int>(*context, [job, placeName, justReady](tk::BuildContext& c) {
        return tell_customer_impl::sheet(c, job, placeName, justReady);
    }, {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("TellCustomer")});
    const std::optional<int> way = co_await std::move(shown);
    // The page may have gone while the sheet was open, so the reference is checked again after the
    // wait.
    if (!way || !context) co_return;
    const QString message = tellText(L10nX::l(*context), job, placeName);
    if (*way == int(TellWay::whatsapp)) {
        const std::optional<QUrl> link = tellUri(job, message);
        if (!link) co_return;
        co_await openLink(*context, *link);
        co_return;
    }
    const auto share = tk::PlatformScope::of(*context).share;
    if (!share) co_return;
    co_await share->shareText(message);
}

}  // namespace mer
