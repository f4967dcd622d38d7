#pragma once
// The parts store front: the store's notice, the search, the category and
// my-car chips, the picked products, the grid of matching products and the
// way to ask for a part the store does not list.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class ShopScreen : public tk::StatefulWidget {
public:
    explicit ShopScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
