#pragma once

#include "core/sound/sound_player.h"

#include <QObject>

#include <functional>

class QAudioOutput;
class QMediaPlayer;

// One media player for every cue. The system click is handed in because it
// lives in the widget layer (QApplication::beep).
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(std::function<void()> systemClick, QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    bool play(const QString& resourcePath) override;
    void playSystemClick() override;

private:
    std::function<void()> m_systemClick;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
};
