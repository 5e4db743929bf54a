#include "ui/common/widget_helpers.h"

#include "ui/common/icon_font.h"
#include "ui/common/theme.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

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

QWidget* makeEmptyState(QWidget* parent, const QString& objectName, char16_t glyph, int pixelSize,
                        const QList<EmptyStateLine>& lines, int spacing) {
    auto* empty = new QWidget(parent);
    empty->setObjectName(objectName);
    auto* layout = new QVBoxLayout(empty);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->addStretch(1);
    auto* picture = IconFont::label(glyph, pixelSize, Theme::current().mutedText, empty);
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    for (const EmptyStateLine& line : lines) {
        auto* label = new QLabel(line.text, empty);
        label->setObjectName(line.objectName);
        label->setAlignment(Qt::AlignCenter);
        if (line.muted)
            label->setProperty("role", u"muted"_s);
        if (!line.styleSheet.isEmpty())
            label->setStyleSheet(line.styleSheet);
        layout->addWidget(label);
    }
    layout->addStretch(2);
    return empty;
}

QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setProperty("role", u"subtitle"_s);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

QLabel* makeErrorLabel(QWidget* parent, const QString& objectName) {
    auto* error = new QLabel(parent);
    error->setObjectName(objectName);
    error->setWordWrap(true);
    error->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
    error->hide();
    return error;
}

AnswerButtons addAnswerButtons(QHBoxLayout* row, QWidget* parent, const QString& cancelName,
                               const QString& okText, const QString& okName,
                               const QString& okVariant) {
    row->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, parent);
    cancel->setObjectName(cancelName);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(okText, parent);
    ok->setObjectName(okName);
    ok->setProperty("variant", okVariant);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    return {cancel, ok};
}
