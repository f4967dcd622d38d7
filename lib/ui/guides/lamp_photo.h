#pragma once
// The photo of the instrument cluster as it is sent to be read: turned
// upright, scaled down (never up) to fit 1024 x 1024, re-encoded as JPEG at
// quality 80 from the bare pixels, so no metadata of the original (place,
// camera, time, comments) leaves the device.
#include <QByteArray>
#include <optional>

namespace mer {

inline constexpr int kLampPhotoSide = 1024;
inline constexpr int kLampPhotoQuality = 80;

// None when the bytes are no picture.
std::optional<QByteArray> lampPhotoJpeg(const QByteArray& picked);

}  // namespace mer
