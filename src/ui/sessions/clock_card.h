#pragma once

#include "ui/common/card.h"

#include <chrono>
#include <optional>

class QLabel;

// Elapsed time of the session with a clock icon and "يعمل" / "متوقف". With
// time paid up front the big figure counts down the time left, and a line
// under it ("prepaidLine") gives the play and the amount paid.
class ClockCard final : public Card {
    Q_OBJECT
public:
    explicit ClockCard(QWidget* parent = nullptr);
    void display(std::chrono::microseconds elapsed, bool running);
    // leftSeconds: the paid time still to play; nullopt without paid time.
    void displayPrepaid(std::chrono::microseconds elapsed, bool running,
                        std::optional<qint64> leftSeconds, double paid);

private:
    QLabel* m_icon = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_prepaid = nullptr;
    std::optional<bool> m_running; // what the icon, status and accent show
};
