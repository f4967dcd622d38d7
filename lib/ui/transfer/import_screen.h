#pragma once
// Brings a paper into the car passport: a photo or PDF of a workshop invoice
// or an inspection report is uploaded and read by the service; the screen
// shows what was read, leads an invoice to a prefilled service record and
// lets the owner check, correct, add and confirm the codes of a report.
// Nothing read is kept as fact until the owner confirms it.
#include "lib/core/links/app_links.h"
#include "lib/core/records/passport.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct ImportScreenArgs {
    QString kind = QStringLiteral("report");  // "report" or "invoice"
    std::optional<SharedFile> file;           // a file handed over by another app
};

class ImportScreen : public tk::StatefulWidget {
public:
    // Larger files are refused before anything is uploaded.
    static constexpr qint64 kMaxBytes = 8'388'608;
    // What the file picker offers.
    static const QStringList& extensions();
    explicit ImportScreen(ImportScreenArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ImportScreenArgs args;
};

// A code typed by hand: trimmed, in its code form, with the O-for-0
// correction offered when that makes a valid code.
ExtractedCode manualCode(const QString& text);

}  // namespace mer
