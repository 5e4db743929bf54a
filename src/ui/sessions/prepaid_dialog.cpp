#include "ui/sessions/prepaid_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/state/closed_time.h"
#include "core/state/prepaid_time.h"
#include "ui/finance/amount_field.h"
#include "ui/sessions/amount_due_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A day: more than any lounge sells at once, and a typed run of digits
// cannot overflow the seconds.
constexpr qint64 kMostMinutes = 24 * 60;

} // namespace

PrepaidDialog::PrepaidDialog(const QString& deviceName, double hourlyRate, bool extension,
                             const QList<PrepaidPackage>& packages, QWidget* parent)
    : QDialog(parent), m_rate(hourlyRate) {
    setObjectName(u"prepaidDialog"_s);
    setModal(true);
    const QString heading = extension ? u"تمديد الوقت المدفوع"_s : u"وقت مدفوع مسبقاً"_s;
    setWindowTitle(heading);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(heading + u" - "_s + deviceName, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);
    auto* rate = new QLabel(u"سعر الساعة: "_s + AmountDuePanel::amountText(hourlyRate), this);
    rate->setObjectName(u"prepaidRate"_s);
    rate->setProperty("role", u"caption"_s);
    layout->addWidget(rate);

    auto* quick = new QHBoxLayout;
    const struct {
        const char16_t* name;
        const char16_t* text;
        int minutes;
    } quicks[] = {{u"prepaidQuick30", u"30 دقيقة", 30},
                  {u"prepaidQuick60", u"ساعة", 60},
                  {u"prepaidQuick120", u"ساعتان", 120}};
    for (const auto& q : quicks) {
        auto* b = new QPushButton(QString::fromUtf16(q.text), this);
        b->setObjectName(QString::fromUtf16(q.name));
        b->setMinimumHeight(44);
        b->setAutoDefault(false);
        b->setProperty("variant", u"info"_s);
        quick->addWidget(b);
        const int minutes = q.minutes;
        connect(b, &QPushButton::clicked, this,
                [this, minutes] { m_minutes->setText(QString::number(minutes)); });
    }
    layout->addLayout(quick);
    for (const PrepaidPackage& p : packages) {
        auto* b = new QPushButton(p.name + u" - "_s + summaryText(p.seconds, p.price), this);
        b->setObjectName(u"prepaidPackage:"_s + p.name);
        b->setMinimumHeight(44);
        b->setAutoDefault(false);
        b->setProperty("variant", u"purple"_s);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, p] {
            m_filling = true;
            m_minutes->clear();
            m_money->clear();
            m_filling = false;
            showBought(p.seconds, p.price);
            m_package = p.name;
        });
    }

    auto* fields = new QHBoxLayout;
    m_minutes = new AmountField(AmountField::Mode::Digits, this);
    m_minutes->setObjectName(u"prepaidMinutes"_s);
    m_minutes->setPlaceholderText(u"الدقائق"_s);
    m_minutes->setMinimumHeight(38);
    m_money = new AmountField(AmountField::Mode::Digits, this);
    m_money->setObjectName(u"prepaidAmount"_s);
    m_money->setPlaceholderText(u"أو المبلغ (د.ع)"_s);
    m_money->setMinimumHeight(38);
    fields->addWidget(m_minutes, 1);
    fields->addWidget(m_money, 1);
    layout->addLayout(fields);

    m_summary = new QLabel(this);
    m_summary->setObjectName(u"prepaidSummary"_s);
    m_summary->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    layout->addWidget(m_summary);
    m_error = makeErrorLabel(this, u"prepaidError"_s);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    const auto [cancel, ok] = addAnswerButtons(buttons, this, u"prepaidCancel"_s, u"تأكيد الدفع"_s,
                                               u"prepaidConfirm"_s, u"success"_s);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PrepaidDialog::confirm);
    connect(m_minutes, &QLineEdit::textChanged, this, &PrepaidDialog::fromMinutes);
    connect(m_money, &QLineEdit::textChanged, this, &PrepaidDialog::fromAmount);
    if (!(m_rate > 0.0) || !std::isfinite(m_rate)) {
        m_error->setText(u"لا يوجد سعر لهذا الجهاز في وضعه الحالي"_s);
        m_error->show();
        ok->setEnabled(false);
    }
    showBought(0, 0.0);
    m_minutes->setFocus();
}

QString PrepaidDialog::summaryText(qint64 seconds, double amount) {
    return ClosedTime::durationText(seconds) + u" بـ "_s + AmountDuePanel::amountText(amount);
}

void PrepaidDialog::fromMinutes() {
    if (m_filling)
        return;
    const QString text = m_minutes->text();
    bool ok = false;
    const qint64 minutes = text.size() > 6 ? kMostMinutes + 1 : text.toLongLong(&ok);
    m_filling = true;
    m_money->clear();
    m_filling = false;
    if (minutes > kMostMinutes) {
        showBought(0, 0.0);
        m_error->setText(u"أكثر وقت يُباع مرة واحدة 24 ساعة"_s);
        m_error->show();
        return;
    }
    const qint64 seconds = ok ? minutes * 60 : 0;
    showBought(seconds, prepaidtime::priceFor(seconds, m_rate));
}

void PrepaidDialog::fromAmount() {
    if (m_filling)
        return;
    m_filling = true;
    m_minutes->clear();
    m_filling = false;
    const std::optional<double> typed =
        m_money->text().size() > 9 ? std::nullopt : m_money->amount();
    const double amount = typed ? std::trunc(*typed) : 0.0;
    showBought(prepaidtime::secondsFor(amount, m_rate), amount);
}

void PrepaidDialog::showBought(qint64 seconds, double amount) {
    m_package.clear();
    m_seconds = seconds;
    m_amount = amount;
    if (m_rate > 0.0)
        m_error->hide();
    m_summary->setText(seconds > 0 ? summaryText(seconds, amount) : u"اختر وقتاً أو مبلغاً"_s);
}

void PrepaidDialog::confirm() {
    if (m_seconds <= 0) {
        m_error->setText(m_money->text().isEmpty() ? u"اختر وقتاً أو مبلغاً"_s
                                                   : u"المبلغ لا يكفي لثانية واحدة من اللعب"_s);
        m_error->show();
        return;
    }
    accept();
}
