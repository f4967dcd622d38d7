#pragma once
// The in-app inbox of the service's messages for the signed-in user. Each
// message is a card in its own writing direction; a tap opens what the
// message is about (a repair case, a workshop job, a bill, the linked
// workshops, the car papers).
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class NotificationsScreen : public tk::StatefulWidget {
public:
    explicit NotificationsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Where a tap on a notice leads.
enum class NoticeTarget {
    none,
    bill,        // a workshop-job bill by its token (`bill`, `delivered`)
    caseOwner,   // a repair case, owner side (`id`)
    caseShop,    // a repair case, workshop side (`id`)
    placeJob,    // a job of the user's workshop (`id`)
    deskMail,    // the workshop's mailed scan reports
    repairs,     // the repairs billed by linked workshops
    myShops,     // the linked workshops
    documents,   // the car papers
};

struct NoticeRoute {
    NoticeTarget target = NoticeTarget::none;
    qint64 id = 0;
    QString bill;
    bool delivered = false;
    bool operator==(const NoticeRoute&) const = default;
};

// The bill token of a "shop_job" notice whose data holds one.
std::optional<QString> noticeBill(const rt::Json& notice);
// The tap of a notice; `workshop`: the user runs an open workshop.
NoticeRoute noticeRoute(const rt::Json& notice, bool workshop);

// The repair statuses of a bill that is still being worked on.
bool isActiveRepairStatus(const QString& status);

}  // namespace mer
