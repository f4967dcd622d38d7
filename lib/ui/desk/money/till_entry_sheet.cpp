/*
 * Lets the user write one money movement by hand and sends it to the office service. The TillDay
 * passed in supplies the choices of kind, category, account and staff, and the state's fields hold
 * what is chosen. save() checks the amount and starts send(), which makes the call and pops the
 * sheet with the new TillDay, or shows the error and leaves the sheet open. saving_ joins the two:
 * it blocks a second save until the call has answered.
 */
#include "lib/ui/desk/money/till_entry_sheet.h"

#include "lib/core/base/exact_money.h"
#include "lib/core/desk/office_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {
namespace till_entry_impl {

// The value of a choice with none standing for "nobody named".
using MemberChoice = qint64;
// Stands for an empty member_ in the dropdown, whose values are plain numbers. It must differ from
// each staff id, or that person could not be chosen.
constexpr MemberChoice kNobody = -1;

class TillEntryState : public tk::State<TillEntrySheet> {
public:
    // Picks the first offered value of each list, or a fixed one when the list is empty. build
    // adds the same fallbacks to its items ("expense", "other", "cash"); the two places must
    // agree, or a dropdown would hold a value that is not among its items.
    void initState() override {
        const TillDay& d = widget().args.day;
        kind_ = d.kinds.isEmpty() ? QStringLiteral("expense") : d.kinds.first();
        category_ = d.categories.isEmpty() ? QStringLiteral("other") : d.categories.first();
        account_ = d.accountsList.isEmpty() ? QStringLiteral("cash") : d.accountsList.first();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const TillDay& d = widget().args.day;
        std::vector<tk::WidgetPtr> col{tk::Text(l.doWriteMoney(), {.style = theme.textTheme.titleLarge})};

        QStringList kinds = d.kinds;
        if (kinds.isEmpty()) kinds << QStringLiteral("expense");
        std::vector<tk::DropdownItem<QString>> kindItems;
        for (const QString& k : kinds) kindItems.push_back({k, payKindLabel(l, k)});
        col.push_back(pick("entry-kind", l.doKind(), kind_, std::move(kindItems), [this](const QString& v) { kind_ = v; }));

        // The category is asked for expenses alone. category_ survives a change of kind, so going
        // to another kind and back shows the earlier choice; send() leaves it out for the other
        // kinds.
        if (kind_ == u"expense") {
            QStringList categories = d.categories;
            if (categories.isEmpty()) categories << QStringLiteral("other");
            std::vector<tk::DropdownItem<QString>> items;
            for (const QString& c : categories) items.push_back({c, expenseLabel(l, c)});
            col.push_back(pick("entry-category", l.doExpenseKind(), category_, std::move(items), [this](const QString& v) { category_ = v; }));
        }
        // Without staff there is nobody to offer: the field is left out, member_ stays empty and
        // the wage is sent without a name.
        if (kind_ == u"salary" && !d.staff.empty()) {
            std::vector<tk::DropdownItem<MemberChoice>> items{{kNobody, l.doNobody()}};
            for (const TillStaff& s : d.staff) items.push_back({s.id, s.name});
            col.push_back(tk::DropdownField<MemberChoice>({.items = std::move(items),
                                                            .value = member_.value_or(kNobody),
                                                            .onChanged =
                                                                [this](const MemberChoice& v) {
                                                                    // "Nobody named" carries no value: the choice stays.
                                                                    if (v == kNobody) return;
                                                                    // kNobody has been turned away above, so member_
                                                                    // only ever holds a real choice from the list.
                                                                    setState([&] { member_ = v; });
                                                                },
                                                            .label = l.doForStaff(),
                                                            .key = "entry-member"}));
        }

        col.push_back(NumberField({.controller = amount_, .label = l.doAmount(), .money = true, .key = "entry-amount"}));

        QStringList accounts = d.accountsList;
        if (accounts.isEmpty()) accounts << QStringLiteral("cash");
        std::vector<tk::DropdownItem<QString>> accountItems;
        for (const QString& a : accounts) accountItems.push_back({a, accountLabel(l, a)});
        col.push_back(tk::Row(
            {.crossAxisAlignment = tk::CrossAxisAlignment::start,
             .spacing = 12,
             .children = {tk::Expanded({.child = pick("entry-currency", l.doCurrency(), currency_,
                                                       {{QStringLiteral("IQD"), QStringLiteral("IQD")},
                                                        {QStringLiteral("USD"), QStringLiteral("USD")}},
                                                       [this](const QString& v) { currency_ = v; })}),
                          tk::Expanded({.child = pick("entry-account", l.doAccount(), account_, std::move(accountItems),
                                                       [this](const QString& v) { account_ = v; })})}}));
        // Submitting the note saves just as the button does. It does not pass through the button's
        // disabled state, which is why save() tests saving_ itself.
        col.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = l.doNote()},
                                     .maxLength = 300,
                                     .onSubmitted = [this](const QString&) { save(); },
                                     .key = "entry-note"}));
        // An empty callback while a save is running, so the button has nothing to call until
        // send() clears saving_.
        col.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback{} : [this] { save(); },
                                        .child = tk::Text(l.save()),
                                        .key = "entry-save"}));
        return tk::SingleChildScrollView(
            {.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = std::move(col)}),
             .key = "entry-sheet"});
    }

