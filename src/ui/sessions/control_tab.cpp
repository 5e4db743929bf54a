#include "ui/sessions/control_tab.h"

#include "core/common/clock.h"
#include "core/common/log.h"
#include "core/journal/day_close_report.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/printing/receipt_layout.h"
#include "core/state/app_state.h"
#include "core/state/closed_time.h"
#include "core/state/note_pricing.h"
#include "core/storage/preferences.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/sessions/device_details.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct Kind {
    QString label;
    bool countForm = false;
};

Kind kindOf(const QString& name) {
    const QString upper = name.toUpper();
    if (upper.contains(u"PC"_s))
        return {u"PC"_s, true};
    if (upper.contains(u"TABLE"_s) || name.contains(u"طاولة"_s))
        return {u"طاولة"_s, true};
    if (upper.contains(u"PS"_s) || name.contains(u"بلايستيشن"_s))
        return {u"بلايستيشن"_s, false};
    return {u"جهاز"_s, false};
}

} // namespace

QString ControlTab::modeWord(const QString& mode) {
    if (mode == u"single"_s)
        return u"فردي"_s;
    if (mode == u"multi"_s)
        return u"زوجي"_s;
    return mode;
}

ControlTab::ControlTab(const AppContext& ctx, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_deviceName(deviceName) {
    setObjectName(u"controlTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(24);

    auto* card = new Card(QString(), this);
    card->setObjectName(u"transferCard"_s);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(IconFont::label(icons::SwapHoriz, 28, Theme::info(), card));
    auto* title = new QLabel(u"نقل إلى جهاز آخر"_s, card);
    title->setObjectName(u"transferTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    card->body()->addLayout(titleRow);
    m_transfer = new QPushButton(u"اختيار الجهاز المستهدف"_s, card);
    m_transfer->setObjectName(u"transferButton"_s);
    m_transfer->setIcon(IconFont::icon(icons::Send, Qt::white));
    m_transfer->setProperty("variant", u"info"_s);
    m_transfer->setMinimumHeight(50);
    m_transfer->setCursor(Qt::PointingHandCursor);
    card->body()->addWidget(m_transfer);
    m_none = new QLabel(u"لا توجد أجهزة أخرى متاحة للنقل"_s, card);
    m_none->setObjectName(u"transferNone"_s);
    m_none->setAlignment(Qt::AlignCenter);
    m_none->setStyleSheet(
        QString(u"color: %1; font-size: 16px; font-weight: 600;"_s).arg(Theme::warning().name()));
    card->body()->addWidget(m_none);
    layout->addWidget(card);

    auto* printRow = new QHBoxLayout;
    printRow->addStretch(1);
    auto* print = m_print = new QPushButton(u"طباعة الحساب"_s, this);
    print->setObjectName(u"printBillButton"_s);
    print->setIcon(IconFont::icon(icons::Print, Qt::white));
    print->setProperty("variant", u"success"_s);
    print->setMinimumSize(260, 56);
    print->setCursor(Qt::PointingHandCursor);
    print->setStyleSheet(u"font-size: 18px;"_s);
    printRow->addWidget(print);
    m_reprint = new QPushButton(u"إعادة طباعة آخر حساب"_s, this);
    m_reprint->setObjectName(u"reprintBillButton"_s);
    m_reprint->setIcon(IconFont::icon(icons::ReceiptLong, Theme::info()));
    m_reprint->setProperty("variant", u"ghost"_s);
    m_reprint->setMinimumHeight(56);
    m_reprint->setCursor(Qt::PointingHandCursor);
    printRow->addWidget(m_reprint);
    printRow->addStretch(1);
    layout->addLayout(printRow);
    layout->addStretch(1);

    connect(m_transfer, &QPushButton::clicked, this, &ControlTab::_showTransferDialog);
    connect(print, &QPushButton::clicked, this, &ControlTab::_printTableAccount);
    connect(m_reprint, &QPushButton::clicked, this, &ControlTab::_reprintLastBill);
    if (m_ctx.journal)
        connect(m_ctx.journal, &Journal::appended, this, &ControlTab::refreshReprint);
    refreshReprint();
    setTransferCandidates({});
}

void ControlTab::setTransferCandidates(const QStringList& names) {
    m_candidates = names;
    m_transfer->setVisible(!names.isEmpty());
    m_none->setVisible(names.isEmpty());
}

PrinterService& ControlTab::printer() const {
    return m_ctx.printer;
}

double ControlTab::_calculateNoteTotal(const QString& note) {
    return NotePricing::calculateNoteTotal(note);
}

namespace {

QString modeLine(const QString& mode, AppState::Micros elapsed) {
    return u"الوضع: "_s + ControlTab::modeWord(mode) + u" | الوقت: "_s +
           DeviceDetails::_formatElapsedTime(elapsed);
}

// The bill's lines, from the live session or from a journalled one. Play
// priced by stretches (mode switches) prints a line per stretch, in the order
// played, in place of the one play line.
QList<OrderItem> billLines(const QString& deviceName, AppState::Micros elapsed, const QString& mode,
                           qint64 count, double price, const QList<PricedSegment>& segments,
                           const QList<OrderItem>& orders, const QString& note, double notePrice,
                           const LocalDateTime& now) {
    const Kind kind = kindOf(deviceName);
    QList<OrderItem> items;
    if (segments.isEmpty()) {
        const QString session =
            kind.countForm ? QString(u"عدد الأشخاص: "_s + QString::number(count) + u" | الوقت: "_s +
                                     DeviceDetails::_formatElapsedTime(elapsed))
                           : modeLine(mode, elapsed);
        items.append(OrderItem{kind.label, price, 1, now, now, session});
    } else {
        for (const PricedSegment& s : segments)
            items.append(OrderItem{kind.label, s.price, 1, now, now,
                                   modeLine(s.mode, std::chrono::seconds(s.seconds))});
    }
    items.append(orders);
    if (!note.isEmpty())
        items.append(OrderItem{u"ملاحظة"_s, notePrice, 1, now, now, note});
    return items;
}

} // namespace

QList<OrderItem> ControlTab::billItems(AppState& state, const QString& deviceName,
                                       const LocalDateTime& at) {
    const QString note = state.getNote(deviceName);
    const AppState::Micros elapsed = state.getElapsedTime(deviceName);
    const QString mode = state.getMode(deviceName);
    QList<OrderItem> items =
        billLines(deviceName, elapsed, mode, state.getCustomerCount(deviceName),
                  state.sessionPrice(deviceName), state.sessionSegments(deviceName),
                  state.getOrders(deviceName), note, _calculateNoteTotal(note), at);
    // The play lines say how their price was made: the time paid up front
    // (charged when it was paid) and the owner's step and minimum.
    QString how = state.billingStep().text();
    if (const std::optional<PrepaidTime> paid = state.prepaid(deviceName)) {
        const QString prepaid = u"مدفوع مسبقاً: "_s + ClosedTime::durationText(paid->paidSeconds) +
                                u" بـ "_s + QString::number(qint64(paid->paidAmount)) + u" د.ع"_s;
        how = how.isEmpty() ? prepaid : prepaid + u"، "_s + how;
    }
    if (!how.isEmpty()) {
        // On the last play line, where the step's and the minimum's dinars are.
        const qsizetype last = std::max<qsizetype>(1, state.sessionSegments(deviceName).size()) - 1;
        if (last < items.size())
            items[last].notes = items[last].notes.value_or(QString()) + u" | "_s + how;
    }
    return items;
}

QList<OrderItem> ControlTab::billItems(const JournalEntry& session) {
    QList<OrderItem> orders;
    for (const JournalLine& l : session.lines)
        orders.append(OrderItem{l.name, l.price, l.quantity, session.time, session.time, l.notes});
    return billLines(session.device, std::chrono::seconds(session.playSeconds), session.mode,
                     session.customerCount, session.playPrice, session.segments, orders,
                     session.note, session.notePrice, session.time);
}

void ControlTab::refreshReprint() {
    m_reprint->setVisible(m_ctx.journal && m_ctx.journal->lastSession(m_deviceName));
}

void ControlTab::_reprintLastBill() {
    if (!m_ctx.journal)
        return;
    const std::optional<JournalEntry> last = m_ctx.journal->lastSession(m_deviceName);
    if (!last)
        return;
    PrinterService& service = printer();
    const QString title = ReceiptLayout::billTitle(m_deviceName) + u" (نسخة)\n"_s +
                          DayCloseReport::timeText(last->time);
    QPointer<QWidget> window = this->window();
    service
        .printCashierCopy(billItems(*last), service.loadLogoFromAssets(), m_deviceName, title,
                          JournalRecorder::billOf(*last))
        .then(this,
              [window] {
                  if (window)
                      MessageBar::show(window, u"✅ تمت إعادة طباعة آخر حساب"_s,
                                       MessageBar::Kind::Success);
              })
        .onFailed(this, [window](const PrintError& e) {
            if (window)
                MessageBar::show(window, u"تعذرت إعادة الطباعة: "_s + e.message(),
                                 MessageBar::Kind::Error);
        });
}

QFuture<void> ControlTab::printBill(PrinterService& printer, AppState& state,
                                    const QString& deviceName, bool settling,
                                    const BillTerms& terms, const LocalDateTime& at) {
    const QList<OrderItem> items = billItems(state, deviceName, at);
    const BillTotals bill = state.billTotals(deviceName, terms);
    const std::optional<QImage> logo = printer.loadLogoFromAssets();
    return printer.printCashierBill(items, logo, deviceName, settling, bill);
}

BillTerms ControlTab::ownersTerms(Preferences& prefs) {
    return BillTerms{std::nullopt, BillRounding::from(prefs)};
}

void ControlTab::_printTableAccount() {
    // While the bill is on its way the button says so and takes no second press.
    if (!m_print->isEnabled())
        return;
    m_print->setEnabled(false);
    m_print->setText(u"جارٍ الطباعة…"_s);
    // A failure shows a red bar naming the printer; the session stays as it is.
    printBill(printer(), m_ctx.state, m_deviceName, false, ownersTerms(m_ctx.prefs),
              m_ctx.clock.now())
        .onFailed(this,
                  [this](const PrintError& e) {
                      qCWarning(lcPrinting).noquote()
                          << QString(u"❌ فشل طباعة الحساب: "_s + e.message());
                      MessageBar::show(this, e.message(), MessageBar::Kind::Error);
                  })
        .onFailed(this,
                  [this] {
                      qCWarning(lcPrinting).noquote() << u"❌ فشل طباعة الحساب"_s;
                      MessageBar::show(this, u"تعذرت طباعة الحساب"_s, MessageBar::Kind::Error);
                  })
        .then(this, [this] {
            m_print->setText(u"طباعة الحساب"_s);
            m_print->setEnabled(true);
        });
}

void ControlTab::_showTransferDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"transferDialog"_s);
    dialog->setModal(true);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(u"نقل إلى جهاز آخر"_s);
    dialog->resize(380, 520);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(u"نقل إلى جهاز آخر"_s, dialog);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);

    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    const Theme& t = Theme::current();
    AppState& state = m_ctx.state;
    for (const QString& name : m_candidates) {
        // A target with a session of its own takes this one merged into it:
        // the list says which, as the arrival picker does.
        const bool busy = state.isRunning(name) || state.getElapsedTime(name).count() > 0 ||
                          !state.getOrders(name).isEmpty() ||
                          !state.getNote(name).trimmed().isEmpty();
        auto* row = new QPushButton(busy ? QString(name + u" - مشغول"_s) : name, list);
        row->setProperty("busy", busy);
        row->setObjectName(u"transferTarget_"_s + name);
        row->setProperty("variant", u"flat"_s);
        row->setIcon(IconFont::icon(icons::Devices, t.primary));
        row->setMinimumHeight(40);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(
            busy ? QString(u"text-align: right; padding-right: 12px; font-size: 16px; color: %1;"_s)
                       .arg(Theme::warning().name())
                 : u"text-align: right; padding-right: 12px; font-size: 16px;"_s);
        connect(row, &QPushButton::clicked, this, [this, dialog, name] {
            dialog->accept();
            dialog->deleteLater();
            transferTo(name);
        });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    area->setWidget(list);
    layout->addWidget(area, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, dialog);
    cancel->setObjectName(u"transferCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setMinimumWidth(110);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] {
        dialog->reject();
        dialog->deleteLater();
    });
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    dialog->open();
}

