/*
 * Keeps a button whose text and visibility follow the number of prepaid alerts in AppState. State
 * signals lead to refresh(), which touches the widget only when the number has changed. A click
 * runs TimeEndingDialog and pushes the chosen device's page.
 */
#include "ui/grid/time_ending_button.h"

#include "core/state/app_state.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/page_stack.h"
#include "ui/grid/time_ending_dialog.h"
#include "ui/sessions/device_details.h"

using namespace Qt::StringLiterals;

TimeEndingButton::TimeEndingButton(const AppContext& ctx, QWidget* parent)
    : QPushButton(parent), m_ctx(ctx) {
    setObjectName(u"timeEndingButton"_s);
    setCursor(Qt::PointingHandCursor);
    setIcon(IconFont::icon(icons::HourglassEmpty, Qt::white));
    setProperty("variant", u"warning"_s);
    setMinimumHeight(36);
    connect(this, &QPushButton::clicked, this, &TimeEndingButton::openList);
    // A second of play changes no device's alert but the one whose paid time
    // crossed a mark, and that one is told by its own signal.
    connect(&ctx.state, &AppState::changed, this, [this] {
        if (m_ctx.state.tickingDevice().isEmpty())
            refresh();
    });
    connect(&ctx.state, &AppState::prepaidTimeEnding, this, &TimeEndingButton::refresh);
    connect(&ctx.state, &AppState::prepaidTimeEnded, this, &TimeEndingButton::refresh);
    refresh();
}

void TimeEndingButton::refresh() {
    const int count = static_cast<int>(m_ctx.state.prepaidAlerts().size());
    // m_count starts at -1, which no list size equals, so the constructor's call gets past this
    // test and hides the button when there are 0 alerts.
    if (count == m_count)
        return;
    m_count = count;
    setText(u"الوقت ينتهي ("_s + QString::number(count) + u')');
    setVisible(count > 0);
}

void TimeEndingButton::openList() {
    TimeEndingDialog dialog(m_ctx.state, this);
    // exec() waits here until the list is closed; closing it without a choice opens nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    if (PageStack* stack = PageStack::of(this))
        stack->push(new DeviceDetails(m_ctx, dialog.chosen()), true);
}
