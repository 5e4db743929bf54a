/*
 * Turns two AppState signals into a sound and a message bar on the host widget. Both slots play
 * the same cue, then build their text with the static text functions from what the state says at
 * that moment.
 */
#include "ui/grid/prepaid_alerter.h"

#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/state/closed_time.h"
#include "ui/common/message_bar.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
// Longer than a notice: the cashier may be at the counter's far end.
constexpr int kShownMs = 10000;
} // namespace

PrepaidAlerter::PrepaidAlerter(const AppContext& ctx, QWidget* host)
    : QObject(host), m_ctx(ctx), m_host(host) {
    connect(&ctx.state, &AppState::prepaidTimeEnding, this, &PrepaidAlerter::ending);
    connect(&ctx.state, &AppState::prepaidTimeEnded, this, &PrepaidAlerter::ended);
}

QString PrepaidAlerter::endingText(const QString& device, qint64 secondsLeft) {
    return u"⏳ الوقت المدفوع على "_s + device + u" ينتهي بعد "_s +
           ClosedTime::durationText(secondsLeft);
}

QString PrepaidAlerter::endedText(const QString& device, bool openAfterEnd) {
    // The flag picks the second half of the sentence: true says the device goes on as open time,
    // false that its clock has stopped.
    return u"⏰ انتهى الوقت المدفوع على "_s + device +
           (openAfterEnd ? u"، يستمر كوقت مفتوح"_s : u"، توقف الوقت"_s);
}

void PrepaidAlerter::ending(const QString& device) {
    // Played before the host is checked, so the cue does not depend on the window; only the bar is
    // skipped when the QPointer is null.
    m_ctx.sound.playTimeEnding();
    if (m_host)
        MessageBar::show(m_host, endingText(device, m_ctx.state.prepaidTimeLeft(device)),
                         MessageBar::Kind::Warning, kShownMs);
}

void PrepaidAlerter::ended(const QString& device) {
    m_ctx.sound.playTimeEnding();
    if (m_host)
        MessageBar::show(m_host, endedText(device, m_ctx.state.prepaidRules().openAfterEnd),
                         MessageBar::Kind::Warning, kShownMs);
}