private:
    // Builds a text dropdown whose choice is stored by set. set runs inside setState, so the sheet
    // is rebuilt with the new value; for the kind this is what shows or hides the category and
    // staff fields. The handler keeps a copy of set because it is called after pick has returned.
    tk::WidgetPtr pick(const char* key, const QString& label, const QString& value, std::vector<tk::DropdownItem<QString>> items,
                       std::function<void(const QString&)> set) {
        return tk::DropdownField<QString>({.items = std::move(items),
                                           .value = value,
                                           .onChanged =
                                               [this, set](const QString& v) {
                                                   // An empty choice is ignored and the field keeps its
                                                   // value, so the codes sent later are not blanked
                                                   // from here.
                                                   if (v.isEmpty()) return;
                                                   setState([&] { set(v); });
                                               },
                                           .label = label,
                                           .key = QString::fromLatin1(key)});
    }

    // The order matters: a running save ends it first, then a bad amount ends it with a snack and
    // nothing locked, and only then is saving_ set, before the task starts. With a tap on the
    // button followed by a submit from the note, the second call finds saving_ true and returns,
    // so one entry is written.
    void save() {
        if (saving_) return;
        // The amount stays text from the field to office.write; no double is made of it here.
        const std::optional<QString> amount = tillAmountOf(amount_->text());
        if (!amount) {
            showSnack(context(), L10nX::l(context()).doNeedAmount());
            return;
        }
        setState([&] { saving_ = true; });
        run(send(*amount));
    }

    rt::Task<void> send(QString amount) {
        const Office office = officeOf(context());
        const bool expense = kind_ == u"expense";
        const bool salary = kind_ == u"salary";
        // Only what fits the kind is sent. With category_ "rent" and member_ 4, an expense sends
        // "rent" and no member, a salary sends member 4 and no category, and a draw sends neither.
        std::optional<QString> category = expense ? std::optional<QString>(category_) : std::nullopt;
        std::optional<qint64> member = salary ? member_ : std::nullopt;
        std::exception_ptr failure;
        std::optional<TillDay> day;
        // Kept in a variable because the same run goes to the write and then to shopDoneText,
        // which words the success message.
        const RunContext run = RunContext::forLoad();
        try {
            day = co_await office.write(run, account_, amount, category, currency_, kind_, member, note_->text());
        } catch (...) {
            // Only failures that LoadsCore::recorded accepts become a message in the sheet; others
            // are passed on.
            if (!LoadsCore::recorded(std::current_exception())) throw;
            failure = std::current_exception();
        }
        // Cleared before either message. After a refusal the sheet is still open with its typed
        // values, and the user can save again.
        setState([&] { saving_ = false; });
        if (day) {
            // Said over the page the sheet goes back to.
            showSnack(context(), shopDoneText(L10nX::l(context()), run, L10nX::l(context()).doSaved()));
            // Last use of this state: the day moves into the sheet's result and the co_return
            // follows at once, so the failure message below is not reached.
            tk::Navigator::pop<TillDay>(context(), std::move(*day));
            co_return;
        }
        showSnack(context(), shopErrorText(L10nX::l(context()), failure));
    }

    QString kind_, category_, account_;
    QString currency_ = QStringLiteral("IQD");
    // Empty while no staff member has been named.
    std::optional<qint64> member_;
    bool saving_ = false;
    std::shared_ptr<tk::TextEditingController> amount_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace till_entry_impl

std::unique_ptr<tk::StateBase> TillEntrySheet::createState() const { return std::make_unique<till_entry_impl::TillEntryState>(); }

// The builder owns the day and copies it into each widget it makes, so it can run more than once.
// This is a plain function returning the sheet's task, so context is used during the call and not
// kept in a coroutine of its own.
rt::Task<std::optional<TillDay>> openTillEntry(tk::BuildContext& context, TillDay day) {
    tk::SheetOptions options{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("TillEntrySheet")};
    return tk::showModalBottomSheet<TillDay>(
        context, [day = std::move(day)](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<TillEntrySheet>(TillEntrySheet::Args{.day = day}); },
        options);
}

}  // namespace mer
