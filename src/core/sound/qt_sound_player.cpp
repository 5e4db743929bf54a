#include "core/sound/qt_sound_player.h"

#include "core/common/log.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

using namespace Qt::StringLiterals;

QtSoundPlayer::QtSoundPlayer(std::function<void()> systemClick, QObject* parent)
    : QObject(parent), m_systemClick(std::move(systemClick)) {
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    // A cue that fails while decoding still gives the cashier a click.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) {
                qCWarning(lcSound).noquote() << "⚠️ sound failed:" << message;
                playSystemClick();
            });
}

QtSoundPlayer::~QtSoundPlayer() = default;

bool QtSoundPlayer::play(const QString& resourcePath) {
    if (!QFile::exists(resourcePath))
        return false;
    const QUrl url = resourcePath.startsWith(u':') ? QUrl(QString(u"qrc"_s + resourcePath))
                                                   : QUrl::fromLocalFile(resourcePath);
    m_player->stop();
    m_player->setSource(url);
    m_player->play();
    return true;
}

void QtSoundPlayer::playSystemClick() {
    if (m_systemClick)
        m_systemClick();
}
