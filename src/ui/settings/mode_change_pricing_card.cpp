#include "ui/settings/mode_change_pricing_card.h"

#include "core/common/log.h"
#include "core/state/app_state.h"
#include "core/state/mode_change_pricing.h"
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

namespace {
const QString kTitle = u"احتساب كل وضع بسعره من لحظة التغيير"_s;
} // namespace

ModeChangePricingCard::ModeChangePricingCard(AppState& state, Preferences& prefs, QWidget* parent)
    : Card({}, parent), m_state(state), m_prefs(prefs) {
    setObjectName(u"modeChangePricingCard"_s);
    setRadius(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    body()->addLayout(row);
    row->addWidget(IconFont::label(icons::Group, 24, Theme::info(), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(kTitle, this);
    title->setObjectName(u"modeChangePricingTitle"_s);
    title->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    texts->addWidget(title);
    m_hint = new QLabel(this);
    m_hint->setObjectName(u"modeChangePricingHint"_s);
    m_hint->setProperty("role", u"muted"_s);
    m_hint->setWordWrap(true);
    texts->addWidget(m_hint);
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(u"modeChangePricingSwitch"_s);
    m_switch->setAccessibleName(kTitle);
    m_switch->setAccent(Theme::info());
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    const bool segments = m_state.modeChangePricing().segments;
    m_switch->setChecked(segments);
    showChoice(segments);
    connect(m_switch, &ToggleSwitch::toggled, this, &ModeChangePricingCard::flip);
}

void ModeChangePricingCard::showChoice(bool segments) {
    m_hint->setText(
        segments
            ? u"عند تغيير الوضع يُحسب ما لُعب قبله بسعر الوضع السابق وما بعده بسعر الوضع الجديد، ويظهر كل جزء في الفاتورة."_s
            : u"عند تغيير الوضع (فردي/زوجي) تُحسب الجلسة كلها بسعر الوضع الجديد."_s);
}

void ModeChangePricingCard::flip(bool segments) {
    const ModeChangePricing choice{segments};
    if (!choice.store(m_prefs)) {
        // Not stored would be lost at the next start: keep the old choice.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(!segments);
        MessageBar::show(this, u"تعذر حفظ طريقة احتساب تغيير الوضع"_s, MessageBar::Kind::Error);
        return;
    }
    m_state.setModeChangePricing(choice);
    showChoice(segments);
    qCInfo(lcUi).noquote() << (segments ? "✅ mode changes priced from the switch on"
                                        : "✅ mode changes priced over the whole session");
    MessageBar::show(this,
                     segments ? u"✅ سيُحسب كل وضع بسعره من لحظة التغيير"_s
                              : u"✅ ستُحسب الجلسة كلها بسعر الوضع الجديد عند التغيير"_s,
                     MessageBar::Kind::Success);
}
