#include "ui/common/directional_combo_box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

void DirectionalComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString text = opt.currentText;
    opt.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(palette().color(QPalette::Text));
    // The entry is read in the box's direction, not guessed from its first
    // letters: "80 مم" keeps its number at the reading start.
    const int direction =
        layoutDirection() == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.drawText(field.adjusted(6, 0, -6, 0),
                     int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) |
                         Qt::AlignVCenter | direction,
                     fontMetrics().elidedText(text, Qt::ElideRight, field.width() - 12));
}

void DirectionalComboBox::showPopup() {
    const Qt::LayoutDirection direction = layoutDirection();
    view()->setLayoutDirection(direction);
    if (QWidget* popup = view()->window(); popup != window())
        popup->setLayoutDirection(direction);
    QComboBox::showPopup();
}
