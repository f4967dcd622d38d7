/*
 * Lets the owner send a repair request for the current car to workshops, then follow its quotes,
 * booking, invoice and rating. Data comes in through load, which keeps the service's JSON in
 * requests_, and requestCard reads that JSON directly at build time. Changes go out through act
 * and actTask: one call to the market API, an optional clean-up step, then load again, so the
 * cards show what the service reports and not a local guess. busy_ is shared by both paths and
 * empties the button callbacks while work runs.
 */
#include "lib/ui/assistant/workshops_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/base/json_read.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/market_api.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <span>

namespace mer {
namespace workshops_detail {

// Applied to faults and service records separately, so the form offers at most six of each.
constexpr int kRecentCount = 6;

// The amount, a space and the currency (when there is one), left to right; "—" without an amount.
QString amountText(std::optional<double> amount, const QString& currency) {
    // Zero is an amount like any other and is printed. Only a missing value gives the dash.
    if (!amount) return noValueText();
    // An empty currency is passed on as no currency at all.
    return fmtMoney(amount, currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
}

// Waits for a call whose answer the screen does not read (it loads the list again).
rt::Task<void> answerDropped(rt::Task<rt::Json> call) {
    // This adapts a task with a JSON result to the void task that actTask passes to authed. A
    // failure of the call still comes out of the await.
    co_await std::move(call);
}

// Holds the draft of a new request and the last loaded list. The draft lives here and not in the
// widgets, so typed text and ticks survive the rebuilds that each setState causes.
class WorkshopsState : public tk::State<WorkshopsScreen> {
public:
    void initState() override {
        // The first load waits for a drawn frame because it calls setState, and it is dropped if
        // the screen has already gone.
        addPostFrameCallback([this] {
            if (mounted()) run(load());
        });
    }

    void didChangeDependencies() override {
        // This hook can run more than once in the life of the state, and the same slot is handed
        // over each time.
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.workshops"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const std::optional<Vehicle> car = app.currentVehicle();
        // Without a current car the body stays an empty box: there is nothing to attach a request
        // to.
        tk::WidgetPtr body = tk::SizedBox({});
        if (car) {
            std::vector<tk::WidgetPtr> items;
            if (busy_) items.push_back(tk::SizedBox({.height = 2, .child = tk::LinearProgressIndicator({.key = "ws-busy"})}));
            if (error_) items.push_back(errorCard(ctx));
            items.push_back(newRequestCard(ctx, app, *car));
            // An unset list means that no load has succeeded yet, which differs from an empty one.
            // The empty notice appears only once the service has answered and none of its requests
            // belong to this car.
            if (requests_ && requests_->empty()) items.push_back(EmptyState({.icon = merIcon(glyph::build), .message = l.wsEmpty(), .key = "ws-empty"}));
            if (requests_)
                for (const rt::Json& r : *requests_) items.push_back(requestCard(ctx, r));
            // The gesture gets the load task itself, so it can wait for the end of the reload.
            body = tk::RefreshIndicator({.onRefresh = [this] { return load(); },
                                         .child = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                                .alwaysScrollable = true,
                                                                .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                         .spacing = 12,
                                                                                         .children = std::move(items)})}})});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolWorkshops())}), .body = body});
    }

