#pragma once

#include "ui/common/app_context.h"

#include <QWidget>

class ClockCard;
class DeviceDetails;
class ModeCard;
class PeopleCard;
class PriceCard;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The device screen's first tab: clock and price, people and mode, session
// buttons and the note. Every control calls AppState; refresh() redraws.
class TimeTab final : public QWidget {
    Q_OBJECT
public:
    TimeTab(const AppContext& ctx, const QString& deviceName, DeviceDetails* screen,
            QWidget* parent = nullptr);

    // Consoles have a play mode; names starting "pc" or "table" (any case) do not.
    static bool hasMode(const QString& deviceName);

    void refresh();
    // The clock and the price alone: what one second of play changes.
    void refreshClock();
    // Fills the note field from the state, then stores every change of it.
    void attachNotes();
    // The note holds a product written with Arabic-Indic or Persian digits,
    // which the bill prices at 0: the note card says so under the field.
    static bool hasUnpricedDigits(const QString& note);

private:
    void startStop();
    void finalStop();
    void switchMode();
    // Sells time up front on a free device, or adds to the paid time.
    void sellPrepaid();
    void showDigitsHint();

    AppContext m_ctx;
    QString m_name;
    DeviceDetails* m_screen = nullptr;
    ClockCard* m_clock = nullptr;
    PriceCard* m_price = nullptr;
    PeopleCard* m_people = nullptr;
    ModeCard* m_mode = nullptr;
    QPushButton* m_startStop = nullptr;
    QPushButton* m_finalStop = nullptr;
    QPushButton* m_modeSwitch = nullptr;
    QPushButton* m_prepaid = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_digitsHint = nullptr;
    bool m_notesAttached = false;
};
