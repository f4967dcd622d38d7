#pragma once
// The user's window onto the desk's queue of writes: the strip the workshop
// shell keeps above its pages while anything waits, was refused or clashed,
// and the page it opens, where refused writes are sent again or let go,
// notes are marked as seen and the waiting writes are sent at once.
#include "lib/core/desk/desk_records.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

// The label of a kind of queued change.
QString syncKind(const AppLocalizations& l, const QString& kind);
// Why a queued write was refused or is held; empty when it carries no code.
QString syncWhy(const AppLocalizations& l, const DeskQueuedWrite& write);
// The one-line summary of a queued write's body, in the screen's words.
QString syncDetail(const AppLocalizations& l, const rt::Json& body);
// The label of a field named in a server note.
QString syncField(const AppLocalizations& l, const QString& name);

class DeskSyncBanner : public tk::StatefulWidget {
public:
    explicit DeskSyncBanner(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class DeskSyncScreen : public tk::StatefulWidget {
public:
    explicit DeskSyncScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
