#pragma once
// The workshop's answer in a repair case: an expected price (one amount or a
// range), how long the work takes, a note and up to six visit times. Closes
// with the updated case once the offer was sent.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class OfferScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 caseId = 0;
        tk::Key key;
    };
    explicit OfferScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The most visit times an offer proposes.
inline constexpr int kOfferSlots = 6;

}  // namespace mer
