#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The home screen's header: logo tile, title, the "Online" chip, the settings
// and full-screen buttons.
class HomeHeader final : public QWidget {
    Q_OBJECT
public:
    explicit HomeHeader(QWidget* parent = nullptr);
    // Shows the full-screen button for entering (false) or leaving (true).
    void setFullScreen(bool fullScreen);

Q_SIGNALS:
    void settingsClicked();
    void cashDrawerClicked();
    void fullScreenClicked();

private:
    QPushButton* m_fullScreen = nullptr;
};
