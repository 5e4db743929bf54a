#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>

#include <ctime>

// Start-up timing: logs the wall-clock time at which the first frame showing
// one of the named widgets has been painted, then stops looking. Off unless the rule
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
            // Logged as a posted event, the first thing the event loop does once
            // the whole frame (children and effects included) is painted and out,
            // before any timer. With the process's CPU time so far (all
            // threads), steadier than wall time on a busy machine.
            QMetaObject::invokeMethod(
                qApp,
                [name = watched->objectName()] {
                    qCDebug(category).noquote()
                        << "first frame:" << name
                        << QDateTime::currentDateTimeUtc().toMSecsSinceEpoch()
                        << "cpu ms:" << static_cast<qint64>(std::clock()) * 1000 / CLOCKS_PER_SEC;
                },
                Qt::QueuedConnection);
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
