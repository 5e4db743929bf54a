#include "ui/sessions/amount_due_panel.h"

#include "core/common/clock.h"
#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/printing/receipt_layout.h"
#include "core/state/amount_due.h"
#include "core/state/app_state.h"
#include "core/storage/preferences.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/sessions/bill_debt_dialog.h"
#include "ui/sessions/bill_discount_dialog.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/device_details.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AmountDuePanel::AmountDuePanel(const AppContext& ctx, const QString& deviceName, Shows shows,
                               QWidget* parent)
    : QFrame(parent), m_ctx(ctx), m_name(deviceName), m_shows(shows) {
    setObjectName(u"amountDuePanel"_s);
    const Theme& t = Theme::current();
    setStyleSheet(QString(u"QFrame#amountDuePanel { background: %1; border: 1px solid %2;"
                          u" border-radius: 10px; }"_s)
                      .arg(t.surfaceAlt.name(), t.border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(8);

    auto* heading =
        new QLabel(shows == Shows::Bill ? u"المبلغ المستحق"_s : u"أجر اللعب الذي سيُصفَّر"_s, this);
    heading->setObjectName(u"dueHeading"_s);
    heading->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    layout->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    m_play = addRow(grid, u"Play"_s, u"اللعب"_s, shows == Shows::PlayOnly);
    m_playCaption = findChild<QLabel*>(u"duePlayLabel"_s);
    if (shows == Shows::Bill) {
        m_orders = addRow(grid, u"Orders"_s, u"الطلبات"_s, false);
        m_note = addRow(grid, u"Note"_s, u"الملاحظة"_s, false);
        auto* rule = new QFrame(this);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QString(u"color: %1;"_s).arg(t.border.name()));
        grid->addWidget(rule, grid->rowCount(), 0, 1, 2);
        m_total = addRow(grid, u"Total"_s, u"المجموع الكلي"_s, true);
        m_discount = addRow(grid, u"Discount"_s, u"الخصم"_s, false);
        m_discountCaption = findChild<QLabel*>(u"dueDiscountLabel"_s);
        m_rounding = addRow(grid, u"Rounding"_s, u"التقريب"_s, false);
        m_pay = addRow(grid, u"Pay"_s, u"المطلوب"_s, true);
        m_terms.rounding = BillRounding::from(m_ctx.prefs);
    }
    layout->addLayout(grid);

    if (shows == Shows::Bill) {
        auto* settle = new QHBoxLayout;
        m_discountButton = new QPushButton(u"خصم"_s, this);
        m_discountButton->setObjectName(u"dueDiscountButton"_s);
        m_discountButton->setIcon(IconFont::icon(icons::AttachMoney, t.primary));
        m_discountButton->setProperty("variant", u"ghost"_s);
        m_discountButton->setMinimumHeight(38);
        m_discountButton->setAutoDefault(false);
        m_debtButton = new QPushButton(u"تسجيل كدين"_s, this);
        m_debtButton->setObjectName(u"dueDebtButton"_s);
        m_debtButton->setIcon(IconFont::icon(icons::Person, t.primary));
        m_debtButton->setProperty("variant", u"ghost"_s);
        m_debtButton->setMinimumHeight(38);
        m_debtButton->setAutoDefault(false);
        // The walk-in list is paid as it is sold: it has no bill to owe.
        m_debtButton->setVisible(deviceName != AppState::directSaleName());
        settle->addWidget(m_discountButton);
        settle->addWidget(m_debtButton);
        layout->addLayout(settle);
        connect(m_discountButton, &QPushButton::clicked, this, &AmountDuePanel::giveDiscount);
        connect(m_debtButton, &QPushButton::clicked, this, &AmountDuePanel::chooseDebt);
    }

    if (shows == Shows::Bill) {
        m_print = new QPushButton(u"طباعة الحساب أولاً"_s, this);
        m_print->setObjectName(u"duePrintButton"_s);
        m_print->setIcon(IconFont::icon(icons::Print, Qt::white));
        m_print->setProperty("variant", u"success"_s);
        m_print->setMinimumHeight(40);
        m_print->setCursor(Qt::PointingHandCursor);
        // Enter answers the question, never prints.
        m_print->setAutoDefault(false);
        layout->addWidget(m_print);
        m_status = new QLabel(this);
        m_status->setObjectName(u"duePrintStatus"_s);
        m_status->setWordWrap(true);
        m_status->hide();
        layout->addWidget(m_status);
        connect(m_print, &QPushButton::clicked, this, &AmountDuePanel::printBill);
        if (!m_ctx.printer.settings().of(PrinterKey::Cashier).printsReceipts) {
            // Printing would silently do nothing; say so rather than pretend.
            m_print->setEnabled(false);
            showStatus(u"طباعة الكاشير متوقفة في إعدادات الطابعات"_s, Theme::warning());
        }
    }

    connect(&m_ctx.state, &AppState::changed, this, &AmountDuePanel::refresh);
    refresh();
}

QString AmountDuePanel::amountText(double amount) {
    return ReceiptLayout::amountText(amount) + u" د.ع"_s;
}

QLabel* AmountDuePanel::addRow(QGridLayout* grid, const QString& name, const QString& caption,
                               bool strong) {
    const int row = grid->rowCount();
    auto* label = new QLabel(caption, this);
    label->setObjectName(u"due"_s + name + u"Label"_s);
    auto* amount = new QLabel(this);
    amount->setObjectName(u"dueAmount"_s + name);
    amount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString weight = strong ? u"font-weight: 700; font-size: 16px;"_s : u"font-size: 14px;"_s;
    label->setStyleSheet(weight);
    amount->setStyleSheet(weight);
    grid->addWidget(label, row, 0);
    grid->addWidget(amount, row, 1);
    return amount;
}

void AmountDuePanel::refresh() {
    AppState& state = m_ctx.state;
    const AmountDue due = AmountDue::of(state, m_name);
    QString played = DeviceDetails::_formatElapsedTime(state.getElapsedTime(m_name));
    // Play priced by stretches: each one's mode and time, as the bill lists them.
    const QList<PricedSegment> stretches = state.sessionSegments(m_name);
    if (!stretches.isEmpty()) {
        QStringList parts;
        for (const PricedSegment& s : stretches)
            parts.append(ControlTab::modeWord(s.mode) + u" "_s +
                         DeviceDetails::_formatElapsedTime(std::chrono::seconds(s.seconds)));
        played += u" — "_s + parts.join(u"، "_s);
    }
    m_playCaption->setText(u"اللعب ("_s + played + u")"_s);
    m_play->setText(amountText(due.play));
    if (m_shows == Shows::Bill) {
        m_orders->setText(amountText(due.orders));
        m_note->setText(amountText(due.note));
        m_total->setText(amountText(due.total));
        const BillTotals bill = BillTotals::of(due.total, m_terms);
        const bool discounted = bill.discountGiven.has_value();
        if (discounted) {
            QString caption = u"الخصم"_s;
            if (bill.discountGiven->kind == BillDiscount::Kind::Percent)
                caption += u" "_s + QString::number(bill.discountGiven->value, 'g', 6) + u"%"_s;
            m_discountCaption->setText(caption + u" ("_s + bill.discountGiven->reason + u")"_s);
            m_discount->setText(ReceiptLayout::signedAmountText(-bill.discount) + u" د.ع"_s);
        }
        m_discountCaption->setVisible(discounted);
        m_discount->setVisible(discounted);
        m_rounding->setText(ReceiptLayout::signedAmountText(bill.rounding) + u" د.ع"_s);
        findChild<QLabel*>(u"dueRoundingLabel"_s)->setVisible(bill.rounding != 0.0);
        m_rounding->setVisible(bill.rounding != 0.0);
        m_pay->setText(amountText(bill.total));
        findChild<QLabel*>(u"duePayLabel"_s)->setVisible(bill.adjusted());
        m_pay->setVisible(bill.adjusted());
        m_discountButton->setText(discounted ? u"تعديل الخصم"_s : u"خصم"_s);
        m_debtButton->setEnabled(bill.total > 0.0);
    }
}

void AmountDuePanel::giveDiscount() {
    const double subtotal = AmountDue::of(m_ctx.state, m_name).total;
    BillDiscountDialog dialog(subtotal, m_terms.discount, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_terms.discount = dialog.discount();
    refresh();
    Q_EMIT termsChanged(m_terms);
}

void AmountDuePanel::chooseDebt() {
    const BillTotals bill = m_ctx.state.billTotals(m_name, m_terms);
    BillDebtDialog dialog(bill.total, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Q_EMIT debtChosen(dialog.customer());
}

void AmountDuePanel::printBill() {
    PrinterService& printer = m_ctx.printer;
    const QString label = m_print->text();
    setPrinting(true);
    m_print->setText(u"جارٍ الطباعة…"_s);
    // Printed while the device is being emptied: the drawer opens for the payment.
    ControlTab::printBill(printer, m_ctx.state, m_name, true, m_terms, m_ctx.clock.now())
        .then(this,
              [this] {
                  setPrinting(false);
                  m_print->setText(u"إعادة طباعة الحساب"_s);
                  showStatus(u"✅ تمت طباعة الحساب. أكّد التفريغ بعد استلام المبلغ."_s,
                             Theme::success());
              })
        .onFailed(this,
                  [this, label](const PrintError& e) {
                      qCWarning(lcPrinting).noquote()
                          << QString(u"❌ فشل طباعة الحساب: "_s + e.message());
                      m_print->setText(label);
                      setPrinting(false);
                      showStatus(u"❌ تعذرت طباعة الحساب: "_s + e.message(), Theme::danger());
                  })
        .onFailed(this, [this, label] {
            qCWarning(lcPrinting).noquote() << u"❌ فشل طباعة الحساب"_s;
            m_print->setText(label);
            setPrinting(false);
            showStatus(u"❌ تعذرت طباعة الحساب"_s, Theme::danger());
        });
}

void AmountDuePanel::setPrinting(bool printing) {
    // The bill on its way is the bill settled: its discount and its payer stay
    // as printed until the printer is through.
    for (QPushButton* b : {m_print, m_discountButton, m_debtButton})
        if (b)
            b->setEnabled(!printing);
}

void AmountDuePanel::showStatus(const QString& text, const QColor& color) {
    m_status->setText(text);
    m_status->setStyleSheet(
        QString(u"color: %1; font-size: 14px; font-weight: 600;"_s).arg(color.name()));
    m_status->show();
}
