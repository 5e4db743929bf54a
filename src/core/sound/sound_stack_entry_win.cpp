// The entry of the library "veltra-sound" on Windows: the cue player on the
// system's own media player.
#include "core/sound/sound_stack.h"
#include "core/sound/win_sound_player_win.h"

namespace {

SoundPlayer* makePlayer(std::function<void()> systemClick) {
    return new WinSoundPlayer(std::move(systemClick));
}

const SoundStack::Entry kEntry{SoundStack::kVersion, makePlayer};

} // namespace

extern "C" Q_DECL_EXPORT const SoundStack::Entry* veltra_sound_stack() {
    return &kEntry;
}
