#pragma once

#include "core/sound/sound_player.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QTemporaryDir;

// Plays each cue through the system's own media player (MCI, which decodes
// MP3 without any library of ours). The system click is handed in because it
// lives in the widget layer (QApplication::beep).
class WinSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit WinSoundPlayer(std::function<void()> systemClick, QObject* parent = nullptr);
    ~WinSoundPlayer() override;

    bool play(const QString& resourcePath) override;
    void playSystemClick() override;

private:
    QString _localCopy(const QString& resourcePath);
    void _close();

    std::function<void()> m_systemClick;
    bool m_open = false;
    std::unique_ptr<QTemporaryDir> m_cueDir;
    QHash<QString, QString> m_localCopies; // resource path -> file in m_cueDir
};
