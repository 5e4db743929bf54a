#pragma once

#include "ui/common/card.h"

#include <chrono>
#include <optional>

class QLabel;

// Elapsed time of the session with a clock icon and "يعمل" / "متوقف".
class ClockCard final : public Card {
    Q_OBJECT
public:
    explicit ClockCard(QWidget* parent = nullptr);
    void display(std::chrono::microseconds elapsed, bool running);

private:
    QLabel* m_icon = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_status = nullptr;
    std::optional<bool> m_running; // what the icon, status and accent show
};
