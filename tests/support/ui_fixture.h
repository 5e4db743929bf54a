#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/password_hasher.h"
#include "core/printing/printer_service.h"
#include "core/printing/recording_print_sink.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"
#include "support/recording_sound_player.h"
#include "support/test_clock.h"
#include "ui/common/app_context.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/grid/busy_pulse.h"
#include "ui/sessions/device_details.h"

#include <QStandardPaths>
#include <QTabBar>

#include <memory>

namespace testsupport {

// Everything a screen needs, with nothing on disk: in-memory preferences (or
// the ones given) and state, a recording sound player, the owner's account
// "ali" / "pass word" (at the counter, not remembered) and a cashier's, "نور" /
// "pass word", a printer service whose receipts go to a recorder (nothing
// reaches a printer), a box store that is not opened anywhere.
struct UiFixture {
    explicit UiFixture(std::unique_ptr<Preferences> given = makeMemoryPreferences()) {
        QStandardPaths::setTestModeEnabled(true);
        Preferences::setInstance(std::move(given));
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
        auto sink = std::make_unique<RecordingPrintSink>();
        printed = sink.get();
        printer = std::make_unique<PrinterService>(Preferences::instance(), std::move(sink));
        persistence = std::make_unique<DataPersistenceManager>();
        Theme::apply(true);
    }

    AppContext ctx() const {
        return {*state,
                *sound,
                *auth,
                *printer,
                *persistence,
                *boxes,
                Preferences::instance(),
                StorageHealth::instance(),
                clock,
                *pulse};
    }

    QStringList played;
    std::unique_ptr<AppState> state;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<PrinterService> printer;
    RecordingPrintSink* printed = nullptr;
    std::unique_ptr<DataPersistenceManager> persistence;
    std::unique_ptr<BoxStore> boxes = std::make_unique<BoxStore>();
    TestClock clock;
    std::unique_ptr<BusyPulse> pulse = std::make_unique<BusyPulse>();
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
