#include "ui/app/main_window.h"

using namespace Qt::StringLiterals;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(u"mainWindow"_s);
    setWindowTitle(u"VELTRA GAMING"_s);
    setLayoutDirection(Qt::RightToLeft);
    resize(1280, 800);
}
