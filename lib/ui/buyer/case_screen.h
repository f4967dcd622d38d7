#pragma once
// One repair case, shown to the car's owner or to the workshop: the car and
// its codes, the workshop's latest offer and the answers to it, the messages
// both ways. Polls the case while it is the page on top.
#include "lib/core/workshop/shop_links.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class AppLocalizations;

class CaseScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 caseId = 0;
        bool asPlace = false;  // the workshop side
        tk::Key key;
    };
    explicit CaseScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

inline constexpr rt::Micros kCasePoll = rt::seconds(12);

// The word of a case's status: new, seen, price sent, booked, in the
// workshop; anything else reads closed.
QString caseStatusText(const AppLocalizations& l, const QString& status);
// An offer's price: one amount, or "low – high", with its currency.
QString offerPriceText(const CaseOffer& offer);

}  // namespace mer
