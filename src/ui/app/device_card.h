#pragma once

#include "core/state/device_type.h"

#include <QPixmap>
#include <QWidget>

// One device on the grid: the kind's picture, a bottom strip with the kind
// icon, the pulsing "BUSY" mark and the card number. Emits clicked().
// Object name "deviceCard:<device name>".
class DeviceCard final : public QWidget {
    Q_OBJECT
public:
    DeviceCard(DeviceType type, const QString& deviceName, QWidget* parent = nullptr);

    QString deviceName() const { return m_name; }
    bool isBusy() const { return m_busy; }
    // A fallback card of a deleted device: dimmed, marked "محذوف", never busy.
    bool isDeleted() const { return m_deleted; }
    void setDeleted(bool deleted);
    QString numberText() const;
    void setBusy(bool busy);
    void setNumber(int number);
    // 0..1 from the page's pulse animation; only drawn while busy.
    void setPulse(qreal pulse);

Q_SIGNALS:
    void clicked(const QString& deviceName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    DeviceType m_type;
    QString m_name;
    int m_number = 1;
    bool m_busy = false;
    bool m_deleted = false;
    bool m_pressed = false;
    bool m_hover = false;
    qreal m_pulse = 0;
};
