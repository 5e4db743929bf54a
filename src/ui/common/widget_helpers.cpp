#include "ui/common/widget_helpers.h"

#include <QColor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;

QString cssColor(const QColor& c) {
    return QString(u"rgba(%1,%2,%3,%4)"_s).arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QScrollArea* makeScrollArea(QWidget* parent, const QString& objectName) {
    auto* area = new QScrollArea(parent);
    if (!objectName.isEmpty())
        area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    return area;
}

void replaceScrollContent(QScrollArea* area, QWidget* content) {
    const int pos = area->verticalScrollBar()->value();
    if (QWidget* old = area->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    area->setWidget(content);
    QTimer::singleShot(0, area, [area, pos] { area->verticalScrollBar()->setValue(pos); });
}
