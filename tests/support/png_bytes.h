#pragma once
// Pictures as PNG bytes, for services and assets that hand out pictures in
// tests.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace mtest {

// Empty when the picture cannot be written.
inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&out, "PNG")) return {};
    return bytes;
}

// A picture of one colour.
inline QByteArray pngBytes(QSize size, const QColor& colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return pngBytes(image);
}

}  // namespace mtest
