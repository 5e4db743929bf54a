#include "core/state/prepaid_keeper.h"

#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/state/app_state.h"

using namespace Qt::StringLiterals;

PrepaidKeeper::PrepaidKeeper(AppState& state, Preferences& prefs, QObject* parent)
    : QObject(parent), m_state(state), m_prefs(prefs) {
    state.setPrepaidRules(PrepaidRules::from(prefs));
    connect(&state, &AppState::prepaidChanged, this, &PrepaidKeeper::keep);
    state.restorePrepaidSessions(prepaidtime::mapFromText(prefkeys::prepaidSessions.read(prefs)));
}

void PrepaidKeeper::keep() {
    const auto sessions = m_state.prepaidSessions();
    if (sessions.isEmpty())
        prefkeys::prepaidSessions.remove(m_prefs);
    else
        prefkeys::prepaidSessions.write(m_prefs, prepaidtime::mapToText(sessions));
    if (!m_prefs.commit())
        qCWarning(lcState).noquote() << u"❌ تعذر حفظ الوقت المدفوع مسبقاً"_s;
}
