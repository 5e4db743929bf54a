#pragma once

#include <QObject>

class AppState;
class Preferences;

// Keeps every device's paid time beside the state, in the preferences
// (prefkeys::prepaidSessions), so the state's own documents keep their form.
// Made after the state's load: it hands the state the kept time and the
// owner's rules, then writes the time again at each change of it.
class PrepaidKeeper final : public QObject {
    Q_OBJECT
public:
    PrepaidKeeper(AppState& state, Preferences& prefs, QObject* parent = nullptr);

private:
    void keep();

    AppState& m_state;
    Preferences& m_prefs;
};
