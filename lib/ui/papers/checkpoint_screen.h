#pragma once
// The current car's papers one per page at a road checkpoint, in a fixed
// order of kinds, each with its number in large type and its photo.
#include "lib/core/carlog/documents.h"
#include "toolkit/tk.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace mer {

class CheckpointScreen : public tk::StatefulWidget {
public:
    explicit CheckpointScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
