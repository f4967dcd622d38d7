/*
 * Fetches one contact's statement and lays it out as an opening card, a card per movement and a
 * closing card. The load keeps the answer in the state and asks for a rebuild; until it is there,
 * build() passes an empty body marked as not ready. Movement cards are built by index through a
 * callback that reads the kept statement.
 */
#include "lib/ui/desk/office/statement_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/office/office_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace office_statement {

// "#,##0.##", a blank and the code when there is one, isolated.
QString amountIn(double amount, const QString& currency) {
    // With a code, 1500 and USD read "1,500 USD"; without one the result is "1,500", with no blank
    // left at the end.
    return ltrIsolate(currency.isEmpty() ? fmtPlain(amount) : fmtPlain(amount) + u' ' + currency);
}

class StatementState : public Loads<StatementScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const DeskJobsCalls calls = app->deskJobs();
        Statement s = co_await calls.statement(run, widget().args.contact, widget().args.currency);
        // Storing the answer inside setState() is what brings the rows on screen; the move is fine
        // because s is not used again.
        setState([&] { statement_ = std::move(s); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        QString title = l.djStatement();
        if (statement_ && !statement_->name.isEmpty()) title += QStringLiteral(" · ") + autoIsolate(statement_->name);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                             .body = statement_ ? lazyBody(rows(ctx), true) : body({}, false)});
    }

private:
    PageRows rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // Needs a loaded statement: build() calls rows() only once statement_ is set.
        const Statement& s = *statement_;
        PageRows out;
        out.add(SectionCard({.child = SumLine({.label = l.djOpening(), .amount = fmtMoney(s.opening, s.currency)}),
                             .key = QStringLiteral("dj-statement-opening")}));
        out.each(int(s.rows.size()), [this](tk::BuildContext& c, int i) { return row(c, i); });
        // A closing balance above zero is drawn in the error colour: 25 is coloured, while 0 and
        // -25 keep the default.
        const std::optional<tk::Color> alarm = s.end > 0 ? std::optional(tk::Theme::of(ctx).colorScheme.error) : std::nullopt;
        out.add(SectionCard({.child = SumLine({.label = l.djBalanceNow(), .amount = fmtMoney(s.end, s.currency), .color = alarm,
                                               .strong = true, .key = QStringLiteral("dj-statement-now")}),
                             .key = QStringLiteral("dj-statement-end")}));
        return out;
    }

    tk::WidgetPtr row(tk::BuildContext& ctx, int i) {
        const auto& text = tk::Theme::of(ctx).textTheme;
        const Statement& s = *statement_;
        // The index is in range because rows() asks for exactly s.rows.size() cards.
        const StatementRow& r = s.rows[std::size_t(i)];
        // The left figure is the movement itself, the right one the balance after it, both in the
        // statement's currency.
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 4,
                                                 .children = {tk::Text(autoIsolate(r.what), {.style = text.bodyMedium}),
                                                              tk::Text(fmtDateTime(ctx, r.at), {.style = text.bodySmall}),
                                                              SumLine({.label = amountIn(r.n, s.currency), .amount = amountIn(r.after, s.currency)})}}),
                            .key = QStringLiteral("dj-statement-row-") + QString::number(i)});
    }

    std::optional<Statement> statement_;
};

}  // namespace office_statement

std::unique_ptr<tk::StateBase> StatementScreen::createState() const { return std::make_unique<office_statement::StatementState>(); }

}  // namespace mer
