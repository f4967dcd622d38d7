#pragma once
// The glyphs of the application's own icon font that the shell and the
// service-centre directory share: one glyph per service category, and the
// glyphs of the shell's tabs and buttons.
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

    // Code points of the shell's glyphs (regular and filled forms share them).
    static constexpr char32_t home = glyph::home;
    static constexpr char32_t log = glyph::history;
    static constexpr char32_t centers = glyph::storefront;
    static constexpr char32_t settings = glyph::settings;
    static constexpr char32_t engine = glyph::settings_suggest;  // also the code tab
    static constexpr char32_t oil = glyph::oil_barrel;     // also the fuel-use tile and the service point
    static constexpr char32_t emergency = glyph::car_crash;
    static constexpr char32_t sync = glyph::sync;
    static constexpr char32_t arrowDown = glyph::arrow_drop_down;
    static constexpr char32_t offline = glyph::cloud_off;
    static constexpr char32_t share = glyph::share;
    static constexpr char32_t history = glyph::history_edu;
    static constexpr char32_t deleteCar = glyph::delete_;
    static constexpr char32_t leaveCar = glyph::logout;
    static constexpr char32_t joinCar = glyph::vpn_key;
    static constexpr char32_t addCar = glyph::add_circle;
    static constexpr char32_t notice = glyph::notifications;
    static constexpr char32_t papers = glyph::description;
    static constexpr char32_t shopReply = glyph::forum;
    static constexpr char32_t news = glyph::campaign;
    static constexpr char32_t lock = glyph::lock;
    static constexpr char32_t sample = glyph::visibility;
    static constexpr char32_t sponsor = glyph::ad_units;
    static constexpr char32_t close = glyph::close;
    static constexpr char32_t phoneOnly = glyph::location_off;
};

}  // namespace mer
