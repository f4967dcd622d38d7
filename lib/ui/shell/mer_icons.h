#pragma once
// The glyphs of the application's own icon font that the shell and the
// service-centre directory share: one glyph per service category, and the
// glyphs of the shell's tabs and buttons.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct MerIcons {
    // The glyph of a service category key ("diagnostics", "engine", ...,
    // compared exactly); any other key gets the general service glyph.
    static tk::IconData service(const QString& key);
    // The general service glyph (also the glyph of service records).
    static tk::IconData generalService();

    // Code points of the shell's glyphs (regular and filled forms share them).
    static constexpr char32_t home = 0xE88A;
    static constexpr char32_t log = 0xE889;
    static constexpr char32_t centers = 0xEA12;
    static constexpr char32_t settings = 0xE8B8;
    static constexpr char32_t engine = 0xF05E;  // also the code tab
    static constexpr char32_t oil = 0xEC15;     // also the fuel-use tile and the service point
    static constexpr char32_t emergency = 0xEBF2;
    static constexpr char32_t sync = 0xE627;
    static constexpr char32_t arrowDown = 0xE5C5;
    static constexpr char32_t offline = 0xE2C1;
    static constexpr char32_t share = 0xE80D;
    static constexpr char32_t history = 0xEA3E;
    static constexpr char32_t deleteCar = 0xE872;
    static constexpr char32_t leaveCar = 0xE9BA;
    static constexpr char32_t joinCar = 0xE0DA;
    static constexpr char32_t addCar = 0xE147;
    static constexpr char32_t notice = 0xE7F4;
    static constexpr char32_t papers = 0xE873;
    static constexpr char32_t shopReply = 0xE0BF;
    static constexpr char32_t news = 0xEF49;
    static constexpr char32_t lock = 0xE897;
    static constexpr char32_t sample = 0xE8F4;
    static constexpr char32_t sponsor = 0xEF39;
    static constexpr char32_t close = 0xE5CD;
    static constexpr char32_t phoneOnly = 0xE0C7;
};

}  // namespace mer
