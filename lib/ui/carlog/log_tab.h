#pragma once
// The owner's notebook of the current car: the tab that lists its log
// entries, the page of one entry, and the form that adds a note.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

// The second tab of the home shell: the current car's log entries, the
// service-records link, the changes waiting to sync, pull to refresh and the
// button that adds a note. Without a car it asks for an account or a car.
class LogTab : public tk::StatelessWidget {
public:
    explicit LogTab(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// One entry of the current car's log, its explanation, and deleting it.
class LogEntryScreen : public tk::StatelessWidget {
public:
    explicit LogEntryScreen(QString entryId, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), entryId(std::move(entryId)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString entryId;
};

// The page that adds a note: title, details and date.
class LogEntryForm : public tk::StatefulWidget {
public:
    explicit LogEntryForm(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Pushes the add-note form; completes when it closes.
rt::Task<void> openLogEntryForm(tk::ContextRef context);

}  // namespace mer
