#pragma once
// The workshop's bills and papers: the list filtered by kind, narrowed to
// those still owing and searched by number or name; the card of one bill;
// and the opener that decides which page shows a bill.
#include "lib/core/desk/bills.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

// Pushes the page of a bill and completes when that page closes: the job page
// for kind "job" (a job's bill has the job's id), the bill page otherwise,
// which loads the bill itself.
rt::Task<void> openDeskDoc(tk::ContextRef context, qint64 id, QString kind);

// The card of one bill (key "dj-doc-" and the id); a tap opens it.
struct DocTileArgs {
    DocRow row;
    tk::Key key;
};
class DocTile : public tk::StatelessWidget {
public:
    explicit DocTile(DocTileArgs a);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DocTileArgs args;
};

struct DeskDocsArgs {
    std::optional<QString> kind;  // none: every kind
    bool owed = false;            // only those still owing
    tk::Key key;
};
class DeskDocsScreen : public tk::StatefulWidget {
public:
    using Args = DeskDocsArgs;
    explicit DeskDocsScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
