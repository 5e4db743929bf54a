#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The transient message at the bottom of the window: green for success, red
// for failure, orange or blue for notices; 4 seconds unless told otherwise.
//   MessageBar::show(this, u"تم الحفظ"_s, MessageBar::Kind::Success);
// A new message replaces the one on screen. Tests find it in the window by
// the object name "messageBar" and read text() / kind(); an offered action is
// the button "messageBarAction".
class MessageBar final : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Success, Error, Warning, Info };

    static MessageBar* show(QWidget* anyWidgetInWindow, const QString& text, Kind kind,
                            int durationMs = 4000);

    QString text() const;
    Kind kind() const { return m_kind; }
    // Offers one action on the message shown (a button in the bar); the bar
    // then takes clicks. The next show() takes the action away.
    void setAction(const QString& text, std::function<void()> onClick);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit MessageBar(QWidget* window);
    void place();

    QLabel* m_label = nullptr;
    QPushButton* m_action = nullptr;
    std::function<void()> m_onAction;
    QTimer* m_timer = nullptr;
    Kind m_kind = Kind::Info;
};
