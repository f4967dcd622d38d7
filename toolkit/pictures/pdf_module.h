#pragma once
// The functions of the PDF module (libmer_pdf.so, loaded at first use through
// rt::moduleFunction): the PDF engine and printing stay out of the program's
// start. Callers take their address from the module, never link them.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

extern "C" {
// Appends the pages of a PDF drawn `width` pixels wide on white to `out`;
// nothing when the bytes are no PDF.
void mer_pdf_render_pages(const QByteArray& bytes, int width, std::vector<std::shared_ptr<const QImage>>* out);
// Lets the user choose pages with the system's print dialog over `parent` and
// prints them; false when cancelled, when the bytes are no PDF or printing fails.
bool mer_pdf_print(const QByteArray& pdf, const QString& jobName, QWidget* parent);
}
