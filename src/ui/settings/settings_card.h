#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

// One section of the settings hub: an icon in a tinted box, a coloured title,
// a one-line description, room for extra lines under it, and a forward arrow.
// The whole card is one button: a click, Enter or Space emits clicked().
class SettingsCard final : public QFrame {
    Q_OBJECT
public:
    SettingsCard(char16_t glyph, const QColor& color, const QString& title,
                 const QString& description, QWidget* parent = nullptr);

    // Under the description (the printer labels).
    QVBoxLayout* extra() const { return m_extra; }
    // Shown but closed to the account at the counter: greyed, no clicks, a
    // lock line with the reason under the description ("lockedReason").
    void setLocked(const QString& reason);
    bool isLocked() const { return m_locked; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QVBoxLayout* m_extra = nullptr;
    bool m_pressed = false;
    bool m_hover = false;
    bool m_locked = false;
};
