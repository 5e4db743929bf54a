#pragma once

#include "core/state/device_type.h"

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class BusyPulse;

// One device on the grid: the kind's picture, a bottom strip with the kind
// icon, the pulsing "BUSY" mark and the card number; on a busy card the play
// clock and the amount due above the strip; the device's own name at the top
// when the number alone would not say which device it is. Emits clicked().
// Object name "deviceCard:<device name>".
// The pulsing word is a small opaque child ("busyMark") repainted alone on
// each frame of the shared BusyPulse; the card itself repaints only when what
// it shows changes.
class DeviceCard final : public QWidget {
    Q_OBJECT
public:
    DeviceCard(DeviceType type, const QString& deviceName, BusyPulse& pulse,
               QWidget* parent = nullptr);

    QString deviceName() const { return m_name; }
    bool isBusy() const { return m_busy; }
    // A fallback card of a deleted device: dimmed, marked "محذوف", never busy.
    bool isDeleted() const { return m_deleted; }
    void setDeleted(bool deleted);
    QString numberText() const;
    void setBusy(bool busy);
    void setNumber(int number);
    // What a busy card says of its session: the play clock ("" when nothing
    // was played) and the amount due ("" when nothing is owed); a stopped
    // clock is drawn paused. Repaints only that panel, only on a change.
    void setSession(const QString& clock, const QString& amount, bool running);
    QString sessionClock() const { return m_clock; }
    // The clock counts down time paid up front: drawn with an hourglass.
    void setPrepaid(bool prepaid);
    bool isPrepaid() const { return m_prepaid; }
    // Paid time ending (orange) or ended (red): the card's strip and border
    // take the colour, and its mark pulses "ينتهي" / "انتهى" with the shared
    // pulse instead of "BUSY".
    enum class Alert { None, Ending, Ended };
    void setAlert(Alert alert);
    Alert alert() const { return m_busy ? m_alert : Alert::None; }
    // The word the mark pulses.
    QString markWord() const;
    // Played time on a stopped clock: the card says "متوقف" beside it.
    bool isPaused() const { return m_busy && !m_running && !m_clock.isEmpty(); }
    QString sessionAmount() const { return m_amount; }
    // A console's play mode as the bill words it ("فردي", "زوجي"), shown
    // beside the amount on a busy card; "" for other kinds.
    void setModeWord(const QString& word);
    QString sessionMode() const { return m_busy ? m_modeWord : QString(); }
    // The name written at the top of the card, "" when the card's number
    // already says it (a default name "<kind> <number>").
    QString shownName() const { return m_showName ? m_name : QString(); }
    // Where the session panel is drawn (empty while it shows nothing).
    QRect sessionRect() const;
    // 0..1, the busy mark's opacity; only drawn while busy.
    void setPulse(qreal pulse);
    // Starts decoding the kind's picture on a worker thread, so that a grid
    // is painted without waiting for it: the first tab's early in the start,
    // the others once the first frame is out.
    static void preloadPicture(DeviceType type);

    // The opacity is drawn in this many steps (a step is below what the eye
    // tells apart in a 900 ms fade); a mark repaints when its step changes.
    static constexpr int kPulseLevels = 48;
    static int pulseLevel(qreal pulse);
    qreal pulse() const { return m_pulse; }
    // The busy mark's rectangle in the card (empty while not busy).
    QRect busyMarkRect() const;

Q_SIGNALS:
    void clicked(const QString& deviceName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BusyMark;
    struct Geometry {
        QRectF card;
        QRectF strip;
        QRectF circle;
        QFont font;      // the card number
        QFont busyFont;  // the busy word
        QRectF busyText; // where the busy word is laid out
        QRectF session;  // the clock and amount panel above the strip
        QFont clockFont;
        QFont amountFont;
        QRectF nameChip; // the renamed device's name, at the top corner
        QFont nameFont;
        QString nameText;
    };
    Geometry parts() const;
    // The kind's picture at its drawn size and where its top-left lies.
    void paintPicture(QPainter& p, const Geometry& g) const;
    void paintStrip(QPainter& p, const Geometry& g) const;
    // Everything but the number, the "deleted" word and the focus ring,
    // shared by the cards of one kind, size and state.
    QPixmap face(const Geometry& g) const;
    void paintFace(QPainter& p, const Geometry& g, bool dark) const;
    void placeMark();
    void paintSession(QPainter& p, const Geometry& g) const;
    void paintName(QPainter& p, const Geometry& g) const;
    void followNumber();

    DeviceType m_type;
    QString m_name;
    BusyPulse& m_pulseSource;
    int m_number = 1;
    bool m_busy = false;
    bool m_deleted = false;
    bool m_pressed = false;
    bool m_hover = false;
    qreal m_pulse = 0;
    int m_pulseLevel = -1; // the last step drawn
    QWidget* m_mark = nullptr;
    QString m_clock;
    QString m_modeWord;
    QString m_amount;
    bool m_running = false;
    bool m_showName = false;
    bool m_prepaid = false;
    Alert m_alert = Alert::None;
};
