#include "core/sound/threaded_sound_player.h"

#include <QFile>
#include <QMetaObject>

ThreadedSoundPlayer::ThreadedSoundPlayer(Factory make, std::function<void()> systemClick)
    : m_systemClick(std::move(systemClick)),
      m_player(std::make_shared<std::unique_ptr<SoundPlayer>>()) {
    m_thread.setObjectName(QStringLiteral("sound"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    // The click a failing cue asks for sounds here, not on the sound thread.
    auto click = [home = &m_home, clickHere = m_systemClick] {
        if (clickHere)
            QMetaObject::invokeMethod(home, clickHere, Qt::QueuedConnection);
    };
    onSoundThread([player = m_player, make = std::move(make), click] {
        if (make)
            *player = make(click);
    });
}

ThreadedSoundPlayer::~ThreadedSoundPlayer() {
    // The player goes on the thread it was made on, after the cues before it.
    QMetaObject::invokeMethod(
        m_worker, [player = m_player] { player->reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ThreadedSoundPlayer::onSoundThread(std::function<void()> job) {
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

bool ThreadedSoundPlayer::play(const QString& resourcePath) {
    if (!QFile::exists(resourcePath))
        return false;
    onSoundThread([player = m_player, resourcePath, home = &m_home, click = m_systemClick] {
        if (*player && (*player)->play(resourcePath))
            return;
        if (click)
            QMetaObject::invokeMethod(home, click, Qt::QueuedConnection);
    });
    return true;
}

void ThreadedSoundPlayer::playSystemClick() {
    if (m_systemClick)
        m_systemClick();
}
