// The entry of the library "veltra-sound": the cue player on Qt Multimedia.
#include "core/sound/qt_sound_player.h"
#include "core/sound/sound_stack.h"

namespace {

SoundPlayer* makePlayer(std::function<void()> systemClick) {
    return new QtSoundPlayer(std::move(systemClick));
}

const SoundStack::Entry kEntry{SoundStack::kVersion, makePlayer};

} // namespace

extern "C" Q_DECL_EXPORT const SoundStack::Entry* veltra_sound_stack() {
    return &kEntry;
}
