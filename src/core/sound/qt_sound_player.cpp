#include "core/sound/qt_sound_player.h"

#include "core/common/log.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

QtSoundPlayer::QtSoundPlayer(std::function<void()> systemClick, QObject* parent)
    : QObject(parent), m_systemClick(std::move(systemClick)) {}

QtSoundPlayer::~QtSoundPlayer() {
    // The player lets go of its file before the folder holding it is removed.
    delete m_player;
}

bool QtSoundPlayer::play(const QString& resourcePath) {
    if (!QFile::exists(resourcePath))
        return false;
    QUrl url = QUrl::fromLocalFile(resourcePath);
    if (resourcePath.startsWith(u':')) {
        const QString copy = _localCopy(resourcePath);
        url = copy.isEmpty() ? QUrl(QString(u"qrc"_s + resourcePath)) : QUrl::fromLocalFile(copy);
    }
    _startPlayer(url);
    return true;
}

void QtSoundPlayer::playSystemClick() {
    if (m_systemClick)
        m_systemClick();
}

// Given a resource, the GStreamer backend feeds the pipeline through Qt's app
// source, whose seeks and reads are queued separately; a read can land after
// the stream has been moved and end it before the first frame ("No valid
// frames found before end of stream"), so cues fail at random. A real file is
// read by GStreamer's own file source, so each packaged cue is copied once into
// a private folder that lives as long as the player. Empty when that fails.
QString QtSoundPlayer::_localCopy(const QString& resourcePath) {
    if (const auto found = m_localCopies.constFind(resourcePath); found != m_localCopies.cend())
        return *found;
    if (!m_cueDir) {
        m_cueDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/veltra-sounds-XXXXXX"_s);
        if (!m_cueDir->isValid())
            qCWarning(lcSound).noquote()
                << "⚠️ no folder for the sound cues:" << m_cueDir->errorString();
    }
    if (!m_cueDir->isValid())
        return {};
    // ":/assets/sounds/click.mp3" -> "assets_sounds_click.mp3": one flat folder.
    QString name = resourcePath.mid(resourcePath.startsWith(u":/"_s) ? 2 : 1);
    name.replace(u'/', u'_');
    const QString target = m_cueDir->filePath(name);
    QFile::remove(target); // a half copy of an earlier failed try
    if (!QFile::copy(resourcePath, target)) {
        qCWarning(lcSound).noquote()
            << "⚠️ cannot copy the sound cue" << resourcePath << "to" << target;
        return {};
    }
    m_localCopies.insert(resourcePath, target);
    return target;
}

// A new player, and so a new pipeline and audio stream, for every cue. Started
// again after it ended, one GStreamer pipeline on PulseAudio 16 now and then
// runs through the whole cue without a sound reaching the server.
void QtSoundPlayer::_startPlayer(const QUrl& url) {
    delete m_player; // cuts a cue still playing, as a new cue always did
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    // A cue that fails while decoding still gives the cashier a click.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) {
                qCWarning(lcSound).noquote() << "⚠️ sound failed:" << message;
                playSystemClick();
            });
    m_player->setSource(url);
    m_player->play();
}
