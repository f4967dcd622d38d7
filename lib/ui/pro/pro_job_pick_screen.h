#pragma once
// The workshop says which of its open jobs the car on the adapter belongs
// to before the full check starts.
#include "lib/core/workshop/shop_links.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

class ProJobPickScreen : public tk::StatefulWidget {
public:
    // Called with the pick screen's context and the picked job (none: the
    // check goes on without a job). What it opens goes on top of the pick.
    using OnPick = std::function<rt::Task<void>(tk::ContextRef context, std::optional<PlaceJob> job)>;
    struct Args {
        OnPick onPick;
        tk::Key key;
    };
    explicit ProJobPickScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
