#include "core/sound/win_sound_player_win.h"

#include "core/common/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <windows.h>
// MCI, after the base types it uses.
#include <mmsystem.h>

using namespace Qt::StringLiterals;

namespace {

// One alias: a new cue cuts the one still playing, as on other systems.
constexpr wchar_t kAlias[] = L"veltra_cue";

MCIERROR command(const QString& text) {
    return ::mciSendStringW(reinterpret_cast<LPCWSTR>(text.utf16()), nullptr, 0, nullptr);
}

QString mciError(MCIERROR code) {
    wchar_t text[256] = {};
    if (!::mciGetErrorStringW(code, text, 256))
        return QString::number(code);
    return QString::fromWCharArray(text);
}

} // namespace

WinSoundPlayer::WinSoundPlayer(std::function<void()> systemClick, QObject* parent)
    : QObject(parent), m_systemClick(std::move(systemClick)) {}

WinSoundPlayer::~WinSoundPlayer() {
    // The player lets go of its file before the folder holding it is removed.
    _close();
}

void WinSoundPlayer::_close() {
    if (!m_open)
        return;
    command(u"close "_s + QString::fromWCharArray(kAlias));
    m_open = false;
}

bool WinSoundPlayer::play(const QString& resourcePath) {
    if (!QFile::exists(resourcePath))
        return false;
    // MCI reads files only: a packaged cue is copied out once.
    const QString file = resourcePath.startsWith(u':') ? _localCopy(resourcePath) : resourcePath;
    if (file.isEmpty())
        return false;
    _close();
    const QString alias = QString::fromWCharArray(kAlias);
    MCIERROR error = command(u"open \""_s + QDir::toNativeSeparators(file) +
                             u"\" type mpegvideo alias "_s + alias);
    if (error == 0) {
        m_open = true;
        error = command(u"play "_s + alias);
    }
    if (error != 0) {
        // A cue the system cannot play still gives the cashier a click.
        qCWarning(lcSound).noquote() << "⚠️ sound failed:" << mciError(error);
        _close();
        playSystemClick();
    }
    return true;
}

void WinSoundPlayer::playSystemClick() {
    if (m_systemClick)
        m_systemClick();
}

QString WinSoundPlayer::_localCopy(const QString& resourcePath) {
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
    QString name = resourcePath.mid(resourcePath.startsWith(u":/"_s) ? 2 : 1);
    name.replace(u'/', u'_');
    const QString target = m_cueDir->filePath(name);
    QFile::remove(target);
    if (!QFile::copy(resourcePath, target)) {
        qCWarning(lcSound).noquote()
            << "⚠️ cannot copy the sound cue" << resourcePath << "to" << target;
        return {};
    }
    m_localCopies.insert(resourcePath, target);
    return target;
}
