#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/password_hasher.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/preferences.h"
#include "support/recording_sound_player.h"
#include "ui/app/app_context.h"
#include "ui/common/theme.h"

#include <QStandardPaths>

#include <memory>

namespace testsupport {

// Everything a screen needs, with nothing on disk: in-memory preferences and
// state, a recording sound player, one account "ali" / "pass word".
struct UiFixture {
    UiFixture() {
        QStandardPaths::setTestModeEnabled(true);
        Preferences::setInstance(makeMemoryPreferences());
        state = std::make_unique<AppState>();
        state->setSessionTimersEnabled(false);
        sound = std::make_unique<SoundService>(std::make_unique<RecordingSoundPlayer>(&played),
                                               Preferences::instance());
        auth = std::make_unique<AuthService>(
            QList<AccountsFile::Account>{
                {QStringLiteral("ali"),
                 passwordhasher::makeVerifier("pass word", passwordhasher::Strength::Minimal)}},
            Preferences::instance());
        Theme::apply(true);
    }

    AppContext ctx() const { return {state.get(), sound.get(), auth.get()}; }

    QStringList played;
    std::unique_ptr<AppState> state;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<AuthService> auth;
};

} // namespace testsupport
