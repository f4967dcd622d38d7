#include "lib/ui/guides/lamp_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace mer {

std::optional<QByteArray> lampPhotoJpeg(const QByteArray& picked) {
    QBuffer in;
    in.setData(picked);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&in);
    reader.setAutoTransform(true);  // the camera's rotation, before the metadata goes
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (image.width() > kLampPhotoSide || image.height() > kLampPhotoSide)
        image = image.scaled(kLampPhotoSide, kLampPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A fresh image carries only pixels: the reader's texts (EXIF description,
    // comments) are not copied, and transparency is flattened on white.
    QImage bare(image.size(), QImage::Format_RGB32);
    bare.fill(Qt::white);
    {
        QPainter painter(&bare);
        painter.drawImage(0, 0, image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kLampPhotoQuality);
    if (!writer.write(bare)) return std::nullopt;
    return out;
}

}  // namespace mer
