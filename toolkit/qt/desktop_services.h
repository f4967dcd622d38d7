#pragma once
// The desktop's platform services: the system browser and mail/phone
// handlers, save and open dialogs (a picture from "camera" or "gallery" is a
// file), the system clipboard, no speech input, and the print dialog.
#include "toolkit/platform/services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tk::qt {

// Dialogs open over `parent` (may be null).
PlatformServices desktopServices(QWidget* parent = nullptr);

namespace desktop_impl {
// Copies the regular file at `from` to `to` in pieces through the bounded
// reader ("Save as"), as large as it was when the copy began (a clip still
// growing is copied as far as it was), with its permissions. False when
// `from` is no regular file or a read or write failed.
bool copyFile(const QString& from, const QString& to);
}  // namespace desktop_impl

}  // namespace tk::qt
