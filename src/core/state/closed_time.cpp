#include "core/state/closed_time.h"

#include "core/state/app_state.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

ClosedTime ClosedTime::find(const AppState& state, std::optional<qint64> lastSaveMs,
                            const LocalDateTime& now) {
    ClosedTime t;
    if (!lastSaveMs)
        return t;
    t.stoppedAt = LocalDateTime::fromQDateTime(QDateTime::fromMSecsSinceEpoch(*lastSaveMs));
    t.seconds = (now.toQDateTime().toMSecsSinceEpoch() - *lastSaveMs) / 1000;
    if (t.seconds <= 0)
        return t;
    t.devices = state.runningClocks();
    std::stable_sort(t.devices.begin(), t.devices.end(), [](const QString& a, const QString& b) {
        return AppState::_naturalSort(a, b) < 0;
    });
    return t;
}

QString ClosedTime::durationText(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (hours == 0 && minutes == 0)
        return QString::number(seconds) + u" ثانية"_s;
    QString text;
    if (hours > 0)
        text = QString::number(hours) + u" ساعة"_s;
    if (minutes > 0) {
        if (!text.isEmpty())
            text += u" و "_s;
        text +=
            QString::number(minutes) + (minutes >= 3 && minutes <= 10 ? u" دقائق"_s : u" دقيقة"_s);
    }
    return text;
}
