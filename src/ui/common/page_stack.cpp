#include "ui/common/page_stack.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {}

PageStack* PageStack::of(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p))
            return stack;
    return nullptr;
}

void PageStack::push(QWidget* page, bool fade) {
    addWidget(page);
    setCurrentWidget(page);
    if (fade) {
        auto* effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", page);
        anim->setDuration(250);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // The effect goes away afterwards: it would slow down every repaint.
        connect(anim, &QPropertyAnimation::finished, page,
                [page] { page->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    page->setFocus();
    Q_EMIT topChanged(page);
}

void PageStack::pop(QWidget* page) {
    QWidget* current = top();
    if (!current || (page && page != current))
        return;
    removeWidget(current);
    current->hide();
    current->deleteLater();
    if (QWidget* now = top()) {
        setCurrentWidget(now);
        now->setFocus();
    }
    Q_EMIT topChanged(top());
}

void PageStack::replaceTop(QWidget* page) {
    QWidget* current = top();
    if (current) {
        removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    push(page);
}

void PageStack::replaceAll(QWidget* page) {
    while (count() > 0) {
        QWidget* w = widget(count() - 1);
        removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    push(page);
}

QWidget* PageStack::top() const {
    return count() > 0 ? widget(count() - 1) : nullptr;
}
