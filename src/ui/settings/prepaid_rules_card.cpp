#include "ui/settings/prepaid_rules_card.h"

#include "core/state/app_state.h"
#include "core/state/prepaid_time.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PrepaidRulesCard::PrepaidRulesCard(AppState& state, Preferences& prefs, QWidget* parent)
    : Card({}, parent), m_state(state), m_prefs(prefs) {
    setObjectName(u"prepaidRulesCard"_s);
    setRadius(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    body()->addLayout(row);
    row->addWidget(IconFont::label(icons::HourglassEmpty, 24, Theme::warning(), this));
    auto* title = new QLabel(u"عند انتهاء الوقت المدفوع يستمر كوقت مفتوح"_s, this);
    title->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    m_open = new ToggleSwitch(this);
    m_open->setObjectName(u"prepaidOpenAfterEndSwitch"_s);
    m_open->setAccessibleName(title->text());
    m_open->setAccent(Theme::warning());
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"التنبيه قبل الانتهاء"_s, this));
    m_lead = new DirectionalComboBox(this);
    m_lead->setObjectName(u"prepaidAlertLead"_s);
    for (int minutes : kLeads)
        m_lead->addItem(
            minutes == 0 ? u"عند الانتهاء فقط"_s : QString::number(minutes) + u" دقائق"_s, minutes);
    row->addWidget(m_lead);

    showRules(m_state.prepaidRules());
    connect(m_open, &ToggleSwitch::toggled, this, [this](bool open) {
        PrepaidRules r = m_state.prepaidRules();
        r.openAfterEnd = open;
        apply(r);
    });
    connect(m_lead, &QComboBox::currentIndexChanged, this, [this](int index) {
        PrepaidRules r = m_state.prepaidRules();
        r.alertLeadMinutes = m_lead->itemData(index).toInt();
        apply(r);
    });
}

void PrepaidRulesCard::showRules(const PrepaidRules& rules) {
    const QSignalBlocker a(m_open);
    const QSignalBlocker b(m_lead);
    m_open->setChecked(rules.openAfterEnd);
    int index = m_lead->findData(int(rules.alertLeadMinutes));
    if (index < 0) {
        m_lead->addItem(QString::number(rules.alertLeadMinutes) + u" دقائق"_s,
                        int(rules.alertLeadMinutes));
        index = m_lead->count() - 1;
    }
    m_lead->setCurrentIndex(index);
}

void PrepaidRulesCard::apply(const PrepaidRules& rules) {
    if (!rules.store(m_prefs)) {
        // Not stored would be lost at the next start: keep the rules in force.
        showRules(m_state.prepaidRules());
        MessageBar::show(this, u"تعذر حفظ قواعد الوقت المدفوع"_s, MessageBar::Kind::Error);
        return;
    }
    m_state.setPrepaidRules(rules);
    m_state.notifyChanged();
    MessageBar::show(this, u"✅ حُفظت قواعد الوقت المدفوع"_s, MessageBar::Kind::Success);
}
