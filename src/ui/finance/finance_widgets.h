#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Small building blocks of the finance screens and dialogs.
namespace financewidgets {

// Colours a label's text and records the colour's name in its "tone"
// property, which is what tests read.
QLabel* toned(QLabel* label, const QColor& color);

// A round flat button showing one icon glyph.
QPushButton* iconButton(char16_t glyph, const QColor& color, const QString& objectName,
                        const QString& toolTip, int size, QWidget* parent);

// A text button in a theme variant ("success", "danger", "info", "ghost").
QPushButton* actionButton(const QString& text, const QString& variant, const QString& objectName,
                          QWidget* parent);

// A dialog's top row: an icon, the title in the given colour and, when
// closeName is set, a close button that rejects the dialog. Returns the title.
QLabel* addDialogHeader(QDialog* dialog, QBoxLayout* layout, char16_t glyph, const QColor& color,
                        const QString& title, const QString& titleName,
                        const QString& closeName = {}, const QColor& titleColor = {});

// A field's caption above it.
QLabel* fieldLabel(const QString& text, QWidget* parent);

} // namespace financewidgets
