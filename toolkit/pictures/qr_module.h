#pragma once
// The table of the QR module (libmer_qr.so, loaded at the first QR code
// through rt::module): the QR encoder stays out of the program's start.
// Callers take the function from the module, never link it.
#include <QByteArray>
#include <vector>

namespace tk {
struct QrModule {
    static constexpr const char* kModule = "qr";
    // The modules of `data` as a QR code (error correction M, the smallest
    // version that holds it), rows from the top, dark as true; none when the
    // data does not fit.
    void (*encode)(const QByteArray& data, std::vector<std::vector<bool>>* out);
};
}  // namespace tk

extern "C" const void* mer_qr_module();
