#include "ui/settings/staff_settings_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/auth/auth_service.h"
#include "core/common/typed_number.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

StaffSettingsDialog::StaffSettingsDialog(AuthService& auth, QWidget* parent)
    : QDialog(parent), m_auth(auth) {
    setObjectName(u"staffSettingsDialog"_s);
    setModal(true);
    setWindowTitle(u"صلاحيات الكاشير"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    auto* title = new QLabel(u"صلاحيات الكاشير"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);

    auto* pinCaption = new QLabel(u"رمز موافقة المالك (4 إلى 12 رقماً)"_s, this);
    pinCaption->setProperty("role", u"caption"_s);
    layout->addWidget(pinCaption);
    auto* pinState =
        new QLabel(auth.hasApprovalPin() ? u"رمز محفوظ؛ اتركه فارغاً ليبقى كما هو"_s
                                         : u"لا يوجد رمز: الموافقة بكلمة مرور المالك"_s,
                   this);
    pinState->setObjectName(u"pinState"_s);
    pinState->setProperty("role", u"muted"_s);
    layout->addWidget(pinState);
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(u"approvalPin"_s);
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setPlaceholderText(u"الرمز الجديد"_s);
    layout->addWidget(m_pin);
    m_pinAgain = new QLineEdit(this);
    m_pinAgain->setObjectName(u"approvalPinAgain"_s);
    m_pinAgain->setEchoMode(QLineEdit::Password);
    m_pinAgain->setPlaceholderText(u"أعد كتابة الرمز"_s);
    layout->addWidget(m_pinAgain);
    if (auth.hasApprovalPin()) {
        auto* remove = new QPushButton(u"حذف الرمز"_s, this);
        remove->setObjectName(u"removePin"_s);
        remove->setProperty("variant", u"ghost"_s);
        remove->setAutoDefault(false);
        layout->addWidget(remove, 0, Qt::AlignLeading);
        connect(remove, &QPushButton::clicked, this, [this, pinState] {
            m_removePin = true;
            m_pin->clear();
            m_pinAgain->clear();
            pinState->setText(u"سيُحذف الرمز عند الحفظ"_s);
        });
    }

    auto* limitCaption = new QLabel(u"أكبر خصم يعطيه الكاشير دون موافقة (د.ع)"_s, this);
    limitCaption->setProperty("role", u"caption"_s);
    layout->addWidget(limitCaption);
    m_limit = new QLineEdit(QString::number(auth.cashierDiscountLimit()), this);
    m_limit->setObjectName(u"discountLimit"_s);
    layout->addWidget(m_limit);

    m_error = makeErrorLabel(this, u"staffError"_s);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    const auto [cancel, save] =
        addAnswerButtons(buttons, this, u"staffCancel"_s, u"حفظ"_s, u"staffSave"_s, u"success"_s);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &StaffSettingsDialog::save);
}

void StaffSettingsDialog::save() {
    auto fail = [this](const QString& why) {
        m_error->setText(why);
        m_error->show();
    };
    const std::optional<double> limit = typednumber::parse(m_limit->text());
    if (!limit || *limit < 0 || *limit > 1e12 || std::floor(*limit) != *limit)
        return fail(u"الحد مبلغ صحيح بالدينار، صفر أو أكثر"_s);
    const QString pin = m_pin->text();
    // The same digits typed on an Arabic and on a Latin keyboard are one PIN.
    if (typednumber::latinDigits(pin) != typednumber::latinDigits(m_pinAgain->text()))
        return fail(u"الرمزان غير متطابقين"_s);
    if (!pin.isEmpty() || m_removePin)
        if (const Result<void> r = m_auth.setApprovalPin(pin); !r)
            return fail(r.error());
    if (const Result<void> r = m_auth.setCashierDiscountLimit(static_cast<qint64>(*limit)); !r)
        return fail(r.error());
    accept();
}
