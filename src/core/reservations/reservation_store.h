#pragma once

#include "core/reservations/reservation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Box;
class BoxStore;

// The reservations list in the box "reservationsBox" under the one key
// "reservations", as one JSON array text. The box is opened on first use in
// the store's home folder (the running process's box folder) and left open;
// a box closed by someone else is opened again on the next use.
//
// Stored text that cannot be read is never lost to the next save: it is
// copied beside the box folder into "reservations-unreadable-<time>.json"
// (".frame", the box frame, for a value that is not text) as soon as the load finds it,
// and a save is refused for as long as that copy could not be written.
class ReservationStore {
public:
    static inline const QString boxName = QStringLiteral("reservationsBox");
    static inline const QString key = QStringLiteral("reservations");
    static inline const QString asidePrefix = QStringLiteral("reservations-unreadable-");

    enum class LoadStatus { Loaded, Absent, Failed };
    struct LoadResult {
        LoadStatus status = LoadStatus::Absent;
        QList<Reservation> list; // sorted by start time when loaded
        QString error;
    };

    explicit ReservationStore(BoxStore& boxes);

    // Never throws; failures are logged and reported in the result.
    LoadResult load();
    // Never throws; false (logged) when nothing was written.
    bool save(const QList<Reservation>& list);

    // Why the last save wrote nothing; empty after a save that succeeded.
    QString lastError() const { return m_lastError; }

    // Where the last unreadable text was kept, empty when none was.
    QString keptAsidePath() const { return m_asidePath; }

private:
    std::shared_ptr<Box> openBox();
    bool keepAside();

    BoxStore& m_boxes;
    // Unreadable stored bytes not yet copied aside, and their file ending.
    std::optional<QByteArray> m_unreadable;
    QString m_unreadableSuffix;
    QString m_asidePath;
    QString m_lastError;
};
