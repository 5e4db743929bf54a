#pragma once

#include "ui/common/card.h"

class QLabel;
class QPushButton;

// Customer count with minus and plus, captioned "عدد الأشخاص".
class PeopleCard final : public Card {
    Q_OBJECT
public:
    explicit PeopleCard(QWidget* parent = nullptr);
    void display(qint64 count);

Q_SIGNALS:
    void minusClicked();
    void plusClicked();

private:
    QLabel* m_count = nullptr;
};
