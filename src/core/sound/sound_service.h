#pragma once

#include <QString>

#include <memory>

class Preferences;
class SoundPlayer;

// Short sound cues and the stored on/off switch ("sound_enabled").
class SoundService final {
public:
    // The player is used for every cue; the switch is read from preferences.
    SoundService(std::unique_ptr<SoundPlayer> player, Preferences& preferences);
    ~SoundService();

    // The process-wide service. Made on first use with a real player whose
    // fallback click does nothing; main() installs one with the system beep.
    static SoundService& instance();
    static void setInstance(std::unique_ptr<SoundService> service);

    void playClick();
    void playSuccess();
    void playError();
    void playPrint();
    void playCashRegister();
    // A reservation's reminder: a chime to be heard across the room.
    void playReminder();
    // A device's paid time ends soon or has ended: a falling two-tone call,
    // unlike the reminder's rising bells.
    void playTimeEnding();

    bool soundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool enabled);

private:
    void play(const QString& asset);

    std::unique_ptr<SoundPlayer> m_player;
    Preferences& m_prefs;
    bool m_soundEnabled = true;
};
