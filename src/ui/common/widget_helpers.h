#pragma once

#include <QString>

class QColor;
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
