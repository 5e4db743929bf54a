#include "core/sound/sound_service.h"

#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/sound/sound_stack.h"
#include "core/sound/threaded_sound_player.h"
#include "core/storage/preferences.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<SoundService>& slot() {
    static std::unique_ptr<SoundService> service;
    return service;
}

} // namespace

SoundService::SoundService(std::unique_ptr<SoundPlayer> player, Preferences& preferences)
    : m_player(std::move(player)), m_prefs(preferences) {
    m_soundEnabled = prefkeys::soundEnabled.read(m_prefs);
}

SoundService::~SoundService() = default;

SoundService& SoundService::instance() {
    auto& service = slot();
    if (!service)
        service = std::make_unique<SoundService>(std::make_unique<ThreadedSoundPlayer>(
                                                     [](std::function<void()> click) {
                                                         return std::make_unique<StackSoundPlayer>(
                                                             std::move(click));
                                                     },
                                                     nullptr),
                                                 Preferences::instance());
    return *service;
}

void SoundService::setInstance(std::unique_ptr<SoundService> service) {
    slot() = std::move(service);
}

void SoundService::playClick() {
    play(u"sounds/click.mp3"_s);
}
void SoundService::playSuccess() {
    play(u"sounds/success.mp3"_s);
}
void SoundService::playError() {
    play(u"sounds/error.mp3"_s);
}
void SoundService::playPrint() {
    play(u"sounds/print.mp3"_s);
}
void SoundService::playCashRegister() {
    play(u"sounds/cash_register.mp3"_s);
}
void SoundService::playReminder() {
    play(u"sounds/reminder.mp3"_s);
}

void SoundService::playTimeEnding() {
    play(u"sounds/time_ending.mp3"_s);
}

void SoundService::setSoundEnabled(bool enabled) {
    m_soundEnabled = enabled;
    prefkeys::soundEnabled.write(m_prefs, enabled);
    if (!m_prefs.commit())
        qCWarning(lcSound).noquote() << "⚠️ the sound switch could not be stored";
}

void SoundService::play(const QString& asset) {
    if (!m_soundEnabled)
        return;
    if (!m_player->play(QString(u":/assets/"_s + asset))) {
        qCWarning(lcSound).noquote() << "⚠️ cannot play" << asset << "- using the system click";
        m_player->playSystemClick();
    }
}
