#pragma once
// The functions of the sound module (libmer_sound.so, loaded at the first
// sound through rt::moduleFunction): the system's media stack stays out of the
// program's start. Callers take their address from the module, never link them.
#include <QString>

extern "C" {
// A player on the system's audio device; released with mer_sound_close.
void* mer_sound_open();
// Plays the file at `path`, cutting off what plays.
void mer_sound_play(void* player, const QString& path);
void mer_sound_stop(void* player);
void mer_sound_close(void* player);
}
