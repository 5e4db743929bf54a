#pragma once

#include "core/sound/sound_player.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QMediaPlayer;
class QTemporaryDir;
class QUrl;

// Plays each cue on a media player of its own. The system click is handed in
// because it lives in the widget layer (QApplication::beep).
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(std::function<void()> systemClick, QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    bool play(const QString& resourcePath) override;
    void playSystemClick() override;

private:
    QString _localCopy(const QString& resourcePath);
    void _startPlayer(const QUrl& url);

    std::function<void()> m_systemClick;
    QMediaPlayer* m_player = nullptr; // the cue playing or last played
    std::unique_ptr<QTemporaryDir> m_cueDir;
    QHash<QString, QString> m_localCopies; // resource path -> file in m_cueDir
};
