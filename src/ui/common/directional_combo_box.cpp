#include "ui/common/directional_combo_box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The box draws its entry 6 px in from each side of the edit field.
constexpr int kTextPadding = 12;

} // namespace

QSize DirectionalComboBox::sizeHint() const {
    return QComboBox::sizeHint() + QSize(kTextPadding + 4, 0);
}

QSize DirectionalComboBox::minimumSizeHint() const {
    return QComboBox::minimumSizeHint() + QSize(kTextPadding + 4, 0);
}

bool DirectionalComboBox::showsWholeText() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const QString text = currentText();
    return fontMetrics().elidedText(text, Qt::ElideRight, field.width() - kTextPadding) == text;
}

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
    painter.drawText(field.adjusted(kTextPadding / 2, 0, -kTextPadding / 2, 0),
                     int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) |
                         Qt::AlignVCenter | direction,
                     fontMetrics().elidedText(text, Qt::ElideRight, field.width() - kTextPadding));
}

void DirectionalComboBox::showPopup() {
    const Qt::LayoutDirection direction = layoutDirection();
    view()->setLayoutDirection(direction);
    if (QWidget* popup = view()->window(); popup != window())
        popup->setLayoutDirection(direction);
    QComboBox::showPopup();
}
