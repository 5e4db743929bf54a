#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLoggingCategory>
#include <QStringList>

// Start-up timing: logs the wall-clock time at which the first of the named
// widgets is painted, then stops looking. Off unless the rule
// "veltra.startup.debug=true" is set (QT_LOGGING_RULES), as bench/idle.sh does.
// Header-only, so the bare reference window of the benchmarks measures the same way.
class FirstFrameProbe final : public QObject {
public:
    static void install(QStringList objectNames) {
        if (!category().isDebugEnabled())
            return;
        qApp->installEventFilter(new FirstFrameProbe(std::move(objectNames), qApp));
    }

    static const QLoggingCategory& category() {
        static const QLoggingCategory cat("veltra.startup", QtWarningMsg);
        return cat;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_names.contains(watched->objectName())) {
            qCDebug(category).noquote() << "first frame:" << watched->objectName()
                                        << QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    FirstFrameProbe(QStringList names, QObject* parent)
        : QObject(parent), m_names(std::move(names)) {}
    QStringList m_names;
};
