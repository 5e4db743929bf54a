#pragma once

#include <QList>
#include <QString>

class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// Style sheet colour with its alpha (QColor::name() drops it).
QString cssColor(const QColor& c);

// A frameless, transparent, vertically scrolling list area.
QScrollArea* makeScrollArea(QWidget* parent, const QString& objectName = {});

// Replaces a scroll area's content, keeping the scroll position. The old
// content may hold the button being clicked, so it is only detached now and
// deleted later.
void replaceScrollContent(QScrollArea* area, QWidget* content);

// One line of text under the picture of an empty list.
struct EmptyStateLine {
    QString objectName;
    QString text;
    QString styleSheet;
    bool muted = false;
};

// A centred muted picture over lines of text, for a list with nothing in it.
// spacing -1 keeps the style's spacing.
QWidget* makeEmptyState(QWidget* parent, const QString& objectName, char16_t glyph, int pixelSize,
                        const QList<EmptyStateLine>& lines, int spacing = -1);

// A field with its caption above it, in a box of its own.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent);

// A red line saying why a dialog's answer was refused; hidden until then.
QLabel* makeErrorLabel(QWidget* parent, const QString& objectName);

// A small dialog's two answers at the end of row: cancel, never the default,
// and the answer Enter gives.
struct AnswerButtons {
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
};
AnswerButtons addAnswerButtons(QHBoxLayout* row, QWidget* parent, const QString& cancelName,
                               const QString& okText, const QString& okName,
                               const QString& okVariant);
