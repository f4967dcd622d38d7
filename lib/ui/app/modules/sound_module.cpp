// The sound module: interface sounds on the system's audio device, loaded at
// the first sound.
#include "lib/ui/app/sound_module.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace sound_module_impl {
struct Player {
    QAudioOutput audio;
    QMediaPlayer media;
    Player() { media.setAudioOutput(&audio); }
};

void* open() { return new Player(); }

void play(void* player, const QString& path) {
    auto* p = static_cast<Player*>(player);
    p->media.setSource(QUrl::fromLocalFile(path));
    p->media.play();
}

void stop(void* player) { static_cast<Player*>(player)->media.stop(); }

void close(void* player) { delete static_cast<Player*>(player); }

}  // namespace sound_module_impl

extern "C" const void* mer_sound_module() {
    using namespace sound_module_impl;
    static const mer::SoundModule table{.open = &open, .play = &play, .stop = &stop, .close = &close};
    return &table;
}
