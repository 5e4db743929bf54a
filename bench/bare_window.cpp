// The reference for start-up time and memory: a bare Qt Widgets window with
// one label, measured by bench/idle.sh exactly as the program is.
#include "ui/common/first_frame_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstFrameProbe::install({QStringLiteral("bareLabel")});
    QLabel label(QStringLiteral("Veltra"));
    label.setObjectName(QStringLiteral("bareLabel"));
    label.resize(1280, 800);
    label.show();
    return QApplication::exec();
}
