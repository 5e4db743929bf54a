#pragma once

#include "core/reservations/reservation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Box;
class BoxStore;
class StorageHealth;

// The reservations list in the box "reservationsBox" under the one key
// "reservations", as one JSON array text. The box is opened on first use in
// the store's home folder (the running process's box folder) and left open;
// a box closed by someone else is opened again on the next use.
//
// Stored text that cannot be read is never lost to the next save: it is
// copied beside the box folder into "reservations-unreadable-<time>.json"
// (".frame", the box frame, for a value that is not text) as soon as the load finds it,
// and a save is refused for as long as that copy could not be written. The
// newest earlier save of the list that reads is shown instead, and the whole
// box is kept beside it too ("reservationsbox.box.unreadable-<time>").
//
// Whatever the load could not show as stored (a damaged box, an unreadable
// newest list, a box that would not open) is told to the cashier through the
// storage notice. A box opened without the key gets the empty list at once,
// so that a box of this program is never empty: an empty one found at start
// is damage.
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
        // What the cashier is told about this load; empty when all was well.
        QString notice;
    };

    // health null: the process-wide one.
    explicit ReservationStore(BoxStore& boxes, StorageHealth* health = nullptr);

    // Never throws; failures are logged and reported in the result.
    LoadResult load();
    // Never throws; false (logged) when nothing was written.
    bool save(const QList<Reservation>& list);

    // Why the last save wrote nothing; empty after a save that succeeded.
    QString lastError() const { return m_lastError; }

    // Where the last unreadable text was kept, empty when none was.
    QString keptAsidePath() const { return m_asidePath; }

    // What a load tells the cashier: the box would not open; the box was
    // damaged and kept aside at `copy`; the newest save did not read and was
    // kept aside at `kept`, with an earlier save shown or nothing.
    static QString unopenedMessage(const QString& error);
    static QString damagedBoxMessage(const QString& copy);
    static QString unreadableMessage(const QStringList& kept, bool earlierShown);

private:
    std::shared_ptr<Box> openBox();
    bool keepAside();
    QString keepBoxAside(const Box& box);
    void tell(LoadResult& result, const QString& notice);

    BoxStore& m_boxes;
    StorageHealth* m_health;
    // Unreadable stored bytes not yet copied aside, and their file ending.
    std::optional<QByteArray> m_unreadable;
    QString m_unreadableSuffix;
    QString m_asidePath;
    QString m_lastError;
};
