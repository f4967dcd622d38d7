/*
 * Collects a workshop's answer to a repair case and hands the updated case back to the page that
 * opened it. Typed text lives in the controllers, while chosen visit times go straight into the
 * OfferForm; send() copies the texts and the currency into that form and asks it for a request
 * body. Without a body the page shows a message and sends nothing; with one, sendBody() passes it
 * to the ShopFacade. A failure leaves the page open with its input intact, a success pops it with
 * the answered ShopCase. The fields sending_ and problem_ carry the state of that exchange into
 * build().
 */
#include "lib/ui/buyer/offer_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/buyer/offer_form.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <QTime>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace mer {
namespace offer_page {
namespace {

// Added to today's date to get the last day the picker offers: on 1 March that is 20 May.
constexpr int kPickAhead = 80;  // days

// Holds the draft while the page is open. Apart from the visit times, form_ lags behind what is on
// the screen until send() fills it.
class OfferState : public tk::State<OfferScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        std::vector<tk::WidgetPtr> list{tk::Text(l.gwOfferHint())};
        const auto amount = [&](const std::shared_ptr<tk::TextEditingController>& c, const QString& label, const char* key) {
            return tk::Expanded({.child = NumberField({.controller = c, .label = label, .money = true, .maxLength = 19, .key = QString::fromLatin1(key)})});
        };
        list.push_back(tk::Row({.spacing = 12, .children = {amount(low_, l.gwFrom(), "offer-low"), amount(high_, l.gwTo(), "offer-high")}}));
        list.push_back(tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("IQD"), .label = QStringLiteral("IQD")},
                                                                  {.value = QStringLiteral("USD"), .label = QStringLiteral("USD")}},
                                                     .selected = {currency_},
                                                     .onSelectionChanged = [this](const std::set<QString>& s) {
                                                         // An empty selection is ignored, so currency_ keeps
                                                         // its last value and the offer always carries a
                                                         // currency.
                                                         if (!s.empty()) setState([&] { currency_ = *s.begin(); });
                                                     },
                                                     .keyPrefix = QStringLiteral("offer-currency-"),
                                                     .key = "offer-currency"}));
        list.push_back(tk::TextField({.controller = time_,
                                      .decoration = {.labelText = l.gwTakes(), .hintText = l.gwTakesHint()},
                                      .maxLength = 60,
                                      .key = "offer-time"}));
        list.push_back(tk::TextField({.controller = note_,
                                      .decoration = {.labelText = l.gwNote(),
                                                     .suffixIcon = MicButton({.controller = note_, .maxLength = 1000, .key = "offer-mic"})},
                                      .keyboardType = tk::TextInputType::multiline,
                                      .textInputAction = tk::TextInputAction::newline,
                                      .maxLines = 5, .minLines = 2,
                                      .maxLength = 1000,
                                      .key = "offer-note"}));

        list.push_back(tk::Text(l.gwTimes(), {.style = text.titleSmall}));
        std::vector<tk::WidgetPtr> chips;
        for (std::size_t i = 0; i < form_.visits.size(); ++i) {
            // Copied, because the remove button's callback runs long after this loop and must not
            // depend on an index or a reference into the list.
            const rt::Instant slot = form_.visits[i];
            // The keys follow the position, not the time: with slots 0, 1 and 2, removing slot 1
            // turns the old slot 2 into "offer-slot-1" on the next build.
            chips.push_back(tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                     .spacing = 2,
                                     .children = {TagChip({.label = fmtDateTime(ctx, slot), .icon = merIcon(glyph::date_range), .key = QStringLiteral("offer-slot-%1").arg(i)}),
                                                  tk::IconButton({.icon = tk::Icon(merIcon(glyph::close), {.size = 18}),
                                                                  .onPressed = [this, slot] { removeSlot(slot); },
                                                                  .tooltip = l.delete_(),
                                                                  .key = QStringLiteral("offer-slot-%1-remove").arg(i)})}}));
        }
        // The add button is there with five times and gone with six; removing one brings it back.
        // This check is what keeps the picker from being opened on a full list.
        if (form_.visits.size() < std::size_t(kOfferSlots))
            chips.push_back(tk::OutlinedButton({.onPressed = [this] { run(pickSlot()); },
                                                .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                .child = tk::Text(l.gwAddTime()),
                                                .key = "offer-slot"}));
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));

        if (problem_) list.push_back(tk::Text(*problem_, {.style = text.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "offer-problem"}));
        // While a request is under way the button gets an empty callback; send() checks the same
        // flag again.
        list.push_back(tk::FilledButton({.onPressed = sending_ ? tk::VoidCallback() : [this] { send(); },
                                         .icon = tk::Icon(merIcon(glyph::send), {.size = 18}),
                                         .child = tk::Text(l.gwSendOffer()),
                                         .key = "offer-send"}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwMakeOffer())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // Removes by value, so it takes out every entry equal to the slot and does nothing when there
    // is none.
    void removeSlot(rt::Instant slot) {
        setState([&] { std::erase(form_.visits, slot); });
    }

    // A day from today to 80 days on, then a time from 10:00; kept only when
    // it lies ahead and is not chosen yet.
    rt::Task<void> pickSlot() {
        // The clock comes from the context rather than from the system, so "today" and the later
        // check against now share one source.
        rt::Clock& clock = context().clock();
        const rt::LocalDate today = rt::localDate(clock.now());
        const QDate first(today.year, today.month, today.day);
        // The picker opens on tomorrow, though today can be chosen as well; what is already past
        // today is sorted out when the slot is added.
        tk::DatePickerArgs dayArgs{.initialDate = first.addDays(1), .firstDate = first, .lastDate = first.addDays(kPickAhead)};
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(dayArgs));
        // Closing either picker without a choice ends the task here or below, and the list stays
        // as it was.
        if (!day) co_return;
        tk::TimePickerArgs timeArgs{.initialTime = QTime(10, 0)};
        const std::optional<QTime> time = co_await tk::showTimePicker(context(), std::move(timeArgs));
        if (!time) co_return;
        // Day and time are read as local time and joined into one instant: 12 May and 10:00 give
        // 10:00 on 12 May where the device is.
        const rt::Instant slot = rt::localTime(day->year(), day->month(), day->day(), time->hour(), time->minute());
        // Now is read afresh, since time has passed while the pickers were open and a slot that
        // lay ahead at the start may have gone by.
        setState([&] { addOfferSlot(form_.visits, slot, clock.now()); });
    }

    void send() {
        // A second tap can arrive before the page is redrawn with the disabled button; this stops
        // it from sending the offer twice.
        if (sending_) return;
        form_.low = low_->text();
        form_.high = high_->text();
        form_.currency = currency_;
        form_.time = time_->text();
        form_.note = note_->text();
        // The form decides whether the input makes an offer; an empty result is shown as the
        // missing price message and leaves sending_ untouched.
        const std::optional<rt::Json> body = form_.body();
        if (!body) {
            setState([&] { problem_ = L10nX::l(context()).gwNeedPrice(); });
            return;
        }
        // Set before the task starts, so the button is already blocked during the request, and an
        // old message does not stand beside a new attempt.
        setState([&] {
            sending_ = true;
            problem_.reset();
        });
        run(sendBody(*body));
    }

    // Takes the body by value: send() returns while the request is still running, and the
    // coroutine keeps its own copy.
    rt::Task<void> sendBody(rt::Json body) {
        std::exception_ptr failure;
        std::optional<ShopCase> answered;
        try {
            // Starting the call and awaiting it both lie within the try, so an error from either
            // ends up in failure.
            auto sending = AppScope::read<ShopFacade>(context()).caseDo(widget().args.caseId, QStringLiteral("offers"), std::move(body), true);
            answered = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs after success and failure alike, so the button works again and the same input can
        // be sent once more.
        setState([&] {
            sending_ = false;
            if (failure) problem_ = shopErrorText(L10nX::l(context()), failure);
        });
        // Comes last, because the pop takes this page away; answered is empty after a failure, and
        // then the page stays open.
        if (answered) tk::Navigator::pop<ShopCase>(context(), *answered);
    }

    // The controllers belong to the state and not to build(), so the typed text survives each
    // redraw.
    std::shared_ptr<tk::TextEditingController> low_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> high_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> time_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    QString currency_ = QStringLiteral("IQD");
    OfferForm form_;
    bool sending_ = false;
    // Either the missing price or the text of a failed request; cleared when the next request
    // starts.
    std::optional<QString> problem_;
};

}  // namespace
}  // namespace offer_page

std::unique_ptr<tk::StateBase> OfferScreen::createState() const { return std::make_unique<offer_page::OfferState>(); }

}  // namespace mer
