#pragma once

#include "ui/common/card.h"

class QLabel;

// The session's current price in whole dinars, captioned "السعر الحالي".
class PriceCard final : public Card {
    Q_OBJECT
public:
    explicit PriceCard(QWidget* parent = nullptr);
    // The price is written truncated toward zero: 1499.9 shows "1499 دينار".
    void display(double price);
    static QString priceText(double price);

private:
    QLabel* m_price = nullptr;
};
