#pragma once

#include <QMainWindow>

// The root window until the home screen takes its place.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