private:
    // Call this only while error_ is set, since the exception is rethrown to find its type.
    tk::WidgetPtr errorCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        QString message;
        try {
            // Handlers are tried in order. The network case stands first so that a broader handler
            // cannot take it and lose the offline wording.
            std::rethrow_exception(error_);
        } catch (const NetworkException&) {
            message = l.onlineOnly();
        } catch (const std::exception& e) {
            message = ownerErrorText(ctx, e);
        } catch (...) {
            message = ownerErrorText(ctx, error_);
        }
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        return tk::Container({.padding = tk::EdgeInsets::all(14),
                              .decoration = tk::BoxDecoration{.color = scheme.error.withOpacity(0.1), .borderRadius = tk::BorderRadius::circular(16)},
                              .child = tk::Text(message, {.style = {.color = scheme.error}}),
                              .key = "ws-error"});
    }

    // Builds the form for a new request: two text fields, two sharing choices, recent faults and
    // recent service records. Ticks change only local state, and nothing leaves the device from
    // here until the button calls send.
    tk::WidgetPtr newRequestCard(tk::BuildContext& ctx, LogFacade& app, const Vehicle& car) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::TextStyle small = text.bodySmall.merge({.color = MerLook::of(ctx).muted()});
        // A checkbox may report no value, which the callbacks below store as not ticked.
        std::vector<tk::WidgetPtr> col{
            tk::Text(l.wsNewTitle(), {.style = text.titleMedium.merge({.fontWeight = 600})}),
            tk::TextField({.controller = title_, .decoration = {.labelText = l.wsFieldTitle()}, .key = "ws-title"}),
            tk::TextField({.controller = desc_, .decoration = {.labelText = l.wsFieldDesc()}, .keyboardType = tk::TextInputType::multiline, .maxLines = 4, .minLines = 2, .key = "ws-desc"}),
            tk::Text(l.wsShareTitle(), {.style = text.titleSmall.merge({.fontWeight = 600})}),
            tk::Text(l.wsShareHint(), {.style = small}),
            tk::CheckboxListTile({.value = shareVariant_,
                                  .onChanged = [this](std::optional<bool> v) { setState([&] { shareVariant_ = v.value_or(false); }); },
                                  .title = tk::Text(l.wsShareVariant()),
                                  .key = "ws-share-variant"}),
            tk::CheckboxListTile({.value = shareOdometer_,
                                  .onChanged = [this](std::optional<bool> v) { setState([&] { shareOdometer_ = v.value_or(false); }); },
                                  .title = tk::Text(l.wsShareOdometer()),
                                  .key = "ws-share-odometer"}),
        };
        // The matching events are copied because they are sorted and cut below, which must not
        // touch the feed's own list.
        std::vector<CarEvent> faults;
        for (const CarEvent& e : AppScope::of<HomeFacade>(ctx).feed(car.id).events)
            if (e.type == u"dtc" || e.type == u"alert") faults.push_back(e);
        // Highest seq first, so events with seq 3, 9 and 5 come out as 9, 5, 3. Equal numbers keep
        // the order of the feed.
        std::stable_sort(faults.begin(), faults.end(), [](const CarEvent& a, const CarEvent& b) { return a.seq > b.seq; });
        // The size test matters because resize also grows a vector: two faults would otherwise
        // become six, four of them blank. With eight faults, the two with the lowest seq are
        // dropped.
        if (faults.size() > std::size_t(kRecentCount)) faults.resize(kRecentCount);
        for (const CarEvent& e : faults) {
            // The title joins code and raw text with a space when both exist and uses whichever is
            // present otherwise. The code is isolated left to right so that it keeps its order
            // inside right-to-left text.
            QString title = e.code ? ltrIsolate(*e.code) : QString();
            if (e.rawText) title = title.isEmpty() ? *e.rawText : title + u' ' + *e.rawText;
            // The callback needs its own copy of the id, as the faults vector is gone once this
            // method returns.
            const QString id = e.id;
            col.push_back(tk::CheckboxListTile({.value = events_.contains(id),
                                                .onChanged = [this, id](std::optional<bool> v) { setState([&] { tick(events_, id, v.value_or(false)); }); },
                                                .title = tk::Text(title),
                                                .subtitle = e.simulated ? tk::WidgetPtr(tk::Text(l.simBadge(), {.style = small})) : nullptr,
                                                .key = QStringLiteral("ws-event-") + id}));
        }
        // While the records part is still loading, the returned widget stands in for the record
        // rows. A null result means that the store can be read.
        if (tk::WidgetPtr loading = carLogLoading(app, car.id, {CarLogPart::records})) {
            col.push_back(std::move(loading));
        } else {
            // The most recent, from the store's own list (not a copy of it).
            const std::vector<ServiceRecord>& all = app.ownerLog().recordsView().live(car.id);
            // The span borrows from the store's list and is used only within this build. Taking
            // the smaller size keeps it in bounds: nine records give six rows, four give four, and
            // none gives an empty span.
            const std::span<const ServiceRecord> records(all.data(), std::min(all.size(), std::size_t(kRecentCount)));
            for (const ServiceRecord& r : records) {
                const QString id = r.id;
                col.push_back(tk::CheckboxListTile({.value = records_.contains(id),
                                                    .onChanged = [this, id](std::optional<bool> v) { setState([&] { tick(records_, id, v.value_or(false)); }); },
                                                    .title = tk::Text(r.title),
                                                    .subtitle = tk::Text(fmtDayIn(lang, r.performedOn), {.style = small}),
                                                    .key = QStringLiteral("ws-record-") + id}));
            }
        }
        col.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                 .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { send(); },
                                                            .child = tk::Text(l.wsSend()),
                                                            .key = "ws-send"})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)}),
                            .key = "ws-new"});
    }

    // Uses a string list as a set that keeps the order of ticking. Ticking an id twice adds it
    // once, and unticking one that is absent changes nothing.
    static void tick(QStringList& set, const QString& id, bool on) {
        if (on && !set.contains(id)) set.push_back(id);
        if (!on) set.removeAll(id);
    }

    // Builds one request's card from raw JSON, reading fields through helpers with fallbacks so
    // that a missing value does not stop the card. The blocks follow the course of a request:
    // quotes, booking, invoice, rating.
    tk::WidgetPtr requestCard(tk::BuildContext& ctx, const rt::Json& r) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::TextStyle small = text.bodySmall.merge({.color = MerLook::of(ctx).muted()});
        const qint64 id = jTruncated(jField(r, "id")).value_or(0);
        // The request id goes into the widget keys, which keeps equal parts of different cards
        // apart.
        const QString rid = QString::number(id);
        const QString status = jTextForm(r, "status");
        // Decides three things below: the waiting text, the accept buttons and the revoke button.
        const bool open = status == u"open";
        std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 8,
                                                .children = {tk::Expanded(tk::Text(jTextForm(r, "title"), {.style = text.titleMedium.merge({.fontWeight = 600})})),
                                                             TagChip({.label = wsStatusLabel(l, status), .key = QStringLiteral("ws-status-") + rid})}})};
        if (jFlag(r, "simulated")) col.push_back(tk::Row({.children = {SimBadge()}}));
        const rt::Json& quotes = jField(r, "quotes");
        // Pointers avoid copying the quotes and stay valid because r outlives this call. Entries
        // that are not objects are left out, so a list holding nothing else counts as empty and an
        // open request still shows the waiting text.
        std::vector<const rt::Json*> quoteList;
        if (quotes.is_array())
            for (const rt::Json& q : quotes)
                if (q.is_object()) quoteList.push_back(&q);
        if (quoteList.empty() && open) col.push_back(tk::Text(l.wsWaiting(), {.style = small, .key = QStringLiteral("ws-waiting-") + rid}));
        for (const rt::Json* qp : quoteList) {
            const rt::Json& q = *qp;
            const qint64 qid = jTruncated(jField(q, "id")).value_or(0);
            const QString currency = jTextForm(q, "currency");
            const rt::Json& shop = jField(q, "workshop");
            const QString shopName = jStr(shop, "name").value_or(noValueText());
            std::vector<tk::WidgetPtr> start{tk::Text(shopName, {.style = text.titleSmall})};
            if (jFlag(shop, "verified")) start.push_back(tk::Text(l.wsVerified(), {.style = small}));
            const rt::Json& lines = jField(q, "items");
            if (lines.is_array())
                for (const rt::Json& it : lines) {
                    if (!it.is_object()) continue;
                    // Any kind other than labor, a missing one included, is labelled as a part.
                    const QString kind = jTextForm(it, "kind") == u"labor" ? l.wsLabor() : l.wsPart();
                    // An item without an amount keeps its row: a labor item named Brakes shows the
                    // labor label, the colon, then "Brakes · —".
                    start.push_back(tk::Text(kind + l.labelColon() + jTextForm(it, "name") + QStringLiteral(" · ") + amountText(jReal(jField(it, "amount")), currency),
                                             {.style = small}));
                }
            // The row depends on the value being present and not on its size, so zero hours would
            // still be shown.
            if (const std::optional<double> hours = jReal(jField(q, "durationHours"))) start.push_back(tk::Text(l.wsHours(fmtPlain(*hours)), {.style = small}));
            const QString qstatus = jTextForm(q, "status");
            // The total is set left to right so that the number and its currency keep their order
            // in right-to-left languages.
            std::vector<tk::WidgetPtr> end{tk::Text(amountText(jReal(jField(q, "totalAmount")), currency),
                                                    {.style = text.titleMedium, .textDirection = tk::TextDirection::ltr, .key = QStringLiteral("ws-total-") + QString::number(qid)})};
            // Accepting needs both a submitted quote and an open request. Once the request has
            // moved on, a quote still marked submitted shows its status label instead of a button.
            if (qstatus == u"submitted" && open) {
                end.push_back(tk::FilledButton::tonal({.onPressed = busy_ ? tk::VoidCallback() : [this, id, qid] {
                                                    // Both ids are captured by value, because the call
                                                    // runs after this build and its JSON references are
                                                    // gone.
                                                    act([id, qid](MarketApi api) { return api.acceptQuote(id, qid); });
                                                },
                                                .child = tk::Text(l.wsAccept()),
                                                .key = QStringLiteral("ws-accept-") + QString::number(qid)}));
            } else {
                end.push_back(tk::Text(wsQuoteLabel(l, qstatus), {.style = small}));
            }
            col.push_back(tk::Divider());
            col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .spacing = 12,
                                   .children = {tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 2, .children = std::move(start)})),
                                                tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end, .spacing = 6, .children = std::move(end)})},
                                   .key = QStringLiteral("ws-quote-") + QString::number(qid)}));
        }
        // The check gets the whole quotes field, not the filtered list, and adds one note for the
        // request however many quotes there are.
        if (quotesMixCurrencies(quotes)) col.push_back(tk::Text(l.wsCurrencyNote(), {.style = small, .key = QStringLiteral("ws-currency-note-") + rid}));
        const rt::Json& booking = jField(r, "booking");
        // Without a booking object, the invoice and rating parts are skipped together.
        if (booking.is_object()) {
            const rt::Json& invoice = jField(booking, "invoice");
            const QString bstatus = jTextForm(booking, "status");
            // A booking shows one of three states: no invoice yet gives the waiting text, an
            // invoice with status "booked" gives the approve button, and an invoice with any other
            // status gives the approved text.
            if (!invoice.is_object()) {
                col.push_back(tk::Text(l.wsBookedWait(), {.style = small, .key = QStringLiteral("ws-booked-") + rid}));
            } else {
                col.push_back(tk::Divider());
                const std::optional<QString> cur = jStr(invoice, "currency");
                col.push_back(tk::Text(l.wsInvoice() + u' ' + ltrIsolate(jTextForm(invoice, "number")) + l.labelColon() + fmtMoney(jReal(jField(invoice, "total")), cur),
                                       {.key = QStringLiteral("ws-invoice-") + rid}));
                if (bstatus == u"booked")
                    col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                             .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this, id] {
                                                                            act([id](MarketApi api) { return api.approveInvoice(id); });
                                                                        },
                                                                        .child = tk::Text(l.wsApprove()),
                                                                        .key = QStringLiteral("ws-approve-") + rid})}));
                else
                    col.push_back(tk::Text(l.wsApproved(), {.style = small, .key = QStringLiteral("ws-approved-") + rid}));
            }
            const rt::Json& rating = jField(booking, "rating");
            // Stars are offered only when the booking is completed and has no rating. An existing
            // rating is shown whatever the status.
            if (bstatus == u"completed" && rating.is_null()) {
                std::vector<tk::WidgetPtr> stars{tk::Text(l.wsRate())};
                // Each star captures its own n by value, so the third one sends 3. A reference to
                // the loop variable would be dangling by the time of the tap.
                for (qint64 n = 1; n <= 5; ++n)
                    stars.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::star)),
                                                    .onPressed = busy_ ? tk::VoidCallback() : [this, id, n] {
                                                        act([id, n](MarketApi api) { return api.rateRequest(id, n); });
                                                    },
                                                    .tooltip = QString::number(n) + QStringLiteral("/5"),
                                                    .key = QStringLiteral("ws-rate-") + rid + u'-' + QString::number(n)}));
                col.push_back(tk::Wrap({.crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(stars)}));
            } else if (!rating.is_null()) {
                const QString shown = jTextOrJson(rating);
                col.push_back(tk::Text(l.wsRated(shown), {.style = small, .key = QStringLiteral("ws-rated-") + rid}));
            }
        }
        // Withdrawing is offered only while the request is open. Its id is captured by value for
        // the same reason as in the other actions.
        if (open)
            col.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                     .child = tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this, id] {
                                                                  act([id](MarketApi api) { return api.revokeRequest(id); });
                                                              },
                                                              .child = tk::Text(l.wsRevoke()),
                                                              .key = QStringLiteral("ws-revoke-") + rid})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .key = QStringLiteral("ws-request-") + rid});
    }

    // Reloads the list for the current car. Failures end up in error_ and do not leave this
    // method, so a caller that awaits it continues normally. The previous list stays on screen
    // when a reload fails.
    rt::Task<void> load() {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        const std::optional<Vehicle> car = app->currentVehicle();
        // Leaving before busy_ is set means that this path has nothing to undo.
        if (!car) co_return;
        setState([this] { busy_ = true; });
        try {
            // The upload step comes first, and if it fails the list is not asked for.
            co_await app->ensureUploaded(car->id);
            auto get = app->authed<std::vector<rt::Json>>([market = app->market()] { return market.serviceRequests(); });
            std::vector<rt::Json> all = co_await std::move(get);
            // The answer is narrowed to this car before it is stored, so build can show requests_
            // without filtering.
            std::vector<rt::Json> mine = requestsForVehicle(all, car->id);
            // List and error change in the same setState, so a successful load removes the old
            // error card as the new cards appear.
            setState([&] {
                requests_ = std::move(mine);
                error_ = nullptr;
            });
        } catch (...) {
            // The exception has to be taken while its handler is active. The pointer then keeps it
            // alive for errorCard.
            const std::exception_ptr failed = std::current_exception();
            setState([&] { error_ = failed; });
        }
        // Both outcomes reach this line, because the handler above catches everything.
        setState([this] { busy_ = false; });
    }

    // Sends the draft as a new request. A title of nothing but spaces is empty after trimming and
    // ends the method silently, while an empty description is accepted.
    void send() {
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        const QString title = title_->text().trimmed();
        if (!car || title.isEmpty()) return;
        const QString vehicleId = car->id;
        const QString description = desc_->text().trimmed();
        // Choices and ticks are copied before the call starts, so changes made in the form while
        // it runs do not alter what is sent.
        const bool variant = shareVariant_, odometer = shareOdometer_;
        const QStringList events = events_, records = records_;
        // The second function runs only after the call has succeeded, so a failed send leaves the
        // draft in place for another try. The two sharing choices are not reset and carry over to
        // the next request.
        act([=](MarketApi api) { return api.createServiceRequest(vehicleId, title, description, variant, odometer, events, records); },
            [this] {
                title_->setText(QString());
                desc_->setText(QString());
                events_.clear();
                records_.clear();
            });
    }

    // Starts actTask without waiting, for use in callbacks. Without a second argument there is no
    // clean-up step.
    void act(std::function<rt::Task<rt::Json>(MarketApi)> action, std::function<void()> done = {}) { run(actTask(std::move(action), std::move(done))); }

    // The common path of all changes. It awaits the call, runs done if there is one and then
    // reloads. A failed call skips both steps and becomes a short message, leaving the list and
    // error_ untouched.
    rt::Task<void> actTask(std::function<rt::Task<rt::Json>(MarketApi)> action, std::function<void()> done) {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        const auto& l = L10nX::l(context());
        setState([this] { busy_ = true; });
        std::optional<QString> note;
        try {
            auto call = app->authed<void>([market = app->market(), action] { return answerDropped(action(market)); });
            co_await std::move(call);
            // An empty std::function throws when called, hence the test. Running it inside
            // setState makes the cleared form visible.
            if (done) setState([&] { done(); });
            // A failure of the reload goes to the error card through load, so an action that
            // succeeded is not reported as failed.
            co_await load();
        } catch (const ApiException& e) {
            // The conflict code has its own wording, and other API codes get the general owner
            // text. This handler comes before the broader one, which would otherwise have the
            // first chance at API errors too.
            note = e.code() == u"quote_conflict" ? l.wsConflict() : ownerErrorText(context(), e);
        } catch (const std::exception& e) {
            note = ownerErrorText(context(), e);
        }
        // The note is set only by the handlers, so success shows no message.
        if (note) showSnack(context(), *note);
        // After a success load has normally cleared the flag already. This line matters when the
        // call failed and load was never reached, since the buttons would otherwise stay without
        // callbacks.
        setState([this] { busy_ = false; });
    }

    std::shared_ptr<tk::TextEditingController> title_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> desc_ = std::make_shared<tk::TextEditingController>();
    // The variant is shared unless the owner unticks it, while the odometer is shared only after a
    // tick.
    bool shareVariant_ = true;
    bool shareOdometer_ = false;
    // Ids of the ticked faults, and below them those of the ticked records. Both lists are changed
    // through tick and emptied after a successful send.
    QStringList events_;
    QStringList records_;
    // Unset until the first load succeeds, then replaced as a whole by each later success.
    std::optional<std::vector<rt::Json>> requests_;
    std::exception_ptr error_;
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace workshops_detail

std::unique_ptr<tk::StateBase> WorkshopsScreen::createState() const { return std::make_unique<workshops_detail::WorkshopsState>(); }

}  // namespace mer
