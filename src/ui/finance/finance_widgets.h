#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
class QDialog;
class QVBoxLayout;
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

// The frame of the expense and revenue dialogs: a modal right-to-left dialog
// named "<key>Dialog" that deletes itself on close, with its layout and the
// header ("<key>DialogTitle", close button "<key>Close"). Returns the layout.
QVBoxLayout* beginEntryDialog(QDialog* dialog, const QString& key, int minWidth,
                              const QString& title, char16_t glyph, const QColor& color);

// Their bottom row: "إلغاء" ("<key>Cancel", rejects the dialog) and the save
// button ("<key>Save", "حفظ التعديل" when editing), which is returned.
QPushButton* addEntryDialogButtons(QDialog* dialog, QVBoxLayout* layout, const QString& key,
                                   bool editing);

// A field's caption above it.
QLabel* fieldLabel(const QString& text, QWidget* parent);

} // namespace financewidgets
