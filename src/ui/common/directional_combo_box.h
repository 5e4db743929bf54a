#pragma once

#include <QComboBox>

// A drop-down whose shown entry starts where the reading starts: the styled
// combo box draws its text on the left whatever the direction, which in a
// right-to-left card puts an Arabic entry at the wrong end and in the wrong
// order around Latin words.
class DirectionalComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
