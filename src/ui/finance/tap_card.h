#pragma once

#include "ui/common/card.h"

// A card that acts as a button: a click, or Space / Enter while it has the
// focus, emits clicked().
class TapCard final : public Card {
    Q_OBJECT
public:
    explicit TapCard(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
};
