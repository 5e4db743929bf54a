#include "support/screen_checks.h"

#include "support/test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTest>

using namespace Qt::StringLiterals;

namespace testsupport {

bool saveScreen(QWidget& w, const QString& name) {
    QTest::qWait(30);
    return w.grab().save(QDir(artifactsDir(u"screens"_s)).filePath(name + u".png"_s));
}

namespace {

QString clippedNow(QWidget& root, const QString& where, const QStringList& skip) {
    for (QLabel* l : root.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&root) || l->wordWrap() || l->text().isEmpty() ||
            !l->pixmap().isNull() || skip.contains(l->objectName()))
            continue;
        const QSize need = l->sizeHint();
        if (l->width() < need.width() - 1 || l->height() < need.height() - 1)
            return where + u": label "_s + l->objectName() + u" \""_s + l->text() + u"\" "_s +
                   QString::number(l->width()) + u"x"_s + QString::number(l->height());
    }
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&root) || b->text().isEmpty() || b->minimumWidth() == b->maximumWidth())
            continue;
        if (b->width() < b->sizeHint().width() - 1)
            return where + u": button "_s + b->objectName() + u" \""_s + b->text() + u"\""_s;
    }
    return {};
}

} // namespace

QString firstClipped(QWidget& root, const QString& where, const QStringList& skip) {
    // A restyle, a new text or a page's fade posts its layout request for
    // later: a label is cut off only if it still is once those have run.
    const QDeadlineTimer settle(2000);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString clipped = clippedNow(root, where, skip);
        if (clipped.isEmpty() || settle.hasExpired())
            return clipped;
        QTest::qWait(25);
    }
}

} // namespace testsupport
