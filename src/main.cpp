#include "ui/app/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VeltraCashier"));
    QApplication::setOrganizationName(QStringLiteral("Veltra"));
    MainWindow window;
    window.show();
    return QApplication::exec();
}