bool ControlTab::_showConfirmDialog(const QString& message) {
    return ConfirmDialog::ask(this, message);
}

QString ControlTab::targetHoldings(AppState& state, const QString& target) {
    if (!state.devices().contains(target))
        return {};
    const DeviceData& d = state.getDeviceData(target);
    const AppState::Micros elapsed = state.getElapsedTime(target);
    QStringList parts;
    if (elapsed.count() > 0)
        parts.append(u"الوقت: "_s + DeviceDetails::_formatElapsedTime(elapsed) + u" بقيمة "_s +
                     QString::number(state.sessionPrice(target), 'f', 0) + u" د.ع"_s);
    if (!d.notes.isEmpty())
        parts.append(u"الملاحظة: "_s + d.notes);
    if (!d.orders.isEmpty())
        parts.append(u"الطلبات: "_s + QString::number(d.orders.size()) +
                     u" (تُضاف إليها طلبات الجهاز المنقول)"_s);
    if (parts.isEmpty())
        return {};
    return u"تنبيه: "_s + target + u" عليه الآن:\n"_s + parts.join(u"\n"_s) +
           u"\nيُستبدل وقته وملاحظته بما يُنقل إليه، ويُسجَّل ما يُمسح في تقرير اليوم."_s;
}

void ControlTab::transferTo(const QString& target) {
    const QString from = m_deviceName;
    QString question =
        u"هل أنت متأكد من نقل بيانات "_s + from + u" إلى "_s + target +
        u"؟\n\nسيتم نقل جميع البيانات (الوقت، الطلبات، الملاحظات) من الجهاز الحالي إلى الجهاز المختار."_s;
    // What the target holds is overwritten: say so before asking.
    if (const QString held = targetHoldings(m_ctx.state, target); !held.isEmpty())
        question += u"\n\n"_s + held;
    if (!_showConfirmDialog(question))
        return;
    if (const Recorded r = m_ctx.state.transferDeviceData(from, target); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
        return;
    }
    // The message belongs to the window, which outlives this screen.
    QPointer<QWidget> window = this->window();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<DeviceDetails*>(w)) {
            screen->closeScreen();
            break;
        }
    }
    if (window)
        MessageBar::show(window,
                         u"✅ تم نقل البيانات من "_s + from + u" إلى "_s + target + u" بنجاح"_s,
                         MessageBar::Kind::Success);
}
