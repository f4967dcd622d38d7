// The PDF module: drawing PDF pages and printing them, loaded at first use.
#include "toolkit/pictures/pdf_module.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// Pages without a size or a picture are skipped, so an index in `out` can be lower than the page's
// own.
void renderPages(const QByteArray& bytes, int width, std::vector<std::shared_ptr<const QImage>>* out) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buf);
    if (doc.status() != QPdfDocument::Status::Ready) return;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF pt = doc.pagePointSize(i);
        if (pt.isEmpty()) continue;
        // The height keeps the page's proportions: 600 by 800 points at width 300 gives 400; a
        // very flat page still gets one pixel.
        const QSize px(width, std::max(1, int(std::lround(pt.height() * width / pt.width()))));
        QImage img = doc.render(i, px);
        if (img.isNull()) continue;
        // The rendering is transparent where the page paints nothing, so it is laid over white.
        QImage page(img.size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter p(&page);
        p.drawImage(0, 0, img);
        p.end();
        out->push_back(std::make_shared<const QImage>(std::move(page)));
    }
}

// False covers an unreadable or empty document, a cancelled dialog and a printer that cannot
// start.
bool print(const QByteArray& pdf, const QString& jobName, QWidget* parent) {
    QBuffer buf;
    buf.setData(pdf);
    buf.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buf);
    if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() == 0) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFromTo(1, doc.pageCount());
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    int from = printer.fromPage(), to = printer.toPage();
    // Zero means no range was chosen: 0 to 0 of five pages becomes 1 to 5.
    if (from <= 0) from = 1;
    if (to <= 0 || to > doc.pageCount()) to = doc.pageCount();
    QPainter p;
    if (!p.begin(&printer)) return false;
    for (int i = from - 1; i < to; ++i) {
        // Beginning the painter already opened the first sheet.
        if (i > from - 1) printer.newPage();
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF pt = doc.pagePointSize(i);
        // The smaller ratio fits both sides: 4800 by 6000 pixels for 600 by 800 points gives 7.5,
        // not 8.
        const double k = std::min(area.width() / pt.width(), area.height() / pt.height());
        const QSize px(int(pt.width() * k), int(pt.height() * k));
        p.drawImage(QPoint(0, 0), doc.render(i, px));
    }
    return p.end();
}

}  // namespace

// C linkage keeps the symbol's name unmangled; the caller casts the pointer back to
// `tk::PdfModule`.
extern "C" const void* mer_pdf_module() {
    static const tk::PdfModule table{.renderPages = &renderPages, .print = &print};
    return &table;
}
