#pragma once
// The current car's papers (registration, insurance, licence, ...), each
// with its state, photo mark and upload mark, and the sheet that adds, edits
// or deletes a paper and takes, replaces, shows or removes its photo.
#include "lib/core/carlog/documents.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace mer {

class DocumentsScreen : public tk::StatefulWidget {
public:
    explicit DocumentsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The paper form as a full-height bottom sheet; a new paper of the vehicle
// without `existing`. Completes when the sheet closes.
rt::Task<void> showDocumentSheet(tk::ContextRef context, QString vehicleId, std::optional<CarDocument> existing = std::nullopt);

// The photo of a paper on a black page, zoomable; completes when closed.
rt::Task<void> showDocumentPhoto(tk::ContextRef context, QByteArray bytes, QString title);

struct DocumentFormArgs {
    QString vehicleId;
    std::optional<CarDocument> existing;
    tk::Key key;
};
class DocumentForm : public tk::StatefulWidget {
public:
    explicit DocumentForm(DocumentFormArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DocumentFormArgs args;
};

}  // namespace mer
