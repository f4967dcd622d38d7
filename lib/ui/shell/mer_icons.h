#pragma once
// The glyphs of the application's own icon font that the shell and the
// service-centre directory share: one glyph per service category.
#include "lib/ui/kit/glyphs.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct MerIcons {
    // The glyph of a service category key ("diagnostics", "engine", ...,
    // compared exactly); any other key gets the general service glyph.
    static tk::IconData service(const QString& key);
    // The general service glyph (also the glyph of service records).
    static tk::IconData generalService();
};

}  // namespace mer
