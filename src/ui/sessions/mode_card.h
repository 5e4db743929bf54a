#pragma once

#include "ui/common/card.h"

class QLabel;

// The play mode of a console: "وضع فردي" (blue) or "وضع زوجي" (purple).
class ModeCard final : public Card {
    Q_OBJECT
public:
    explicit ModeCard(QWidget* parent = nullptr);
    void display(const QString& mode);

private:
    QLabel* m_icon = nullptr;
    QLabel* m_mode = nullptr;
};
