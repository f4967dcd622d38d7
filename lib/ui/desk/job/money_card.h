#pragma once
// The job's money: the card with the bill's figures, payments and the
// customer's agreement; the sheet that takes a payment; the sheet that hands
// the bill to the customer.
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

struct JobMoneyCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-money"));
};
class JobMoneyCard : public tk::StatelessWidget {
public:
    explicit JobMoneyCard(JobMoneyCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobMoneyCardArgs args;
};

struct PayAnswer {
    QString account;
    QString amount;
    std::optional<QString> note;
};
// Asks a payment: amount, account (the first chosen) and note; none when dismissed.
rt::Task<std::optional<PayAnswer>> djAskPay(tk::BuildContext& context, QStringList accounts, QString currency,
                                            std::optional<double> amount, QString title);

// Offers the bill: WhatsApp (a click-to-chat link only), share and copy of
// the link, and printing through the web desk. Returns once the sheet closed.
rt::Task<void> djShareBill(tk::ContextRef context, qint64 docId, std::optional<DeskMessage> message, std::optional<QString> link);

// Asks the service for a one-time web desk link to `path` and opens it; a
// failure is said in a snack.
rt::Task<void> openDesk(tk::ContextRef context, QString path);

}  // namespace mer
