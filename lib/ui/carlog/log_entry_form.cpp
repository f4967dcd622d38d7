/*
 * Shows the form for adding an entry to the car's log and saves it through LogFacade. The state
 * keeps the title, the text and a moment in time that starts as now and whose day can be changed.
 * save() validates and trims the input, then store() sends it, and the form closes only if that
 * succeeds. The coroutines take a ContextRef and the state's token, and test the reference before
 * using the context.
 */
#include "lib/controller/facades/log_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "runtime/time.h"

#include <QDate>
#include <algorithm>

namespace mer {
namespace {

// Takes the calendar day in local time, which can differ from the UTC one: 23:30 UTC is already
// the next day where the clock is two hours ahead.
QDate qdateOf(rt::Instant at) {
    const rt::LocalDate d = rt::localDate(at);
    return QDate(d.year, d.month, d.day);
}

class LogEntryFormState : public tk::State<LogEntryForm> {
public:
    void initState() override {
        title_ = std::make_shared<tk::TextEditingController>();
        body_ = std::make_shared<tk::TextEditingController>();
        // The entry is stamped with the moment the form was opened, not the moment it is saved,
        // unless another day is picked.
        chosen_ = context().clock().now();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::TextFormField({.controller = title_,
                                         .label = l.logFieldTitle(),
                                         .validator = [&l](const QString& v) -> std::optional<QString> {
                                             // Tests the trimmed text, as save() stores it, so a
                                             // title made only of spaces is refused and cannot end
                                             // up empty in the log.
                                             if (v.trimmed().isEmpty()) return l.validationRequired();
                                             return std::nullopt;
                                         },
                                         .key = "log-title"}));
        col.push_back(tk::SizedBox({.height = 12}));
        col.push_back(tk::ConstrainedBox({.minHeight = 96,
                                          .child = tk::TextFormField({.controller = body_,
                                                                      .label = l.logFieldBody(),
                                                                      .keyboardType = tk::TextInputType::multiline,
                                                                      .maxLines = 6, .minLines = 3,
                                                                      .key = "log-body"})}));
        col.push_back(tk::SizedBox({.height = 8}));
        col.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::calendar_today), {.color = look.accent()}),
                                    .title = tk::Text(l.logFieldDate()),
                                    .subtitle = tk::Text(fmtDate(ctx, chosen_), {.key = "log-date-value"}),
                                    .onTap = [this] { pickDate(); },
                                    .key = "log-date"}));
        col.push_back(tk::SizedBox({.height = 16}));
        // While a save is running the button has no callback, so a second tap cannot add the same
        // entry twice.
        col.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback() : [this] { save(); },
                                        .child = tk::Text(l.save()),
                                        .key = "log-save"}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.logAdd())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Form({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                               .children = std::move(col)}),
                                                                          .key = form_})}})});
    }

private:
    void pickDate() { run(choose(context().ref(), token())); }

    // Any day from 1 January 1990 up to today; the time of day stays.
    rt::Task<void> choose(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        const QDate today = qdateOf(ref->clock().now());
        // The starting day is capped at today so that it lies within the picker's range even if
        // the clock has been set back since the form was opened.
        tk::DatePickerArgs options{.initialDate = std::min(qdateOf(chosen_), today), .firstDate = QDate(1990, 1, 1), .lastDate = today};
        const std::optional<QDate> picked = co_await tk::showDatePicker(*ref, std::move(options));
        // Closing the picker without a choice leaves the earlier date untouched.
        if (!picked) co_return;
        // Only the day is replaced. With 10 May 14:35:20 chosen and 3 May picked, the result is 3
        // May 14:35:20, so entries for the same day keep a meaningful order.
        const rt::DateTimeParts time = rt::localParts(chosen_);
        setState([&] { chosen_ = rt::localTime(picked->year(), picked->month(), picked->day(), time.hour, time.minute, time.second); });
    }

    // Stops if the form has no state yet or a field fails its check; in both cases saving_ is not
    // raised and the button stays usable.
    void save() {
        auto* form = form_.currentState();
        if (!form || !form->validate()) return;
        const QString title = title_->text().trimmed();
        const QString details = body_->text().trimmed();
        setState([&] { saving_ = true; });
        // Details left blank are passed as no value rather than as an empty string. Everything the
        // task needs is handed over by value, so later typing does not alter what is being saved.
        run(store(context().ref(), token(), title, details.isEmpty() ? std::nullopt : std::optional<QString>(details), chosen_));
    }

    // Sends the entry and reports the outcome. The exception is only stored in the handler,
    // because whether there is still a page to show it on has to be checked first.
    rt::Task<void> store(tk::ContextRef ref, rt::LiveToken alive, QString title, std::optional<QString> body, rt::Instant at) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        LogFacade& app = AppScope::read<LogFacade>(*ref);
        std::exception_ptr failure;
        try {
            co_await app.addLogEntry(body, at, title);
        } catch (...) {
            failure = std::current_exception();
        }
        // The form may have been closed while the request ran; nothing is shown or popped then,
        // though the entry may well have been saved.
        if (!ref) co_return;
        if (failure) {
            // The form keeps what was typed; the message says why.
            setState([&] { saving_ = false; });
            showSnack(*ref, errorText(L10nX::l(*ref), failure));
            co_return;
        }
        // The connection state is read after the save, so the wording fits the situation at that
        // point. The snack is shown before the pop, while the form's context is still there to
        // show it from.
        showSnack(*ref, ownerDoneText(L10nX::l(*ref), app.online(), L10nX::l(*ref).savedSnack()));
        tk::Navigator::pop(*ref);
    }

    // Gives save() access to the state of the Form built above, through which the fields are
    // validated.
    tk::FormKey form_;
    std::shared_ptr<tk::TextEditingController> title_, body_;
    rt::Instant chosen_;
    bool saving_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> LogEntryForm::createState() const { return std::make_unique<LogEntryFormState>(); }

// Does nothing when the caller's context is already gone. It returns no value, so a caller cannot
// tell a saved entry from an abandoned form.
rt::Task<void> openLogEntryForm(tk::ContextRef context) {
    if (!context) co_return;
    co_await tk::Navigator::push(*context, tk::pageRoute(LogEntryForm()));
}

}  // namespace mer
