/*
 * Asks how much of each line comes back and turns the answer into one return call. giveBack fills
 * a BackForm, shares it with the sheet through a shared_ptr, waits for the sheet to close, then
 * reads the same form for the quantities, the money switch and the account. The sheet only edits
 * that form and pops true from its button; it sends nothing itself.
 */
#include "lib/ui/desk/money/give_back.h"

#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <memory>

namespace mer {
namespace give_back_impl {

// What the sheet asks, kept by the call so it can be read once the sheet closed.
struct BackForm {
    // qty[i] belongs to lines[i]: build and giveBack walk both with one index, so neither may be
    // reordered or resized without the other.
    std::vector<DeskLine> lines;
    std::vector<std::shared_ptr<tk::TextEditingController>> qty;  // one per line
    QStringList accounts;
    bool supplier = false;
    bool money = true;
    // A code out of accounts, the first one at the start. It keeps its value while the money
    // switch is off and is still handed to docReturn then, beside money = false.
    QString account;
};

class BackSheet : public tk::StatefulWidget {
public:
    explicit BackSheet(std::shared_ptr<BackForm> form) : tk::StatefulWidget(tk::Key(QStringLiteral("dj-back"))), form(std::move(form)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<BackForm> form;
};

class BackSheetState : public tk::State<BackSheet> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        // A reference into the shared form, so what the controls change here is what giveBack
        // reads after the sheet has closed.
        BackForm& f = *widget().form;
        std::vector<tk::WidgetPtr> col{tk::Text(l.djGiveBack(), {.style = text.titleMedium}),
                                       tk::Text(l.djGiveBackHint(), {.style = text.bodySmall})};
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const DeskLine& line = f.lines[i];
            col.push_back(DjNumberField({.controller = f.qty[i],
                                         .label = line.name + QStringLiteral(" (") + l.djOf(ltrIsolate(fmtNumber(context, line.qty))) + u')',
                                         .decimal = true,
                                         .key = QStringLiteral("dj-back-") + QString::number(line.id)}));
        }
        // supplier changes only this title: money comes in when a supplier pays back and goes out
        // when a customer is paid. The flag is not part of the call to the service.
        col.push_back(tk::SwitchListTile({.value = f.money,
                                          .onChanged = [this](bool on) { setState([&] { widget().form->money = on; }); },
                                          .title = tk::Text(f.supplier ? l.djMoneyIn() : l.djMoneyOut()),
                                          .key = "dj-back-money"}));
        if (f.money) {
            std::vector<tk::WidgetPtr> chips;
            // code is captured by value because the loop's reference is gone by the time a chip is
            // tapped. The handler ignores its bool, so tapping the selected chip again keeps it
            // selected and an account stays chosen.
            for (const QString& code : f.accounts)
                chips.push_back(tk::ChoiceChip({.label = djAccount(l, code),
                                                .selected = f.account == code,
                                                .onSelected = [this, code](bool) { setState([&] { widget().form->account = code; }); },
                                                .key = QStringLiteral("dj-back-acc-") + code}));
            col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        // The button is pressed long after build returned, so the handler holds a ContextRef and
        // tests it before popping.
        const tk::ContextRef ref = context.ref();
        col.push_back(tk::FilledButton({.onPressed =
                                            [ref] {
                                                if (ref) tk::Navigator::pop(*ref, true);
                                            },
                                        .child = tk::Text(l.djGiveBack()),
                                        .key = "dj-back-ok"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = std::move(col),
                           .key = "dj-back-sheet"});
    }
};

std::unique_ptr<tk::StateBase> BackSheet::createState() const { return std::make_unique<BackSheetState>(); }

}  // namespace give_back_impl

// The test is on the text, not on the number: (7, " 2 "), (8, "0"), (9, ""), (10, "0.0") gives (7,
// "2"), (10, "0.0").
std::vector<std::pair<qint64, QString>> returnedQuantities(const std::vector<std::pair<qint64, QString>>& typed) {
    std::vector<std::pair<qint64, QString>> out;
    for (const auto& [line, text] : typed) {
        const QString n = text.trimmed();
        if (n.isEmpty() || n == u"0") continue;
        out.emplace_back(line, n);
    }
    return out;
}

rt::Task<std::optional<DeskDoc>> giveBack(tk::ContextRef ref, qint64 id, std::vector<DeskLine> lines, QStringList accounts, bool supplier) {
    using give_back_impl::BackForm;
    if (!ref) co_return std::nullopt;
    // accounts.first() below needs a non-empty list, and the sheet then has at least one chip to
    // offer.
    if (accounts.isEmpty()) accounts << QStringLiteral("cash");
    auto form = std::make_shared<BackForm>();
    form->lines = std::move(lines);
    // Each field starts at "0", which returnedQuantities drops, so a line the user leaves alone is
    // not sent.
    for (size_t i = 0; i < form->lines.size(); ++i) form->qty.push_back(std::make_shared<tk::TextEditingController>(QStringLiteral("0")));
    form->accounts = accounts;
    form->supplier = supplier;
    form->account = accounts.first();
    // Taken before the first co_await, while ref is known to be alive.
    const DeskJobsCalls calls = deskCalls(*ref);

    tk::WidgetBuilder make = [form](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<give_back_impl::BackSheet>(form); };
    const std::optional<bool> answer = co_await djSheet<bool>(*ref, std::move(make));
    // No answer means the sheet was dismissed. ref is tested again because the page may have gone
    // while the sheet was open, and the snacks below need it.
    if (!answer || !*answer || !ref) co_return std::nullopt;

    std::vector<std::pair<qint64, QString>> typed;
    for (size_t i = 0; i < form->lines.size(); ++i) typed.emplace_back(form->lines[i].id, form->qty[i]->text());
    const std::vector<std::pair<qint64, QString>> qty = returnedQuantities(typed);
    // The quantities go as typed: the service checks them, and its refusal is shown as it says it.
    if (qty.empty()) {
        showSnack(*ref, L10nX::l(*ref).djQtyNeeded());
        co_return std::nullopt;
    }
    std::vector<std::pair<qint64, rt::Json>> body;
    for (const auto& [line, n] : qty) body.emplace_back(line, rt::Json(rt::toUtf8(n)));
    std::exception_ptr failed;
    std::optional<DeskDoc> made;
    try {
        auto call = calls.docReturn(RunContext{}, id, std::move(body), form->money, form->account);
        made = co_await std::move(call);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // The page may also go during the call; the failure then ends in an empty result without a
        // snack.
        if (ref) showSnack(*ref, shopErrorText(L10nX::l(*ref), failed));
        co_return std::nullopt;
    }
    // Handed back without testing ref: the return has been made, whether or not the page is still
    // there.
    co_return made;
}

}  // namespace mer
