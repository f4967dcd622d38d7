// The QR module: QR codes encoded by libqrencode, loaded at the first code.
#include "toolkit/pictures/qr_module.h"

#include <qrencode.h>

namespace {

void encode(const QByteArray& data, std::vector<std::vector<bool>>* out) {
    out->clear();
    QRcode* q = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_M);
    if (!q) return;
    out->assign(std::size_t(q->width), std::vector<bool>(std::size_t(q->width), false));
    for (int y = 0; y < q->width; ++y)
        for (int x = 0; x < q->width; ++x) (*out)[std::size_t(y)][std::size_t(x)] = q->data[y * q->width + x] & 1;
    QRcode_free(q);
}

}  // namespace

extern "C" const void* mer_qr_module() {
    static const tk::QrModule table{.encode = &encode};
    return &table;
}
