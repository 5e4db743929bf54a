#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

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
            // Logged on the next turn of the event loop: once the whole frame,
            // children and effects included, is painted and out.
            QTimer::singleShot(0, qApp, [name = watched->objectName()] {
                qCDebug(category).noquote() << "first frame:" << name
                                            << QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
            });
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
