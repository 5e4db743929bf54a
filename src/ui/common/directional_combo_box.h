#pragma once

#include <QComboBox>

// A drop-down whose shown entry starts where the reading starts: the styled
// combo box draws its text on the left whatever the direction, which in a
// right-to-left card puts an Arabic entry at the wrong end and in the wrong
// order around Latin words.
class DirectionalComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The open list reads in the box's direction too: it is a window of its
    // own and would otherwise take the application's, left to right.
    void showPopup() override;
    // Room for the longest entry as this box draws it (inside the padding
    // its own painting keeps), so "مبلغ (د.ع)" is not cut to "مبلغ (...".
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The entry shown is drawn whole, not elided.
    bool showsWholeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
