#pragma once

#include "core/sound/sound_player.h"

#include <functional>
#include <memory>

// Qt Multimedia and the audio libraries under it live in the library
// "veltra-sound", opened on the first cue (or by preload() once the window is
// up), so that the program does not load them before its first frame.
namespace SoundStack {

// What the library exports under kEntry. `version` guards against a library
// left over from another build of the program.
struct Entry {
    int version;
    SoundPlayer* (*makePlayer)(std::function<void()> systemClick);
};

inline constexpr int kVersion = 1;
inline constexpr char kEntry[] = "veltra_sound_stack";
using EntryFunction = const Entry* (*)();

void preload();

} // namespace SoundStack

// The program's sound player: plays through the sound library, made on the
// first cue. Without the library the cues are silent (logged once); the
// system click still sounds.
class StackSoundPlayer final : public SoundPlayer {
public:
    explicit StackSoundPlayer(std::function<void()> systemClick);
    ~StackSoundPlayer() override;

    bool play(const QString& resourcePath) override;
    void playSystemClick() override;

private:
    std::function<void()> m_systemClick;
    std::unique_ptr<SoundPlayer> m_player;
    bool m_tried = false;
};
