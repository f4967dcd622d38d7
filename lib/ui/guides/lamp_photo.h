#pragma once
// The photo of the instrument cluster as it is sent to be read: picked with
// tk::PictureChooser::choose at this size and quality, so it is turned
// upright, scaled down (never up) to fit 1024 x 1024 and re-encoded as JPEG
// from the bare pixels: no metadata of the original (place, camera, time,
// comments) leaves the device.

namespace mer {

inline constexpr int kLampPhotoSide = 1024;
inline constexpr int kLampPhotoQuality = 80;

}  // namespace mer
