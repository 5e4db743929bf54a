// One settings page shown over a lounge with running sessions, for the idle
// measure of bench/idle.sh: the page's cost while the session clocks tick,
// read from outside like the program's. The state lives in memory (the
// clocks' saves are the program's own cost, measured by the home cases).
// Usage: screen_idle <devices> <running sessions>
#include "bench_services.h"
#include "core/state/app_state.h"
#include "ui/common/app_context.h"
#include "ui/common/first_frame_probe.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/devices/device_management_screen.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 || QString::fromLocal8Bit(argv[1]) != u"devices"_s) {
        std::fprintf(stderr, "usage: screen_idle devices <running sessions>\n");
        return 2;
    }
    const int running = QString::fromLocal8Bit(argv[2]).toInt();
    FirstFrameProbe::install({u"deviceManagementScreen"_s});
    Theme::apply(true);
    AppState state;
    bench::Services services;
    for (int i = 1; i <= running; ++i) {
        const QString name = u"Pc "_s + QString::number(i);
        state.getDeviceData(name);
        state.startTimer(name);
    }
    PageStack stack;
    stack.setLayoutDirection(Qt::RightToLeft);
    stack.push(new DeviceManagementScreen(services.ctx(state)));
    stack.resize(1280, 800);
    stack.show();
    const int rc = QApplication::exec();
    state.dispose();
    return rc;
}
