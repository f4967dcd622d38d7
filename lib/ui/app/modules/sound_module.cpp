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
}  // namespace sound_module_impl

extern "C" void* mer_sound_open() { return new sound_module_impl::Player(); }

extern "C" void mer_sound_play(void* player, const QString& path) {
    auto* p = static_cast<sound_module_impl::Player*>(player);
    p->media.setSource(QUrl::fromLocalFile(path));
    p->media.play();
}

extern "C" void mer_sound_stop(void* player) { static_cast<sound_module_impl::Player*>(player)->media.stop(); }

extern "C" void mer_sound_close(void* player) { delete static_cast<sound_module_impl::Player*>(player); }
