/*
 * Shows one case between a customer and a workshop, with args.asPlace choosing the texts, code
 * rows and buttons for the side that looks at it. The page is drawn from case_, which is replaced
 * in show() alone, whether the new case comes from the load, the poll, an action or the offer
 * page. Each of these brings a number from asked_, and show() drops an answer that is not newer
 * than the one on screen. For the workshop, show() then runs readCar(), which looks up the open
 * codes and may ask for the variant's outlook.
 */
#include "lib/ui/buyer/case_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/ui/bills/open_job_page.h"
#include "lib/ui/buyer/offer_screen.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/settings/report_button.h"
#include "lib/ui/workshop/code_row.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scopes.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <optional>
#include <utility>
#include <vector>

namespace mer {

// A word outside the five named here, "closed" included, reads as closed.
QString caseStatusText(const AppLocalizations& l, const QString& status) {
    if (status == u"new") return l.gwNew();
    if (status == u"seen") return l.gwSeen();
    if (status == u"offered") return l.gwOffered();
    if (status == u"booked") return l.gwBooked();
    if (status == u"in") return l.gwIn();
    return l.gwClosed();
}

// Gives one amount or a range. With a low of 120, a high of 0 or of 120 gives 120 alone, and a
// high of 180 gives both amounts.
QString offerPriceText(const CaseOffer& offer) {
    const double low = offer.low.toDouble();
    const double high = offer.high.toDouble();
    if (high <= 0 || high == low) return fmtMoney(low, offer.currency);
    // Two amounts, each with its currency.
    return fmtMoney(low, offer.currency) + QStringLiteral(" – ") + fmtMoney(high, offer.currency);
}

namespace case_page {
namespace {

// The lookup has its result at once, but the explain map holds shared futures. This wraps the
// finished result in a task so that it fits; taking it by value keeps it alive inside the
// coroutine.
rt::Task<ExplainResult> alreadyExplained(ExplainResult result) { co_return result; }

// Adds the numbering of requests to the load pattern of its base, because a poll and an action can
// be under way together and their answers may arrive in either order.
class CaseState : public Loads<CaseScreen> {
public:
    // The timer starts with the page, but pollTick() lets its ticks pass until a first case has
    // arrived.
    void initState() override {
        Loads<CaseScreen>::initState();
        poll_.emplace(context().clock(), kCasePoll, [this] { pollTick(); }, true);
    }

    // The timer's callback holds a plain this, so the timer has to end before the state goes away.
    void dispose() override { poll_.reset(); }

    rt::Task<void> load(RunContext) override {
        co_await fetch();
    }

    // The title names the other side: the workshop sees the customer's name, the customer sees the
    // shop's. A missing or empty name falls back to the general word, and before the first answer
    // the title stays empty.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const bool place = widget().args.asPlace;
        QString title;
        if (case_) {
            const std::optional<QString> name = place ? case_->name : (case_->shop ? std::optional(case_->shop->name) : std::nullopt);
            title = name && !name->isEmpty() ? *name : l.gwCase();
        }
        // sections() reads case_ without a check, so body() is told through has_value() whether
        // there is a case to draw.
        std::vector<tk::WidgetPtr> column{tk::Expanded({.child = body([this, &ctx] { return sections(ctx); }, case_.has_value())})};
        if (case_ && case_->talk) column.push_back(messageBar(ctx));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(column)})});
    }

