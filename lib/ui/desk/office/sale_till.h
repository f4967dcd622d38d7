#pragma once
// The counter sale: parts and labour on one bill without a job, in one of the
// workshop's currencies, at retail or wholesale, with the money received and
// its account. Offline the desk queues the sale and answers a provisional bill.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

// A whole amount without decimals, any other with one ("16.9" for 16.89).
QString tillPlain(double amount);

class QuickSaleScreen : public tk::StatefulWidget {
public:
    explicit QuickSaleScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
