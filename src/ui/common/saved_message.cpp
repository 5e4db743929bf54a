#include "ui/common/saved_message.h"

#include "core/state/app_state.h"
#include "core/storage/storage_health.h"

#include <QWidget>

using namespace Qt::StringLiterals;

void showWhenSaved(AppState& state, QWidget* host, const QString& done, MessageBar::Kind kind) {
    // A request made now is served by the save that takes this change.
    state.storage()._saveToPrefs().then(host, [host, done, kind] {
        const StorageHealth& health = StorageHealth::instance();
        if (!health.savingStopped())
            MessageBar::show(host, done, kind);
        else
            MessageBar::show(host, u"تعذر حفظ البيانات: "_s + health.reason(),
                             MessageBar::Kind::Error, 8000);
    });
}
