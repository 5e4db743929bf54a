#pragma once

// The services a screen measured in a benchmark is handed: in-memory
// preferences, no sound, no accounts, a printer service that records instead
// of printing, documents in the given folder, the machine's clock.

#include "core/auth/auth_service.h"
#include "core/common/clock.h"
#include "core/printing/printer_service.h"
#include "core/printing/recording_print_sink.h"
#include "core/sound/sound_player.h"
#include "core/sound/sound_service.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"
#include "ui/common/app_context.h"
#include "ui/grid/busy_pulse.h"

#include <memory>

namespace bench {

class SilentPlayer final : public SoundPlayer {
public:
    bool play(const QString&) override { return true; }
    void playSystemClick() override {}
};

struct Services {
    explicit Services(const QString& folder = {}) : persistence(folder, prefs.get()) {}

    AppContext ctx(AppState& state) {
        return {state, sound, auth, printer, persistence, boxes, *prefs, health, clock, pulse};
    }

    std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
    SoundService sound{std::make_unique<SilentPlayer>(), *prefs};
    AuthService auth{{}, *prefs};
    PrinterService printer{*prefs, std::make_unique<RecordingPrintSink>()};
    DataPersistenceManager persistence;
    BoxStore boxes;
    StorageHealth health;
    SystemClock clock;
    BusyPulse pulse;
};

} // namespace bench
