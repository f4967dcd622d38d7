#pragma once
// The current car's service records: the list with the money per currency,
// the changes waiting to sync and the parked duplicates; one record's detail;
// the question that settles a parked duplicate; the way into the record form.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class RecordsScreen : public tk::StatelessWidget {
public:
    explicit RecordsScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

class RecordDetailScreen : public tk::StatelessWidget {
public:
    explicit RecordDetailScreen(QString recordId, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), recordId(std::move(recordId)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString recordId;
};

}  // namespace mer
