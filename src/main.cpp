#include "core/auth/auth_service.h"
#include "core/common/app_identity.h"
#include "core/printing/printer_service.h"
#include "core/sound/qt_sound_player.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"
#include "core/storage/termination_signals.h"
#include "ui/app/my_app.h"
#include "ui/common/first_frame_probe.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    // 1-2. The UI layer and its window system.
    QApplication app(argc, argv);
    appidentity::apply();
    FirstFrameProbe::install({QStringLiteral("loginScreen"), QStringLiteral("homeScreen")});

    // 3. Printers: their settings are loaded before any screen needs them.
    PrinterService::instance().ensureInitialized();

    SoundService::setInstance(std::make_unique<SoundService>(
        std::make_unique<QtSoundPlayer>([] { QApplication::beep(); }), Preferences::instance()));

    // 5. The box folder of this process; without its check file there is no start.
    QString storageError;
    if (!prepareProgramStorage(&storageError)) {
        qCritical().noquote() << storageError;
        return 1;
    }
    // SIGTERM / SIGINT end the loop normally; the session ending or the quit
    // runs the final save.
    TerminationSignals::install();
    // 6. Date formatting data: QLocale carries every locale already.

    // 7. The one state, then the root window above it.
    AppState state(makeProgramStateStorage());
    runOnCleanExit([&state] { state.dispose(); }, [&state] { state.storage()._emergencySave(); });
    QObject::connect(&state, &AppState::categoryRenamed, &PrinterService::instance(),
                     &PrinterService::updateCategoryName);

    const AppContext ctx{&state, &SoundService::instance(), &AuthService::instance(),
                         &PrinterService::instance()};
    MyApp window(ctx);
    window.setCloseBoxes([] { BoxStore::instance().closeAll(); });
    // 4. Shown and focused once the event loop runs, when the window is ready.
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    const int rc = QApplication::exec();
    state.dispose();
    // Every box (the state's and the reservations') is closed here, while
    // the program still runs.
    closeProgramStorage();
    return rc;
}
