#pragma once

#include <QString>

// Plays the program's sound files; the real one is QtSoundPlayer, tests use a
// recording double.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing a packaged sound (resource path such as
    // ":/assets/sounds/click.mp3"). False when it cannot be played; a failure
    // found only while playing is handled by the player itself.
    virtual bool play(const QString& resourcePath) = 0;
    // The system's standard click sound; never fails.
    virtual void playSystemClick() = 0;
};
