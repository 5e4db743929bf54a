#include "ui/settings/billing_step_card.h"

#include "core/state/app_state.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/finance/amount_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

using namespace Qt::StringLiterals;

BillingStepCard::BillingStepCard(AppState& state, Preferences& prefs, QWidget* parent)
    : Card({}, parent), m_state(state), m_prefs(prefs) {
    setObjectName(u"billingStepCard"_s);
    setRadius(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    body()->addLayout(row);
    row->addWidget(IconFont::label(icons::Timer, 24, Theme::info(), this));
    auto* title = new QLabel(u"احتساب الوقت المفتوح"_s, this);
    title->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    row->addWidget(title, 1);
    m_step = new DirectionalComboBox(this);
    m_step->setObjectName(u"billingStep"_s);
    for (qint64 minutes : BillingStep::steps)
        m_step->addItem(minutes == 0   ? u"بالثانية"_s
                        : minutes == 1 ? u"كل دقيقة"_s
                                       : u"كل "_s + QString::number(minutes) + u" دقيقة"_s,
                        minutes);
    row->addWidget(m_step);
    row->addWidget(new QLabel(u"الحد الأدنى (د.ع)"_s, this));
    m_minimum = new AmountField(AmountField::Mode::Digits, this);
    m_minimum->setObjectName(u"billingMinimum"_s);
    m_minimum->setPlaceholderText(u"بلا حد"_s);
    m_minimum->setMaximumWidth(120);
    row->addWidget(m_minimum);

    showBilling(m_state.billingStep());
    connect(m_step, &QComboBox::currentIndexChanged, this, [this](int index) {
        BillingStep b = m_state.billingStep();
        b.stepMinutes = m_step->itemData(index).toLongLong();
        apply(b);
    });
    connect(m_minimum, &QLineEdit::editingFinished, this, [this] {
        BillingStep b = m_state.billingStep();
        const QString text = m_minimum->text();
        const std::optional<double> typed = text.size() > 8 ? std::nullopt : m_minimum->amount();
        const double minimum = typed ? std::trunc(*typed) : 0.0;
        if (minimum == b.minimum)
            return;
        b.minimum = minimum;
        apply(b);
    });
}

void BillingStepCard::showBilling(const BillingStep& billing) {
    const QSignalBlocker a(m_step);
    const QSignalBlocker b(m_minimum);
    m_step->setCurrentIndex(std::max(0, m_step->findData(billing.stepMinutes)));
    m_minimum->setText(billing.minimum > 0.0 ? QString::number(qint64(billing.minimum))
                                             : QString());
}

void BillingStepCard::apply(const BillingStep& billing) {
    if (!billing.store(m_prefs)) {
        showBilling(m_state.billingStep());
        MessageBar::show(this, u"تعذر حفظ طريقة احتساب الوقت"_s, MessageBar::Kind::Error);
        return;
    }
    m_state.setBillingStep(billing);
    showBilling(billing);
    m_state.notifyChanged();
    MessageBar::show(this, u"✅ حُفظت طريقة احتساب الوقت"_s, MessageBar::Kind::Success);
}
