// One settings page shown over a lounge with running sessions, for the idle
// measure of bench/idle.sh: the page's cost while the session clocks tick,
// read from outside like the program's. The state lives in memory (the
// clocks' saves are the program's own cost, measured by the home cases).
// Usage: screen_idle <devices> <running sessions>
#include "core/auth/auth_service.h"
#include "core/common/clock.h"
#include "core/printing/printer_service.h"
#include "core/printing/recording_print_sink.h"
#include "core/sound/sound_player.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"
#include "ui/common/app_context.h"
#include "ui/common/first_frame_probe.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/devices/device_management_screen.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class SilentPlayer final : public SoundPlayer {
public:
    bool play(const QString&) override { return true; }
    void playSystemClick() override {}
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 || QString::fromLocal8Bit(argv[1]) != u"devices"_s) {
        std::fprintf(stderr, "usage: screen_idle devices <running sessions>\n");
        return 2;
    }
    const int running = QString::fromLocal8Bit(argv[2]).toInt();
    FirstFrameProbe::install({u"deviceManagementScreen"_s});
    Preferences::setInstance(makeMemoryPreferences());
    Theme::apply(true);
    AppState state;
    SoundService sound(std::make_unique<SilentPlayer>(), Preferences::instance());
    AuthService auth({}, Preferences::instance());
    PrinterService printer(Preferences::instance(), std::make_unique<RecordingPrintSink>());
    DataPersistenceManager persistence;
    BoxStore boxes;
    StorageHealth health;
    SystemClock clock;
    for (int i = 1; i <= running; ++i) {
        const QString name = u"Pc "_s + QString::number(i);
        state.getDeviceData(name);
        state.startTimer(name);
    }
    PageStack stack;
    stack.setLayoutDirection(Qt::RightToLeft);
    stack.push(new DeviceManagementScreen(AppContext{
        state, sound, auth, printer, persistence, boxes, Preferences::instance(), health, clock}));
    stack.resize(1280, 800);
    stack.show();
    const int rc = QApplication::exec();
    state.dispose();
    return rc;
}
