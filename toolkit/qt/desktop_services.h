#pragma once
// The desktop's platform services: the system browser and mail/phone
// handlers, save and open dialogs (a picture from "camera" or "gallery" is a
// file), the system clipboard, no speech input, and the print dialog.
#include "toolkit/platform/services.h"

#include <QPointer>
#include <QWidget>

namespace tk::qt {

// Dialogs open over `parent` (may be null).
PlatformServices desktopServices(QWidget* parent = nullptr);

}  // namespace tk::qt
