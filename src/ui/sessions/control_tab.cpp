#include "ui/sessions/control_tab.h"

using namespace Qt::StringLiterals;

ControlTab::ControlTab(const AppContext& ctx, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_deviceName(deviceName) {
    setObjectName(u"controlTab"_s);
}

void ControlTab::setTransferCandidates(const QStringList& names) {
    m_candidates = names;
}
