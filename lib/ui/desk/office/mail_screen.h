#pragma once
// Scan reports mailed to the workshop: the card of the mail-in address, the
// inbox of reports waiting for their job (put on a job, removed, or looked at
// as they came) and the reports put on jobs lately.
#include "lib/core/desk/mail.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

struct MailAddressCardArgs {
    std::optional<MailPage> page;  // none: the card reads its own
    std::function<void(const MailPage&)> onRenewed;
    tk::Key key;
};
class MailAddressCard : public tk::StatefulWidget {
public:
    explicit MailAddressCard(MailAddressCardArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MailAddressCardArgs args;
};

struct DeskMailArgs {
    // Opens the desk job page of a job id.
    std::function<void(tk::BuildContext&, qint64)> openJob;
    tk::Key key;
};
class DeskMailScreen : public tk::StatefulWidget {
public:
    explicit DeskMailScreen(DeskMailArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskMailArgs args;
};

// The file of one mailed report, shown inside the program only.
class MailFileScreen : public tk::StatefulWidget {
public:
    explicit MailFileScreen(qint64 report, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), report(report) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    qint64 report;
};

}  // namespace mer
