#pragma once
// The table of the sound module (libmer_sound.so, loaded at the first sound
// through rt::module): the system's media stack stays out of the program's
// start. Callers take the functions from the module, never link them.
#include <QString>

namespace mer {
struct SoundModule {
    static constexpr const char* kModule = "sound";
    // A player on the system's audio device; released with close.
    void* (*open)();
    // Plays the file at `path`, cutting off what plays.
    void (*play)(void* player, const QString& path);
    void (*stop)(void* player);
    void (*close)(void* player);
};
}  // namespace mer

extern "C" const void* mer_sound_module();
