#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BusyPulse;
class DeviceCard;

// The busy mark: the part of a busy card's strip under the word "BUSY",
// drawn in full (picture, strip, word) so it is opaque and repaints without
// its card on each frame of the shared BusyPulse. Object name "busyMark".
class BusyMark final : public QWidget {
public:
    BusyMark(DeviceCard* card, BusyPulse& pulse);
    ~BusyMark() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The mark at one level of the pulse, drawn once and shared by every
    // mark of the same kind, size and state: a pulse frame is then one copy
    // per card.
    QPixmap frame(int level) const;

    DeviceCard* m_card;
    // A mark left after its screens (a test's window) outlives no pulse.
    QPointer<BusyPulse> m_pulse;
};
