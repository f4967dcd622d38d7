#pragma once
// The function of the QR module (libmer_qr.so, loaded at the first QR code
// through rt::moduleFunction): the QR encoder stays out of the program's
// start. Callers take its address from the module, never link it.
#include <QByteArray>
#include <vector>

extern "C" {
// The modules of `data` as a QR code (error correction M, the smallest
// version that holds it), rows from the top, dark as true; none when the
// data does not fit.
void mer_qr_modules(const QByteArray& data, std::vector<std::vector<bool>>* out);
}
