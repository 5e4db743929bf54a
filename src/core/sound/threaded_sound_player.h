#pragma once

#include "core/sound/sound_player.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// Plays on a thread of its own: the player is made there at the first cue
// and every cue is handed to it there, so neither loading the audio
// libraries nor a sound server that does not answer holds the window. The
// system click (the fallback of a cue that fails) sounds on the thread that
// made this player.
class ThreadedSoundPlayer final : public SoundPlayer {
public:
    // Makes the player on the sound thread; the click it is given comes back
    // to this player's own thread.
    using Factory = std::function<std::unique_ptr<SoundPlayer>(std::function<void()> click)>;

    ThreadedSoundPlayer(Factory make, std::function<void()> systemClick);
    // The player is destroyed on its thread, then the thread ends.
    ~ThreadedSoundPlayer() override;

    // False only when there is no such file; a cue that cannot be played
    // gives the system click instead.
    bool play(const QString& resourcePath) override;
    void playSystemClick() override;

private:
    void onSoundThread(std::function<void()> job);

    std::function<void()> m_systemClick;
    QObject m_home; // on the maker's thread: where the clicks go
    QThread m_thread;
    QObject* m_worker = nullptr; // on the sound thread
    // Made and used on the sound thread only.
    std::shared_ptr<std::unique_ptr<SoundPlayer>> m_player;
};
