#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/password_hasher.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/preferences.h"
#include "support/recording_sound_player.h"
#include "ui/common/app_context.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/sessions/device_details.h"

#include <QStandardPaths>
#include <QTabBar>

#include <memory>

namespace testsupport {

// Everything a screen needs, with nothing on disk: in-memory preferences and
// state, a recording sound player, the owner's account "ali" / "pass word"
// (at the counter, not remembered) and a cashier's, "نور" / "pass word".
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
                 passwordhasher::makeVerifier("pass word", passwordhasher::Strength::Minimal)},
                {QStringLiteral("نور"),
                 passwordhasher::makeVerifier("pass word", passwordhasher::Strength::Minimal),
                 StaffRole::Cashier}},
            Preferences::instance());
        auth->setCurrentUser(QStringLiteral("ali"));
        Theme::apply(true);
    }

    AppContext ctx() const { return {state.get(), sound.get(), auth.get()}; }

    QStringList played;
    std::unique_ptr<AppState> state;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<AuthService> auth;
};

// A device screen pushed on a page stack above a stand-in for the grid, shown
// at 1280x800 on the given tab, with everything its fixture gives.
template <typename Fixture = UiFixture> struct DeviceScreen {
    explicit DeviceScreen(const QString& name, int tab = 0) {
        stack.push(below);
        details = new DeviceDetails(f.ctx(), name);
        stack.push(details);
        stack.resize(1280, 800);
        stack.show();
        if (tab != 0)
            details->findChild<QTabBar*>(QStringLiteral("deviceTabs"))->setCurrentIndex(tab);
    }

    Fixture f;
    PageStack stack;
    QWidget* below = new QWidget;
    DeviceDetails* details = nullptr;
};

} // namespace testsupport