private:
    // Asks for the case; the answer is shown unless a newer request's answer
    // is shown already.
    rt::Task<void> fetch() {
        // The number is taken before the request goes out, so numbers follow the order of asking,
        // not the order of the answers.
        const int asked = ++asked_;
        auto loading = AppScope::read<ShopFacade>(context()).shopCase(widget().args.caseId, widget().args.asPlace);
        ShopCase got = co_await std::move(loading);
        show(asked, std::move(got));
    }

    // If poll 4 and action 5 overlap and 5 is answered first, shown_ becomes 5 and the late answer
    // 4 is dropped. Without this the page would jump back to the case as it was before the action.
    // Gaps do no harm: 5 may follow 3.
    void show(int asked, ShopCase got) {
        if (asked <= shown_) return;  // an older answer that arrived late
        shown_ = asked;
        setState([&] { case_ = std::move(got); });
        // Has to come after case_ is set, since readCar() works on the stored case.
        if (widget().args.asPlace) readCar();
    }

    // The workshop's view of the car: the catalog's variant, an explanation
    // of each open code for that variant, and once per variant its outlook.
    void readCar() {
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        const CatalogBundle& bundle = app.catalog().bundle();
        // Stays empty when the case names no variant or the catalog does not know it. The codes
        // are then still looked up, with an empty vehicle context.
        std::optional<Variant> variant;
        if (case_->variantId)
            if (const Variant* v = bundle.variant(*case_->variantId)) variant = *v;
        QStringList open;
        for (const CaseCode& code : case_->codes)
            if (!code.gone) open.push_back(code.code);
        // Sums up what the explanations depend on, for example "v1|P0300 P0420". While polls bring
        // the same variant and the same open codes, the lookups are not repeated. The separator is
        // there even without a variant or codes, so the first key never equals the empty starting
        // value.
        const QString key = (variant ? variant->id : QString()) + u'|' + open.join(u' ');
        if (key != explainedKey_) {
            explainedKey_ = key;
            variant_ = variant;
            const VehicleContext vehicle = variant ? VehicleContext::fromVariant(bundle, variant->id) : VehicleContext{};
            // A new map is filled and then put in place of the old one, so a widget that still
            // holds the former map never sees it change.
            auto explains = std::make_shared<ExplainMap>();
            for (const QString& code : open)
                (*explains)[code] = rt::SharedFuture<ExplainResult>::start(
                    alreadyExplained(lookupCode(bundle, code, app.localeCode(), std::nullopt, std::nullopt, vehicle)));
            setState([&] { explains_ = std::move(explains); });
        }
        // The outlook needs a known variant and at least one open code. A case that gains its
        // first open code later still gets here, because outlookFor_ has not been set until then.
        if (!variant || open.isEmpty() || variant->id == outlookFor_) return;
        // Set before the request starts, so a poll answered in the meantime does not send a second
        // one.
        outlookFor_ = variant->id;
        run(readOutlook(variant->id));
    }

    // Asked once per variant: a refused or failed ask leaves the likely
    // faults away and is not repeated by the poll.
    rt::Task<void> readOutlook(QString variantId) {
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        std::optional<FaultOutlook> got;
        try {
            // Both kinds of failure are caught here and end the task quietly, with outlook_ left
            // as it was.
            got = co_await app.variantOutlook(variantId);
        } catch (const ApiException&) {
            co_return;
        } catch (const NetworkException&) {
            co_return;
        }
        // The case may have moved to another variant during the wait; the answer for the former
        // one is then dropped.
        if (variantId != outlookFor_) co_return;
        setState([&] { outlook_ = std::move(got); });
    }

    // The poll: only while no action runs and this page is on top.
    void pollTick() {
        // mounted() is asked before context() is used. Without a case there is nothing to refresh,
        // so the first answer is left to the load itself. A page on top, such as the offer page,
        // pauses the polling.
        if (busy || !mounted() || !case_ || !tk::ModalRoute::isOnTop(context())) return;
        run(quietly());
    }

    // Runs a case action through the load pattern (its busy mark and error
    // snack) and shows the case it answers with.
    void act(QString action, rt::Json body, std::function<void()> done = {}) {
        // Everything is captured by value because act() returns before the request ends, and
        // doAction() takes its own copies for the time it is suspended.
        start([this, action, body, done](RunContext) { return doAction(action, body, done); }, true);
    }

    rt::Task<void> doAction(QString action, rt::Json body, std::function<void()> done) {
        // An action draws from the same counter as fetch(), so its answer outranks that of a poll
        // sent before it.
        const int asked = ++asked_;
        auto doing = AppScope::read<ShopFacade>(context()).caseDo(widget().args.caseId, action, std::move(body), widget().args.asPlace);
        ShopCase got = co_await std::move(doing);
        show(asked, std::move(got));
        // Reached only when the request did not throw. It runs even if show() dropped the answer
        // as outdated, since the action itself went through.
        if (done) done();
    }

    // Blank text is ignored. The field is cleared in the done callback and not here, so a message
    // that fails to send stays in the field for another try.
    void send() {
        const QString message = text_->text().trimmed();
        if (message.isEmpty() || busy) return;
        act(QStringLiteral("messages"), rt::Json{{"text", message.toStdString()}}, [this] { text_->clear(); });
    }

    // The offer is taken by value because a new answer may replace case_ while the dialog is open.
    // The slot is empty when the offer named no times, and the body then carries only the yes.
    rt::Task<void> accept(CaseOffer offer, std::optional<rt::Instant> slot) {
        const auto& l = L10nX::l(context());
        QString message = l.gwAcceptSure(offerPriceText(offer));
        if (slot) message += u'\n' + fmtDateTime(context(), slot);
        const bool sure = co_await confirmDialog(context(), l.gwAccept(), message);
        if (!sure) co_return;
        rt::Json body{{"yes", true}};
        // The request carries the time as UTC, while the dialog above shows it through
        // fmtDateTime.
        if (slot) body["slot"] = rt::isoUtc(*slot).toStdString();
        act(QStringLiteral("offers/%1").arg(offer.id), std::move(body));
    }

    // Serves both sides with the same question; doAction() passes asPlace along, which tells the
    // service who is closing.
    rt::Task<void> close() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.gwClose(), l.gwCloseSure());
        if (!sure) co_return;
        act(QStringLiteral("close"), rt::Json::object());
    }

    // Leaving the offer page without a result changes nothing here.
    rt::Task<void> makeOffer() {
        auto page = tk::Navigator::push<ShopCase>(context(), tk::pageRoute<ShopCase>(OfferScreen({.caseId = widget().args.caseId})));
        std::optional<ShopCase> got = co_await std::move(page);
        if (!got) co_return;
        // The number is drawn only now, because the case comes from the page and not from a
        // request made here. That makes it the newest, so show() accepts it and drops an older
        // poll still on its way.
        show(++asked_, std::move(*got));
    }

    // The field and the MicButton share one controller and the same limit of 1500, and send()
    // reads that controller, so a change to one limit belongs in both places. While an action
    // runs, the send button gets an empty callback.
    tk::WidgetPtr messageBar(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const bool place = widget().args.asPlace;
        return tk::Padding(
            {.padding = tk::EdgeInsets::symmetric(8, 12),
             .child = tk::Row({.spacing = 8,
                               .children = {tk::Expanded({.child = tk::TextField({.controller = text_,
                                                                                 .decoration = {.hintText = place ? l.gwWriteCustomer() : l.gwWriteShop()},
                                                                                 .keyboardType = tk::TextInputType::multiline,
                                                                                 .textInputAction = tk::TextInputAction::newline,
                                                                                 .maxLines = 4, .minLines = 1,
                                                                                 .maxLength = 1500,
                                                                                 .key = "case-text"})}),
                                            MicButton({.controller = text_, .maxLength = 1500, .key = "case-mic"}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::send)),
                                                            .onPressed = busy ? tk::VoidCallback() : [this] { send(); },
                                                            .tooltip = l.gwSend(),
                                                            .key = "case-send"})}})});
    }

    // The order of the pushes is the order on the page: header, plan, offer, the workshop's
    // buttons, report button, messages and last the customer's close button. The widgets are built
    // from case_ as it is now, and show() brings a rebuild through setState.
    std::vector<tk::WidgetPtr> sections(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const ShopCase& c = *case_;
        const bool place = widget().args.asPlace;
        std::vector<tk::WidgetPtr> out;

        // The header card.
        std::vector<tk::WidgetPtr> head{tk::Row({.spacing = 8,
                                                 .children = {tk::Expanded({.child = tk::Text(c.title, {.style = text.titleMedium, .key = "case-title"})}),
                                                              Pill({.text = caseStatusText(l, c.status), .key = "case-status"})}})};
        if (c.simulated) head.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        // Years, plate and odometer appear only together with a car name. Each part is isolated on
        // its own, so that a name in a right-to-left script does not reorder its neighbours.
        if (c.carName) {
            QStringList parts{autoIsolate(*c.carName)};
            if (c.carYears) parts.push_back(autoIsolate(*c.carYears));
            if (c.carPlate) parts.push_back(autoIsolate(*c.carPlate));
            if (c.carKm) parts.push_back(autoIsolate(l.unitKm(fmtNumber(ctx, *c.carKm))));
            head.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.key = "case-car"}));
        }
        // Codes that are gone stay in this list, marked as such, although readCar() and
        // planParts() skip them.
        for (const CaseCode& code : c.codes) {
            if (place) {
                // The workshop's row also gets the variant that readCar() found, which may still
                // be empty.
                head.push_back(ShopCodeRow({.code = code.code,
                                            .title = code.title,
                                            .urgency = code.urgency,
                                            .gone = code.gone,
                                            .variant = variant_,
                                            .key = tk::Key(QStringLiteral("case-code-") + code.code)}));
                continue;
            }
            std::vector<tk::WidgetPtr> row{
                tk::Text(ltrIsolate(code.code), {.style = text.titleSmall.merge({.strikeOut = code.gone})}),
                tk::Expanded({.child = tk::Text(code.title.value_or(l.gwCodeUnknown()))})};
            // Gone outranks urgency: such a code shows the gone mark and no urgency.
            if (code.gone) row.push_back(Pill({.text = l.gwCodeGone()}));
            else if (code.urgency) row.push_back(Pill({.text = urgencyLabel(l, *code.urgency)}));
            head.push_back(tk::Row({.spacing = 8, .children = std::move(row), .key = QStringLiteral("case-code-") + code.code}));
        }
        if (!c.codes.empty()) head.push_back(tk::Text(l.gwCodesNote(), {.style = text.bodySmall}));
        // Each side gets the other's number: the workshop the customer's, the customer the shop's,
        // if there is one.
        head.push_back(CallRow({.phone = place ? c.phone : (c.shop ? c.shop->phone : std::nullopt)}));
        if (place && c.contactId)
            head.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), PlacePersonPage{.id = *case_->contactId}); },
                                               .child = tk::Text(l.gwHistory()),
                                               .key = "case-history"}));
        // The customer opens the job through the bill, and the page is told whether the case is
        // already closed.
        if (!place && c.bill)
            head.push_back(tk::OutlinedButton({.onPressed = [this] { openJobPage(context(), *case_->bill, case_->status == u"closed", case_->billUrl); },
                                               .child = tk::Text(l.gwOpenJob()),
                                               .key = "case-job"}));
        out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 8,
                                                        .children = std::move(head)}),
                                   .key = "case-head"}));

        // The map is null until readCar() has run and empty when no code is open; in both cases
        // there is no plan to show.
        if (place && explains_ && !explains_->empty())
            for (tk::WidgetPtr& part : planParts(ctx)) out.push_back(std::move(part));

        // The latest offer that was not replaced.
        for (auto it = c.offers.rbegin(); it != c.offers.rend(); ++it)
            if (it->status != u"replaced") {
                // The walk starts at the back of the list, so with declined, sent, replaced in
                // that order the sent offer is shown. If each offer was replaced, no card appears.
                out.push_back(offerCard(ctx, *it));
                break;
            }

        // Replaced offers count here too: once one was made, the button speaks of changing it.
        // Offering and closing go through run(), since they wait for a page or a dialog first,
        // while the arrival is sent straight away.
        if (place && c.open) {
            out.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(makeOffer()); },
                                            .child = tk::Text(c.offers.empty() ? l.gwMakeOffer() : l.gwChangeOffer()),
                                            .key = "case-offer"}));
            out.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this] { act(QStringLiteral("arrived"), rt::Json::object()); },
                                                                    .child = tk::Text(l.gwArrived()),
                                                                    .key = "case-arrived"}),
                                                tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(close()); },
                                                                .child = tk::Text(l.gwClose()),
                                                                .key = "case-close"})}}));
        }
        // Shares its key with the customer's job button above; the test of place keeps the two
        // from meeting in one list.
        if (place && c.docId)
            out.push_back(tk::OutlinedButton({.onPressed = [this] { openRoute(context(), PlaceJobPage{.id = *case_->docId}); },
                                              .child = tk::Text(l.gwOpenJob()),
                                              .key = "case-job"}));
        out.push_back(ReportButton({.kind = QStringLiteral("case"), .ref = QString::number(c.id)}));

        for (const CaseMessage& m : c.messages) out.push_back(message(ctx, m));
        // The customer's close button comes after the messages. It has the same key as the
        // workshop's one above, and again place lets only one of them in.
        if (!place && c.open)
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(close()); },
                                                              .child = tk::Text(l.gwClose()),
                                                              .key = "case-close"})}));
        return out;
    }

    // Where to start with the case's open codes, on the case's own car, and
    // what cars of this kind most often have with these codes.
    std::vector<tk::WidgetPtr> planParts(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // The same open codes in two shapes, filled in one loop so that they agree: entries for
        // the plan card, plain strings for ranking the outlook.
        std::vector<ScanCodeEntry> codes;
        QStringList open;
        for (const CaseCode& code : case_->codes)
            if (!code.gone) {
                codes.push_back({.code = code.code});
                open.push_back(code.code);
            }
        std::vector<tk::WidgetPtr> parts{ScanPlanCard({.codes = std::move(codes),
                                                      .explains = explains_,
                                                      .simulated = case_->simulated,
                                                      .ownCar = false,
                                                      .variant = variant_,
                                                      .outlook = outlook_,
                                                      .withWiring = variant_.has_value(),
                                                      .asCard = true,
                                                      .key = "case-plan"})};
        if (outlook_) {
            std::vector<RankedFault> ranked = outlook_->rank(open);
            // Keeps the first three of the ranking, in the order rank() gave them. An empty
            // ranking leaves out the heading as well.
            if (ranked.size() > 3) ranked.resize(3);
            if (!ranked.empty()) {
                std::vector<tk::WidgetPtr> likely{tk::Text(l.gwLikely(), {.style = tk::Theme::of(ctx).textTheme.titleSmall})};
                for (const RankedFault& r : ranked) likely.push_back(FaultCard({.fault = r.fault, .key = QStringLiteral("case-fault-") + r.fault.id}));
                parts.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                            .mainAxisSize = tk::MainAxisSize::min,
                                            .spacing = 8,
                                            .children = std::move(likely),
                                            .key = "case-likely"}));
            }
        }
        return parts;
    }

    // A message from "note" carries a keyword instead of text to show. It becomes a centred line
    // without a bubble or a time, and a keyword not named here reads as the closing note.
    tk::WidgetPtr message(tk::BuildContext& ctx, const CaseMessage& m) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const bool place = widget().args.asPlace;
        if (m.from == u"note") {
            QString line = l.gwNoteClosed();
            // Accepting and declining are worded for the reader: the workshop reads about the
            // customer, the customer about their own choice. The arrival note is the same for
            // both.
            if (m.text == u"accepted") line = place ? l.gwNoteYes() : l.gwYouYes();
            else if (m.text == u"declined") line = place ? l.gwNoteNo() : l.gwYouNo();
            else if (m.text == u"in") line = l.gwNoteIn();
            return tk::Text(line, {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center, .key = QStringLiteral("case-note-%1").arg(m.id)});
        }
        // m.mine alone decides the colours and the side of the bubble.
        const tk::Color back = m.mine ? theme.colorScheme.primary : theme.colorScheme.primaryContainer;
        const tk::Color fore = m.mine ? theme.colorScheme.onPrimary : theme.colorScheme.onPrimaryContainer;
        // Leaves a fifth of the width free, so that the two sides can be told apart: 320 of 400.
        const double width = tk::MediaQuery::of(ctx).width * 0.8;
        return tk::Align(
            {.alignment = m.mine ? tk::Alignment::centerEnd() : tk::Alignment::centerStart(),
             .child = tk::ConstrainedBox(
                 {.maxWidth = width,
                  .child = tk::DecoratedBox(
                      {.decoration = {.color = back, .borderRadius = tk::BorderRadius::circular(18)},
                       .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(8, 14),
                                             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                                  .spacing = 4,
                                                                  .children = {tk::Text(m.text, {.style = theme.textTheme.bodyMedium.merge({.color = fore})}),
                                                                               tk::Text(fmtDateTime(ctx, m.at),
                                                                                        {.style = theme.textTheme.bodySmall.merge({.color = fore.withOpacity(0.75)})})}})})}),
                  .key = QStringLiteral("case-message-%1").arg(m.id)})});
    }

    // Both sides see price, state and details; the buttons are for the customer, and only while
    // the case is open.
    tk::WidgetPtr offerCard(tk::BuildContext& ctx, const CaseOffer& o) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const ShopCase& c = *case_;
        const bool place = widget().args.asPlace;
        const QString id = QString::number(o.id);
        // The starting value covers each status that is not sent, accepted or declined.
        QString state = l.gwOfferOld();
        if (o.status == u"sent") state = l.gwOfferSent();
        else if (o.status == u"accepted") state = l.gwOfferYes();
        else if (o.status == u"declined") state = l.gwOfferNo();
        std::vector<tk::WidgetPtr> lines{
            tk::Row({.spacing = 8,
                     .children = {tk::Expanded({.child = tk::Text(l.gwExpected(), {.style = text.titleSmall})}),
                                  Pill({.text = state, .strong = o.status == u"accepted", .key = QStringLiteral("offer-state-") + id})}}),
            tk::Text(offerPriceText(o), {.style = text.headlineSmall, .key = QStringLiteral("offer-price-") + id})};
        if (o.time) lines.push_back(tk::Text(l.gwTakes() + l.labelColon() + *o.time));
        if (o.note) lines.push_back(tk::Text(*o.note));
        if (o.slot) lines.push_back(tk::Text(l.gwComes() + l.labelColon() + fmtDateTime(ctx, o.slot), {.key = QStringLiteral("offer-slot-") + id}));
        // The workshop sees all the times it proposed, past ones included, as plain text.
        if (place && o.status == u"sent")
            for (const rt::Instant s : o.slotTimes) lines.push_back(tk::Text(fmtDateTime(ctx, s)));
        if (!place && o.status == u"sent" && c.open) {
            lines.push_back(tk::Text(l.gwOfferNote(), {.style = text.bodySmall}));
            const rt::Instant now = ctx.clock().now();
            // Only times after the moment of this build can be picked. At 10:00, of 9:00, 10:00
            // and 14:00 only 14:00 is left.
            std::vector<rt::Instant> ahead;
            for (const rt::Instant s : o.slotTimes)
                if (s > now) ahead.push_back(s);
            // Tests the proposed times, not the remaining ones. An offer without times gets a
            // plain accept button; one whose times have all passed must not, and gets the notice
            // in the last branch instead.
            if (o.slotTimes.empty()) {
                // The callback copies the offer, because o refers into case_, which a later answer
                // replaces.
                lines.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this, o] { run(accept(o, std::nullopt)); },
                                                  .child = tk::Text(l.gwAccept()),
                                                  .key = QStringLiteral("offer-yes-") + id}));
            } else if (!ahead.empty()) {
                lines.push_back(tk::Text(l.gwPickTime()));
                std::vector<tk::WidgetPtr> times;
                // The index counts the remaining times, so the first one that can still be picked
                // has the key slot-0 even if earlier ones were dropped.
                for (std::size_t i = 0; i < ahead.size(); ++i) {
                    const rt::Instant s = ahead[i];
                    times.push_back(tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this, o, s] { run(accept(o, s)); },
                                                        .child = tk::Text(fmtDateTime(ctx, s)),
                                                        .key = QStringLiteral("slot-%1").arg(i)}));
                }
                lines.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(times)}));
            } else {
                lines.push_back(tk::Text(l.gwSlotsGone(), {.key = "offer-slots-gone"}));
            }
            // Stands below all three branches, so an offer can be declined even after its times
            // have passed. Unlike accepting, it asks no question first.
            lines.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                       .child = tk::TextButton({.onPressed = busy ? tk::VoidCallback()
                                                                                  : [this, id] { act(QStringLiteral("offers/") + id, rt::Json{{"yes", false}}); },
                                                                .child = tk::Text(l.gwDecline()),
                                                                .key = QStringLiteral("offer-no-") + id})}));
        }
        // Cancelling an accepted visit sends the same answer as declining: yes set to false on
        // that offer.
        if (!place && o.status == u"accepted" && c.open)
            lines.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                       .child = tk::TextButton({.onPressed = busy ? tk::VoidCallback()
                                                                                  : [this, id] { act(QStringLiteral("offers/") + id, rt::Json{{"yes", false}}); },
                                                                .child = tk::Text(l.gwCancelVisit()),
                                                                .key = QStringLiteral("offer-cancel-") + id})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(lines)}),
                            .key = QStringLiteral("offer-") + id});
    }

    // Empty until the first answer, then replaced as a whole.
    std::optional<ShopCase> case_;
    // The workshop side's reading of the car.
    std::optional<Variant> variant_;
    // Shared with the plan card as a const map; a change comes as a new map.
    std::shared_ptr<const ExplainMap> explains_;
    // The variant and open codes that explains_ was made for.
    QString explainedKey_;
    std::optional<FaultOutlook> outlook_;
    // The variant last asked about, whether or not an answer came.
    QString outlookFor_;
    int asked_ = 0;  // requests made
    int shown_ = 0;  // the request whose answer is shown
    // Lives in the state and not in build(), so the typed text survives the rebuilds that polls
    // cause.
    std::shared_ptr<tk::TextEditingController> text_ = std::make_shared<tk::TextEditingController>();
    // Optional so that it can start in initState(), once the context's clock is at hand, and end
    // in dispose().
    std::optional<rt::Timer> poll_;
};

}  // namespace
}  // namespace case_page

std::unique_ptr<tk::StateBase> CaseScreen::createState() const { return std::make_unique<case_page::CaseState>(); }

}  // namespace mer
