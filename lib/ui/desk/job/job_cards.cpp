/*
 * Draws two parts of a job page: a card that ties a job without a customer to somebody, and a
 * button that takes the job to its next status. Where a dialog or a move must be awaited, the
 * button starts a coroutine through runWhileMounted. The outcome leaves through the press or move
 * callback in the widget's args, so the job held here is never changed directly. Both widgets
 * build an empty box when they do not apply.
 */
#include "lib/ui/desk/job/job_cards.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace job_cards_impl {

// The action that ties the job to a contact, or names a new customer.
JobAction nameCustomer(DeskJobsCalls calls, qint64 jobId, rt::Json body) {
    // Nothing is sent yet: the returned closure makes the call when it is run with a RunContext.
    // It owns copies of the calls object, the id and the body, and passes the body on without
    // moving it, so it can be run more than once.
    return [calls, jobId, body](RunContext run) { return answeredJob(calls.nameCustomer(std::move(run), jobId, body)); };
}

// The parameters are taken by value because the coroutine outlives the button press that started
// it while the picker is open.
rt::Task<void> pickWho(tk::ContextRef ref, JobPress press, qint64 jobId) {
    if (!ref) co_return;
    const std::optional<DeskWho> who = co_await djPickContact(*ref);
    // The page may have closed during the wait, so ref is tested again before it is dereferenced
    // below. An empty choice ends here without a press.
    if (!ref || !who) co_return;
    rt::Json body = {{"contact_id", who->id}};
    press(nameCustomer(deskCalls(*ref), jobId, std::move(body)), std::nullopt);
}

rt::Task<void> newWho(tk::ContextRef ref, JobPress press, qint64 jobId) {
    if (!ref) co_return;
    const std::optional<NamePhone> np = co_await djAskNamePhone(*ref);
    if (!ref || !np) co_return;
    rt::Json body = {{"name", rt::toUtf8(np->name)}};
    // The phone key is left out when no number was given, so the body then holds the name alone
    // and not a null phone.
    if (np->phone) body["phone"] = rt::toUtf8(*np->phone);
    press(nameCustomer(deskCalls(*ref), jobId, std::move(body)), std::nullopt);
}

}  // namespace job_cards_impl

tk::WidgetPtr JobWhoseCard::build(tk::BuildContext& context) const {
    using namespace job_cards_impl;
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const DeskJob& job = args.job;
    // Shown only while the job has no customer and is not cancelled, and only to users who hold
    // the "jobs" right.
    if (job.customer || job.cancelled() || !djMay(app, QStringLiteral("jobs"))) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const tk::ContextRef ref = context.ref();
    const JobPress press = args.press;
    const qint64 id = job.id;
    return SectionCard(
        {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 8,
                              .children = {tk::Text(l.djWhose(), {.style = text.titleMedium}),
                                           tk::Text(l.djWhoseHint(), {.style = text.bodySmall}),
                                           tk::Wrap({.spacing = 8,
                                                     .runSpacing = 8,
                                                     .children = {tk::OutlinedButton({.onPressed = [ref, press, id] {
                                                                                          // pickWho copies its arguments into its own frame,
                                                                                          // so a rebuild that replaces this button while the
                                                                                          // picker is open does not affect it.
                                                                                          runWhileMounted(ref, [&] { return pickWho(ref, press, id); });
                                                                                      },
                                                                                      .icon = tk::Icon(merIcon(glyph::person)),
                                                                                      .child = tk::Text(l.djPickCustomer()),
                                                                                      .key = "dj-whose-pick"}),
                                                                  tk::OutlinedButton({.onPressed = [ref, press, id] {
                                                                                          runWhileMounted(ref, [&] { return newWho(ref, press, id); });
                                                                                      },
                                                                                      .icon = tk::Icon(merIcon(glyph::person_add)),
                                                                                      .child = tk::Text(l.djNewCustomer()),
                                                                                      .key = "dj-whose-new"})}})}}),
         .key = "dj-whose"});
}

// Any status not listed, including one added later, gets the waiting text. JobNextStep labels
// delivery itself, and uses this for approval only when it cannot ask the customer.
QString djGo(const AppLocalizations& l, const QString& status) {
    if (status == u"inspecting") return l.djGoInspect();
    if (status == u"approval") return l.djGoApproval();
    if (status == u"working") return l.djGoWork();
    if (status == u"ready") return l.djGoReady();
    if (status == u"delivered") return l.djGoDeliver();
    return l.gwJobWaiting();
}

rt::Task<void> deliver(tk::ContextRef ref, DeskJob job, JobMove move) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    // The job's own warnings replace the general question when there are any: two entries in
    // `sure` make a message of two lines.
    const QString message = job.sure.isEmpty() ? l.djDeliverSure() : job.sure.join(u'\n');
    const bool yes = co_await confirmDialog(*ref, l.djGoDeliver(), message);
    if (!yes || !ref) co_return;
    co_await move(QStringLiteral("delivered"));
}

tk::WidgetPtr JobNextStep::build(tk::BuildContext& context) const {
    using namespace job_cards_impl;
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const DeskJob& job = args.job;
    // Empty when no status follows the current one, in which case there is no button.
    const std::optional<QString> next = nextJobStatus(job.status);
    if (!job.open || !next) return tk::SizedBox({});
    // The delivery step is withheld while the job carries no money part; the other steps do not
    // depend on it.
    if (*next == u"delivered" && !job.money) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const tk::ContextRef ref = context.ref();
    tk::VoidCallback onPressed;
    QString label;
    // Approval has two forms. With the "jobs" right and at least one line on the job, the button
    // asks the customer through press; a job without lines, or a user without the right, falls to
    // the last branch and simply moves the status to "approval".
    if (*next == u"approval" && djMay(app, QStringLiteral("jobs")) && !job.lines.empty()) {
        label = l.djGoAsk();
        const DeskJobsCalls calls = deskCalls(context);
        const qint64 id = job.id;
        const JobPress press = args.press;
        const QString done = l.djAsked();
        // The confirmation text is resolved during build and handed to press as its second
        // argument, so the handler needs no context. The customer actions above pass nullopt
        // there.
        onPressed = [press, calls, id, done] { press([calls, id](RunContext run) { return answeredJob(calls.askCustomer(std::move(run), id)); }, done); };
    } else if (*next == u"delivered") {
        label = l.djGoDeliver();
        // Copies the whole job, since `job` is a reference into this widget's args and deliver
        // still reads its warnings after the press.
        onPressed = [ref, job, move = args.move] { runWhileMounted(ref, [&] { return deliver(ref, job, move); }); };
    } else {
        label = djGo(l, *next);
        // `to` is a copy of the target status, because `next` is a local that ends with build.
        onPressed = [ref, move = args.move, to = *next] { runWhileMounted(ref, [&] { return move(to); }); };
    }
    return tk::FilledButton({.onPressed = std::move(onPressed),
                             .icon = tk::Icon(*next == u"delivered" ? merIcon(glyph::key) : tk::IconData{glyph::arrow_forward, kMerIconsRegular, true}),
                             .child = tk::Text(label),
                             .key = "dj-next"});
}

}  // namespace mer
