#pragma once

#include <QString>

class Journal;

// The carry-over of the journal kept by earlier versions as the box
// "journalBox" in the box folder: every entry is copied into the database in
// one transaction, with its number, time and JSON text as stored, and the
// import is marked done in the same transaction. The box file is then moved
// beside the data as "journalBox-imported-<time>.box", never deleted.
//
// A kill before the commit leaves the database as it was and the box where it
// was (the next start copies it forward and imports again); a kill after the
// commit leaves the mark, so the next start only moves the box aside.
//
// The box file is read, never written: no lock is taken and a damaged frame
// is not cut off. A frame that fails its checksum is skipped, and reading goes
// on at the next whole frame, so one damaged entry does not lose the ones
// after it.
class JournalImport {
public:
    static inline const QString boxName = QStringLiteral("journalBox");
    static inline const QString keptPrefix = QStringLiteral("journalBox-imported-");
    static inline const QString doneKey = QStringLiteral("journalBoxImported");

    struct Outcome {
        bool found = false;    // there was a box to import
        bool imported = false; // its entries are in the database (now or before)
        qint64 entries = 0;    // copied by this run
        qint64 skipped = 0;    // frames or texts that could not be read
        QString keptPath;      // where the box was moved
        QString error;         // why the import or the move did not happen
    };

    // The box of boxFolder into the journal (which must be open); the box is
    // kept in keepFolder.
    static Outcome run(Journal& journal, const QString& boxFolder, const QString& keepFolder);

    // The box's file in a box folder.
    static QString boxPath(const QString& boxFolder);
};
