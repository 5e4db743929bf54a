#include "core/state/mode_change_pricing.h"

#include "core/preferences/preference_keys.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSegments = u"segments"_s;
} // namespace

ModeChangePricing ModeChangePricing::from(const Preferences& prefs) {
    return ModeChangePricing{prefkeys::modeChangePricing.read(prefs) == kSegments};
}

bool ModeChangePricing::store(Preferences& prefs) const {
    if (segments)
        prefkeys::modeChangePricing.write(prefs, kSegments);
    else
        prefkeys::modeChangePricing.remove(prefs);
    return prefs.commit();
}
