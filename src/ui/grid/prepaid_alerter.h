#pragma once

#include "ui/common/app_context.h"

#include <QObject>
#include <QPointer>

class QWidget;

// Tells the cashier, without a clock to watch, that a device's paid time is
// running out: at the owner's lead and at the end, a sound cue and a message
// bar naming the device, in the window of `host` (the home screen). The
// cards themselves change colour from the grid.
class PrepaidAlerter final : public QObject {
    Q_OBJECT
public:
    PrepaidAlerter(const AppContext& ctx, QWidget* host);

    // "⏳ الوقت المدفوع على Pc 3 ينتهي بعد 5 دقائق"
    static QString endingText(const QString& device, qint64 secondsLeft);
    // "⏰ انتهى الوقت المدفوع على Pc 3، توقف الوقت" (or "يستمر كوقت مفتوح")
    static QString endedText(const QString& device, bool openAfterEnd);

private:
    void ending(const QString& device);
    void ended(const QString& device);

    AppContext m_ctx;
    QPointer<QWidget> m_host;
};
