#pragma once
// The two document screens: the attachment viewer, which downloads a file of
// a vehicle's records through a short-lived private link and shows it as a
// PDF or a zoomable picture, and the PDF view of a generated report with a
// share action.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tk {
class ShareService;
}

namespace mer {

// True when the bytes are longer than the four bytes of the PDF signature
// ("%PDF") and begin with it; anything else is shown as a picture.
bool isPdf(const QByteArray& bytes);

// The private link of an attachment (vehicle id, attachment id): the owner
// features' attachment link.
using AttachmentLink = std::function<rt::Task<QString>(QString vehicleId, QString attachmentId)>;

struct AttachmentViewerArgs {
    QString vehicleId;
    QString attachmentId;
    std::optional<int> page;  // the page the caller points at
    AttachmentLink link;      // none: the file cannot be had
    tk::Key key;
};
class AttachmentViewerScreen : public tk::StatefulWidget {
public:
    explicit AttachmentViewerScreen(AttachmentViewerArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AttachmentViewerArgs args;
};

// Pushes the viewer of an attachment as a new page; completes when it is closed.
rt::Task<void> openAttachment(tk::BuildContext& context, QString vehicleId, QString attachmentId, std::optional<int> page,
                              AttachmentLink link);

// The file name a passport report is shared under: "Mervane-passport-" + name + ".pdf".
QString passportFileName(const QString& name);

// Hands the PDF that `making` answers to the share sheet (when there is one)
// under `name`. False when the service or the connection failed, which the
// caller tells the user; any other failure reaches the caller. With
// `onlyWhile`, the PDF is shared only when that token is still alive once the
// bytes have arrived (a page closed meanwhile shares nothing).
rt::Task<bool> sharePdfFrom(std::shared_ptr<tk::ShareService> share, QString name, std::function<rt::Task<QByteArray>()> making,
                            std::optional<rt::LiveToken> onlyWhile = std::nullopt);

struct PdfViewScreenArgs {
    QByteArray bytes;
    QString name;  // in the shared file's name (the report's language code)
    tk::Key key;
};
class PdfViewScreen : public tk::StatelessWidget {
public:
    explicit PdfViewScreen(PdfViewScreenArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    PdfViewScreenArgs args;
};

}  // namespace mer
