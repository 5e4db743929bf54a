#include "ui/common/saved_message.h"

#include "core/state/app_state.h"
#include "core/storage/storage_health.h"
#include "ui/common/app_context.h"
#include "ui/common/when_finished.h"

#include <QWidget>

using namespace Qt::StringLiterals;

void whenSaved(const AppContext& ctx, QObject* context, std::function<void(const QString&)> done) {
    // A request made now is served by the save that takes this change.
    const StorageHealth& health = ctx.health;
    whenFinished(ctx.state.storage()._saveToPrefs(), context,
                 [&health, done = std::move(done)](QFuture<void>) {
                     done(health.savingStopped() ? health.reason() : QString());
                 });
}

void showWhenSaved(const AppContext& ctx, QWidget* host, const QString& done,
                   MessageBar::Kind kind) {
    whenSaved(ctx, host, [host, done, kind](const QString& failure) {
        if (failure.isEmpty())
            MessageBar::show(host, done, kind);
        else
            MessageBar::show(host, u"تعذر حفظ البيانات: "_s + failure, MessageBar::Kind::Error,
                             8000);
    });
}
