#include "ui/sessions/closed_time_dialog.h"

#include "core/common/log.h"
#include "core/printing/receipt_layout.h"
#include "core/state/app_state.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/sessions/device_details.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;

ClosedTimeDialog::ClosedTimeDialog(const AppContext& ctx, const ClosedTime& closed, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_closed(closed) {
    setObjectName(u"closedTimeDialog"_s);
    setModal(true);
    setWindowTitle(u"الوقت أثناء إغلاق البرنامج"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(u"الوقت أثناء إغلاق البرنامج"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);
    auto* text = new QLabel(
        u"توقف البرنامج عند "_s + closed.stoppedAt.toQDateTime().toString(u"HH:mm"_s) +
            u" وكانت هذه الأجهزة تعمل. مضى منذ ذلك "_s + ClosedTime::durationText(closed.seconds) +
            u".\nاختر الأجهزة التي يُضاف إليها هذا الوقت:"_s,
        this);
    text->setObjectName(u"closedTimeText"_s);
    text->setWordWrap(true);
    layout->addWidget(text);

    AppState& state = ctx.state;
    const std::chrono::seconds gap(closed.seconds);
    for (const QString& device : closed.devices) {
        const double cost = state.calculatePrice(
            device, std::chrono::duration_cast<AppState::Micros>(gap), state.getMode(device));
        // Paid time is not charged again: the time added counts against it.
        QString what = u" (+"_s + ReceiptLayout::amountText(cost) + u" د.ع)"_s;
        if (state.prepaid(device))
            what = u" (من الوقت المدفوع، متبقٍ "_s +
                   DeviceDetails::_formatElapsedTime(
                       std::chrono::seconds(state.prepaidTimeLeft(device))) +
                   u")"_s;
        auto* box = new QCheckBox(device + what, this);
        box->setObjectName(u"closedTime_"_s + device);
        box->setChecked(false);
        box->setMinimumHeight(34);
        layout->addWidget(box);
        m_boxes.insert(device, box);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"تأكيد"_s, this);
    ok->setObjectName(u"closedTimeConfirm"_s);
    ok->setProperty("variant", u"success"_s);
    ok->setAutoDefault(false);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void ClosedTimeDialog::done(int result) {
    if (!m_applied) {
        m_applied = true;
        QStringList failed;
        for (const QString& device : m_closed.devices) {
            // Closed without an answer: nothing is added, and that is recorded.
            const bool add = result == QDialog::Accepted && m_boxes.value(device)->isChecked();
            if (const Recorded r = m_ctx.state.addClosedTime(device, m_closed.seconds, add); !r)
                failed.append(device + u": "_s + r.failure);
        }
        if (!failed.isEmpty() && parentWidget())
            MessageBar::show(parentWidget(),
                             u"تعذر تسجيل العملية في سجل المبيعات: "_s + failed.join(u"، "_s),
                             MessageBar::Kind::Error, 8000);
    }
    QDialog::done(result);
}

ClosedTimeDialog* ClosedTimeDialog::askIfOffered(const AppContext& ctx, const ClosedTime& closed,
                                                 QWidget* parent) {
    if (!closed.offered())
        return nullptr;
    qCInfo(lcState).noquote() << QString(u"⏱️ سؤال وقت الإغلاق: "_s +
                                         closed.devices.join(u", "_s) + u" - "_s +
                                         QString::number(closed.seconds) + u" ثانية"_s);
    auto* dialog = new ClosedTimeDialog(ctx, closed, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
