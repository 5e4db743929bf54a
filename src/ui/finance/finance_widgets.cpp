#include "ui/finance/finance_widgets.h"

#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace financewidgets {

QLabel* toned(QLabel* label, const QColor& color) {
    label->setProperty("tone", color.name());
    QString css = label->styleSheet();
    css += u" color: %1;"_s.arg(color.name());
    label->setStyleSheet(css);
    return label;
}

QPushButton* iconButton(char16_t glyph, const QColor& color, const QString& objectName,
                        const QString& toolTip, int size, QWidget* parent) {
    IconButtonLook look;
    look.size = size;
    look.color = color;
    look.background = Qt::transparent;
    look.hover = QColor(color.red(), color.green(), color.blue(), 40);
    look.fontInStyle = true;
    // Enter in a dialog's field must not press a close or delete button.
    look.autoDefault = false;
    return makeIconButton(glyph, objectName, look, parent, toolTip);
}

QPushButton* actionButton(const QString& text, const QString& variant, const QString& objectName,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setProperty("variant", variant);
    b->setMinimumHeight(42);
    b->setMinimumWidth(110);
    b->setCursor(Qt::PointingHandCursor);
    // Enter in a field is handled by the dialog itself, never by a default button.
    b->setAutoDefault(false);
    return b;
}

QLabel* addDialogHeader(QDialog* dialog, QBoxLayout* layout, char16_t glyph, const QColor& color,
                        const QString& title, const QString& titleName, const QString& closeName,
                        const QColor& titleColor) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(IconFont::label(glyph, 28, color, dialog));
    auto* label = new QLabel(title, dialog);
    label->setObjectName(titleName);
    label->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    if (titleColor.isValid())
        toned(label, titleColor);
    row->addWidget(label, 1);
    if (!closeName.isEmpty()) {
        auto* close =
            iconButton(icons::Close, Theme::current().mutedText, closeName, {}, 38, dialog);
        QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(close);
    }
    layout->addLayout(row);
    return label;
}

QVBoxLayout* beginEntryDialog(QDialog* dialog, const QString& key, int minWidth,
                              const QString& title, char16_t glyph, const QColor& color) {
    dialog->setObjectName(key + u"Dialog"_s);
    dialog->setModal(true);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(minWidth);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(8);
    addDialogHeader(dialog, layout, glyph, color, title, key + u"DialogTitle"_s, key + u"Close"_s);
    layout->addSpacing(6);
    return layout;
}

QPushButton* addEntryDialogButtons(QDialog* dialog, QVBoxLayout* layout, const QString& key,
                                   bool editing) {
    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = actionButton(u"إلغاء"_s, u"ghost"_s, key + u"Cancel"_s, dialog);
    auto* save =
        actionButton(editing ? u"حفظ التعديل"_s : u"حفظ"_s, u"success"_s, key + u"Save"_s, dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return save;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"caption"_s);
    return label;
}

} // namespace financewidgets
