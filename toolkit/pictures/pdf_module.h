#pragma once
// The table of the PDF module (libmer_pdf.so, loaded at first use through
// rt::module): the PDF engine and printing stay out of the program's start.
// Callers take the functions from the module, never link them.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace tk {
struct PdfModule {
    static constexpr const char* kModule = "pdf";
    // Appends the pages of a PDF drawn `width` pixels wide on white to `out`;
    // nothing when the bytes are no PDF.
    void (*renderPages)(const QByteArray& bytes, int width, std::vector<std::shared_ptr<const QImage>>* out);
    // Lets the user choose pages with the system's print dialog over `parent`
    // and prints them; false when cancelled, when the bytes are no PDF or
    // printing fails.
    bool (*print)(const QByteArray& pdf, const QString& jobName, QWidget* parent);
};
}  // namespace tk

extern "C" const void* mer_pdf_module();
