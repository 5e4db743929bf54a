#include "core/state/mode_change_pricing.h"

#include "core/preferences/preferences.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSegments = u"segments"_s;
} // namespace

ModeChangePricing ModeChangePricing::from(const Preferences& prefs) {
    return ModeChangePricing{prefs.getString(key).value_or(QString()) == kSegments};
}

bool ModeChangePricing::store(Preferences& prefs) const {
    if (segments)
        prefs.setString(key, kSegments);
    else
        prefs.remove(key);
    return prefs.commit();
}
