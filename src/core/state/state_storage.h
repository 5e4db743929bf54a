#pragma once

#include "core/common/local_date_time.h"

#include <QFuture>

class AppState;

// Where AppState's data is saved and loaded from. AppState owns one
// StateStorage (passed to its constructor) and calls it; the storage reads and
// replaces the state through the AppState it was attached to.
//
// How AppState uses it, in this order:
//   constructor: attach(*this); _loadFromPrefs(); initializeAutoSave();
//                3 s later one _saveToPrefs() (logged when it completes)
//   every change: _saveToPrefs() (the returned future is mostly ignored;
//                addDevice / renameDevice / removeDevice wait for it)
//   stopTimer, addNewCategory, addItemToCategory, removeItemFromCategory:
//                additionally _emergencySave()
//   AppState::dispose(): storage dispose() first (it makes the last emergency
//                save, stops the auto-save and closes the box), then AppState
//                cancels its session clocks and stops notifying.
//
// What an implementation does with AppState (all on the UI thread):
//   - read everything through state.data() (a LoungeData) to build documents;
//   - after a load: state.replaceData(loaded) for a whole replacement, or
//     change fields in place through state.dataForStore() (a failed load keeps
//     the fields applied before the failure); then state.restartRunningClocks()
//     so sessions that were running go on from their stored time; call
//     state._ensureDefaultDevices() on the paths that need it; finally
//     state.notifyChanged().
//   - _saveToPrefs() must never fail its future, and must coalesce: a request
//     made while a save is pending or running is served by that save or the
//     next one. It must also hold (not write) saves requested before the
//     initial load has ended, so the default state never overwrites stored data.
//   - The saving flag and the last save time belong to the storage (the
//     auto-save compares against the last save time); AppState only forwards
//     them through isSaving() / lastSaveTime().
class StateStorage {
public:
    virtual ~StateStorage();

    // Called once, first thing in AppState's constructor. The state outlives
    // every later call made to this storage.
    virtual void attach(AppState& state) = 0;

    // Starts loading the stored state; completes when the load has ended
    // (never with an error).
    virtual QFuture<void> _loadFromPrefs() = 0;
    // Starts the periodic auto-save.
    virtual void initializeAutoSave() = 0;
    // Requests a save of the whole state; completes when the save that serves
    // this request has ended (never with an error).
    virtual QFuture<void> _saveToPrefs() = 0;
    // Starts a save of the emergency document and returns at once.
    virtual void _emergencySave() = 0;
    // Last emergency save, auto-save stopped, box closed. Called once at exit.
    virtual void dispose() = 0;

    virtual bool isSaving() const = 0;
    // Time of the last successful save (the construction time until then).
    virtual LocalDateTime lastSaveTime() const = 0;
};
