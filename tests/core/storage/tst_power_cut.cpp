/*
 * Runs the storage code on a simulated disk, cuts its power and compares what is left with what
 * had been reported stored. The short tests follow one path: mount, write, usually sync to settle
 * the starting point, act, cut, resume, then look through the mount or in the disk folder behind
 * it. The long test keeps one mount for all its rounds and starts a child program on it again and
 * again. The child's printed lines go through check into a Reported that lives across the rounds,
 * so a start is judged by the promises of the runs before it. Sayings turns the program's messages
 * into patterns, against which check holds the words of a start.
 */
#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/journal/journal_file.h"
#include "core/journal/sqlite_db.h"
#include "core/reservations/reservation_store.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_folder.h"
#include "core/storage/startup_storage.h"
#include "core/storage/state_store.h"
#include "support/file_bytes.h"
#include "support/journal_entries.h"
#include "support/power_cut.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using testsupport::PowerCutFs;

namespace {

// What a start may say, made by the program's own message functions with
// marks in place of what varies, so the soak holds each notice to the
// program's exact wording.
class Sayings {
public:
    // Calls the message functions with sample values, then turns each result into a pattern in
    // which only the samples may vary. A changed wording in the program is followed here without
    // an edit, but a message with a new kind of variable part needs a sample and a replacement in
    // pattern().
    Sayings() {
        const QString p = mark(u"path"_s);
        const QString t = mark(u"text"_s);
        StartupStorage::CopyOutcome kept;
        kept.keptAside = {u"name: reason: "_s + p};
        StartupStorage::CopyOutcome failed;
        failed.failed = {t + u": reason"_s};
        failed.source = p;
        // The same minute is built again in pattern(), which looks for it in the texts as
        // 2031/02/03 04:05. Change one date without the other and the time stays literal, so real
        // notices no longer match.
        const qint64 when = QDateTime(QDate(2031, 2, 3), QTime(4, 5)).toMSecsSinceEpoch();
        QStringList notices = {
            StartupStorage::keptAsideMessage(kept),
            StartupStorage::incompleteCopyMessage(failed),
            ReservationStore::unopenedMessage(t),
            ReservationStore::damagedBoxMessage(p),
            ReservationStore::unreadableMessage({p}, true),
            ReservationStore::unreadableMessage({p}, false),
        };
        // Four variants: with or without a file kept aside, and with or without the time of a copy
        // that was loaded instead.
        for (const QStringList& aside : {QStringList{p}, QStringList{}})
            for (const std::optional<qint64> loaded :
                 {std::optional<qint64>(when), std::optional<qint64>()})
                notices << StateStore::copyRefusedMessage(aside, loaded);
        // The sample numbers are large and unusual so that pattern() can tell them from digits
        // that belong to the wording.
        QStringList journal;
        JournalFile::TakeBack none;
        JournalFile::TakeBack some;
        some.first = 7000001;
        some.taken = 7000002;
        some.missing = {{7000003, 7000004}};
        for (const QString& chain : {QString(), none.text(), some.text()})
            for (const QString& copy : {QString(), p}) {
                // The chain text is tried inside the full problem and, when there is one, also
                // alone with the other four fields empty.
                journal << JournalProblem{p, t, copy, t, chain}.text();
                if (!chain.isEmpty())
                    journal
                        << JournalProblem{QString(), QString(), QString(), QString(), chain}.text();
            }
        // The group keeps the alternatives together, so that the anchors and the repetition below
        // apply to the whole list and not just to its first and last entry.
        const QString one = u"(?:"_s + pattern(notices).join(u'|') + u')';
        // A start may join several notices with one or two line breaks. Both ends are anchored, so
        // extra words before, between or after the known texts make the match fail.
        m_notice.setPattern(u"^"_s + one + u"(?:\n\n?"_s + one + u")*$"_s);
        m_journal.setPattern(u"^(?:"_s + pattern(journal).join(u'|') + u")$"_s);
    }

    // Accepts one notice or several joined ones; isJournalProblem accepts exactly one text.
    bool isNotice(const QString& text) const { return m_notice.match(text).hasMatch(); }
    bool isJournalProblem(const QString& text) const { return m_journal.match(text).hasMatch(); }

private:
    // Control characters fence the sample, so an ordinary "path" or "text" in a message is not
    // taken for a variable part.
    static QString mark(const QString& what) { return u"\u0001"_s + what + u"\u0002"_s; }

    // Escapes each message first and then swaps the samples for wildcards. The other order would
    // escape the wildcards too and leave them as plain text.
    static QStringList pattern(const QStringList& texts) {
        QStringList out;
        const QString when =
            QDateTime(QDate(2031, 2, 3), QTime(4, 5)).toString(u"yyyy/MM/dd HH:mm"_s);
        // The searched samples are escaped as well, because by now the message holds them in
        // escaped form, for example with a backslash before the slashes of the date.
        for (const QString& text : texts) {
            QString re = QRegularExpression::escape(text);
            // One path, or a list of them (one a line, or after "، ").
            re.replace(QRegularExpression::escape(mark(u"path"_s)),
                       u"[^\\n]+?(?:(?:\\n|، )[^\\n]+?)*"_s);
            // At least one character is required, so a message whose reason is left blank is
            // refused.
            re.replace(QRegularExpression::escape(mark(u"text"_s)), u"[^\\n]+?"_s);
            re.replace(QRegularExpression::escape(when), u"\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}"_s);
            // Covers the samples 7000001 to 7000004 and also 14000002, which is 7000001 + 7000002
            // - 1, a value worked out from first and taken. Digits are not changed by escaping, so
            // they are still found here.
            re.replace(QRegularExpression(u"700000\\d|14000002"_s), u"\\d+"_s);
            out << re;
        }
        return out;
    }

    QRegularExpression m_notice;
    QRegularExpression m_journal;
};

// Undoes the escaping that lets a text of several lines travel as one printed line. A backslash
// followed by n becomes a line break, a backslash before another character yields that character,
// and a lone backslash at the end stays.
QString unescaped(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size()) {
            ++i;
            out += text.at(i) == u'n' ? u'\n' : text.at(i);
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace

// A busy day through the program's storage (veltra_power_child) on the
// power-cut simulator, the power cut at random moments in every mode. After
// each cut the program starts on what the disk kept, and what it loads is
// checked against what it had reported stored before the cut: no save,
// journal entry, reservation or setting it reported is missing or changed,
// and no state is loaded that was never a whole save.
//
// VELTRA_POWER_CUTS sets the number of cuts (the long soak, bench/power_cut_soak.sh).
class TestPowerCut final : public QObject {
    Q_OBJECT

    static QString childPath() {
        // The child is expected beside the test binary, so the working directory does not matter.
        return QCoreApplication::applicationDirPath() + u"/veltra_power_child"_s;
    }

    // What the program reported stored so far, and what each step's state was.
    struct Reported {
        std::map<qint64, std::set<QString>> states; // step -> digests it passed through
        // The lowest step the next start may load. A newer step is accepted, since a save can
        // reach the disk before its report is printed.
        qint64 saved = 0;
        std::map<qint64, QString> journal;  // number -> digest
        std::map<qint64, QString> bookings; // count -> digest
        // Follows the latest report instead of the highest one, so a list that became shorter
        // lowers it.
        qint64 booked = 0;
        // -1 means that no setting has been seen yet; kitchen-0 is already a real step.
        qint64 settingStep = -1;
    };

    // Only for the summary line at the end and not tested themselves. The index of cuts is round %
    // 3, the same number that is cast to the cut's mode.
    struct Figures {
        int cuts[3] = {0, 0, 0};
        int savesChecked = 0;
        int entriesChecked = 0;
        int notices = 0;
        int starts = 0;
    };

    // "kitchen-12" gives 12, as the prefix is 8 characters long. A value without the prefix gives
    // -1, which check refuses once a setting has been stored.
    static qint64 settingStep(const QString& value) {
        return value.startsWith(u"kitchen-"_s) ? value.mid(8).toLongLong() : -1;
    }

    // Every file a start's words name as kept aside is there.
    static bool namedFilesExist(const QString& text, const QString& folder, QString* why) {
        // A path runs from the data folder's name to a line break, an Arabic comma or a closing
        // bracket, the characters that end it in the messages. Names outside the data folder are
        // not looked at.
        const QRegularExpression named(
            QRegularExpression::escape(QDir::toNativeSeparators(folder)) + u"[^\\n،)]*"_s);
        for (auto it = named.globalMatch(text); it.hasNext();) {
            const QString path = it.next().captured().trimmed();
            if (!QFileInfo::exists(QDir::fromNativeSeparators(path))) {
                *why = u"the start named %1, which is not there: %2"_s.arg(path, text);
                return false;
            }
        }
        return true;
    }

    // Takes in what the child printed; false with the first broken promise.
    // What a start says is held to the program's own texts and to what is on
    // the disk.
    static bool check(const QList<QByteArray>& lines, const QString& folder, Reported& r,
                      Figures& f, QString* why) {
        // Built once and reused by later calls, since making all the messages and patterns again
        // for each round would give the same result.
        static const Sayings sayings;
        // These three belong to a single start, so one call must get the output of exactly one
        // child. What has to outlast the start goes into r.
        std::map<qint64, QString> entries;
        std::optional<qint64> loadedStep;
        QString notice;
        for (const QByteArray& raw : lines) {
            // The lines are taken in printed order, which matters: what the start loaded is
            // compared before the day's own reports raise the limits in r. A line that fits no
            // branch is skipped, including the empty piece after the last line break.
            const QString line = QString::fromUtf8(raw);
            const QStringList w = line.split(u' ');
            if (w.isEmpty())
                continue;
            const QString& word = w.first();
            if (word == u"loaded"_s && w.size() == 3) {
                const qint64 k = w[1].toLongLong();
                // With step 12 reported saved, loading 12 or 13 passes this test and loading 11
                // fails it.
                if (k < r.saved) {
                    *why = u"loaded step %1, but step %2 was reported saved"_s.arg(k).arg(r.saved);
                    return false;
                }
                // Step 0 is accepted with any digest. For the others the digest must be one that
                // was printed for that same step, so a mixture of two saves is caught even when
                // its step number is right.
                if (k > 0 && (!r.states.count(k) || !r.states[k].count(w[2]))) {
                    *why = u"loaded step %1 with a state it never had (%2)"_s.arg(k).arg(w[2]);
                    return false;
                }
                loadedStep = k;
                // What a start loads, it saves again: it is stored from now on.
                r.states[k].insert(w[2]);
                // This can raise the limit: if 12 was reported and 13 loaded, the next start must
                // not fall back to 12.
                r.saved = k;
                ++f.savesChecked;
            } else if (word == u"notice"_s) {
                ++f.notices;
                // Takes the rest of the line, spaces included. The last notice is kept because the
                // ready branch compares its claims with what was really loaded.
                notice = unescaped(line.mid(word.size() + 1));
                qInfo().noquote() << "start said:" << notice;
                if (!sayings.isNotice(notice)) {
                    *why = u"the start said what the program has no text for: "_s + notice;
                    return false;
                }
                if (!namedFilesExist(notice, folder, why))
                    return false;
            } else if (word == u"journal"_s && w.value(1) == u"said"_s) {
                ++f.notices;
                // Field 2 onwards is the text; the fields before it are the words "journal said".
                const QString text = unescaped(line.section(u' ', 2));
                qInfo().noquote() << "start said:" << text;
                if (!sayings.isJournalProblem(text)) {
                    *why = u"the journal said what the program has no text for: "_s + text;
                    return false;
                }
                if (!namedFilesExist(text, folder, why))
                    return false;
            } else if (word == u"journal"_s && w.value(1) == u"refused"_s) {
                *why = u"the journal did not open: "_s + unescaped(line.section(u' ', 2));
                return false;
            } else if (word == u"entry"_s && w.size() == 3) {
                // Only collected here. Gaps and changes are judged at "ready", so the child has to
                // print its entries before that word.
                entries[w[1].toLongLong()] = w[2];
            } else if (word == u"booked"_s) {
                if (w.value(1) == u"failed"_s) {
                    *why = u"the reservations did not load: "_s + line;
                    return false;
                }
                const qint64 n = w.value(1).toLongLong();
                // A longer list than the reported one is accepted, because a save may have been
                // stored just before the cut without its report getting out.
                if (n < r.booked) {
                    *why = u"%1 reservations loaded, %2 had been saved"_s.arg(n).arg(r.booked);
                    return false;
                }
                // Digests are kept by the length of the list, so the contents can be compared only
                // when this length has been seen before.
                if (r.bookings.count(n) && r.bookings[n] != w.value(2)) {
                    *why = u"the %1 reservations loaded differ from those saved"_s.arg(n);
                    return false;
                }
                r.booked = n;
                // Digests of longer lists are from before this start. The day may reach those
                // lengths again with other bookings, and comparing with the old digests would then
                // raise a false alarm.
                r.bookings.erase(r.bookings.upper_bound(n), r.bookings.end());
                if (n > 0)
                    r.bookings[n] = w.value(2);
            } else if (word == u"setting"_s) {
                const qint64 step = settingStep(w.value(1));
                // A missing or unknown value counts as -1, so it passes only as long as no kitchen
                // step was ever loaded or set.
                if (step < r.settingStep) {
                    *why = u"setting %1 loaded, kitchen-%2 had been saved"_s.arg(w.value(1))
                               .arg(r.settingStep);
                    return false;
                }
                r.settingStep = step;
            } else if (word == u"ready"_s) {
                // The journal as the start read it: every entry reported
                // stored is there unchanged, numbered without a gap.
                qint64 expect = 1;
                // The map is sorted by number and counting begins at 1: entries 1, 2, 3 pass,
                // while 1, 3 fail at 3 because 2 was expected.
                for (const auto& [n, d] : entries) {
                    if (n != expect++) {
                        *why = u"journal entry %1 follows a gap"_s.arg(n);
                        return false;
                    }
                }
                // Looks only for the reported entries. Extra ones at the end are allowed, since
                // they may have been stored before their report was printed.
                for (const auto& [n, d] : r.journal) {
                    const auto it = entries.find(n);
                    if (it == entries.end() || it->second != d) {
                        *why = u"journal entry %1 was reported stored and is %2"_s.arg(n).arg(
                            it == entries.end() ? u"missing"_s : u"changed"_s);
                        return false;
                    }
                    ++f.entriesChecked;
                }
                // The entries found now become the promise for the next start, including those
                // nobody had reported.
                r.journal = entries;
                ++f.starts;
                // A notice that says nothing was loaded says so only when
                // nothing was.
                if (notice.contains(u"ولم تُحمّل أي نسخة أخرى"_s) && loadedStep.value_or(0) != 0) {
                    *why =
                        u"the start said no copy was loaded, and loaded step %1"_s.arg(*loadedStep);
                    return false;
                }
                // This relies on the "booked" line of the same start having set r.booked before
                // "ready" is read.
                if (notice.contains(u"ولا تظهر أي حجوزات محفوظة"_s) && r.booked != 0) {
                    *why = u"the start said no bookings are shown, and showed %1"_s.arg(r.booked);
                    return false;
                }
            } else if (word == u"state"_s && w.size() == 3) {
                // One step can pass through several states, so each digest is added to the step's
                // set and none is replaced.
                r.states[w[1].toLongLong()].insert(w[2]);
            } else if (word == u"saved"_s && w.size() == 2) {
                // Taking the maximum keeps a late report of an older step from lowering the limit.
                r.saved = std::max(r.saved, w[1].toLongLong());
            } else if (word == u"journalled"_s && w.size() == 3) {
                r.journal[w[1].toLongLong()] = w[2];
            } else if (word == u"reserved"_s && w.size() == 3) {
                // Assigned without a maximum, because a later save may hold fewer bookings and is
                // then the one to be found.
                r.booked = w[1].toLongLong();
                r.bookings[r.booked] = w[2];
            } else if (word == u"set"_s && w.size() == 2) {
                r.settingStep = std::max(r.settingStep, settingStep(w[1]));
            } else if (word == u"refused"_s) {
                *why = u"the start was refused: "_s + line;
                return false;
            }
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, so a machine without the simulator reports
        // a skip and no failures.
        if (const QString why = PowerCutFs::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(u"power-cut simulator unavailable: "_s + why));
        QVERIFY2(QFileInfo::exists(childPath()), qPrintable(childPath()));
    }

    // A data folder made at the first start: what is saved in it must not
    // go with the folder's own name.
    void newDataFolderKeepsItsSaves() {
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString folder = tmp.filePath(u"mnt/Veltra/lounge"_s);
        // No sync is called after the mount, unlike in most tests here. Making the new folders
        // last is left to prepare and writeFile, which is what is being tested.
        const Result<void> prepared = DataFolder::prepare(folder);
        QVERIFY2(prepared, qPrintable(prepared.error()));
        QVERIFY2(atomicfile::writeFile(folder + u"/saved.json"_s, "{}", &why), qPrintable(why));
        // An empty answer means that the cut did not happen, and the checks after it would then
        // prove nothing.
        QVERIFY(!fs.cut(PowerCutFs::Mode::None, 1).isEmpty());
        QVERIFY(fs.resume());
        // Looks in the folder behind the mount, where the file must be found under its full path,
        // parent folders included.
        QVERIFY(QFileInfo::exists(tmp.filePath(u"disk/Veltra/lounge/saved.json"_s)));
    }

    // A folder flush the disk refuses: the file is in place but would not
    // survive a power cut, so it must not be reported written.
    void unflushedRenameIsNotReportedWritten() {
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString path = tmp.filePath(u"mnt/veltra_gaming_backup.json"_s);
        // This first write goes through with its folder flush, so the cut has a known older
        // content to fall back to.
        QVERIFY(atomicfile::writeFile(path, "old", &why));
        QCOMPARE(fs.command(u"dirsync fail"_s), u"ok"_s);
        const bool said = atomicfile::writeFile(path, "new", &why);
        // Switched back before the cut, so the refusal covers just the one write.
        QCOMPARE(fs.command(u"dirsync pass"_s), u"ok"_s);
        QVERIFY(!fs.cut(PowerCutFs::Mode::None, 3).isEmpty());
        QVERIFY(fs.resume());
        QFile kept(tmp.filePath(u"disk/veltra_gaming_backup.json"_s));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray after = kept.readAll();
        // Comes before the plain check of said, so that a write reported as done and then lost
        // fails with the message that says so.
        QVERIFY2(!said || after == "new", "reported written, and the cut took it back");
        QVERIFY(!said);
        // The reason must name the folder; a write that failed for some other cause would not show
        // that the refused flush was noticed.
        QVERIFY2(why.contains(u"folder"_s), qPrintable(why));
        QCOMPARE(after, QByteArray("old"));
    }

    // Reservations said saved are on the disk: in a box folder made by this
    // run, and after the box has been compacted (its log replaced by rename).
    void savedReservationsSurvive_data() {
        // 70 saves take the box past the limit of 61 that is used below as the sign of a
        // compaction; a single save stays far under it.
        QTest::addColumn<int>("saves");
        QTest::newRow("one save in a new box") << 1;
        QTest::newRow("saved after a compaction") << 70;
    }
    void savedReservationsSurvive() {
        QFETCH(int, saves);
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        QVERIFY(QDir().mkpath(tmp.filePath(u"mnt/lounge"_s)));
        QVERIFY(fs.sync()); // the working folder was there before
        const QString boxFolder = tmp.filePath(u"mnt/lounge/safe_data_41"_s);
        QList<Reservation> list;
        {
            BoxStore boxes;
            boxes.init(boxFolder);
            ReservationStore store(boxes);
            for (int i = 1; i <= saves; ++i) {
                Reservation r;
                r.name = u"أبو حسن "_s + QString::number(i);
                r.time = LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 0);
                // Each save replaces the whole list, so after 70 rounds only "أبو حسن 70" is
                // expected back.
                list = {r};
                QVERIFY(store.save(list));
            }
            // Fewer than 61 stale records after 70 saves shows that the log was compacted on the
            // way. Without this check the second row could pass without testing what its name
            // says.
            if (saves > 61)
                QVERIFY(boxes.box(ReservationStore::boxName)->staleCount() < 61);
            // The power goes while the box is still open, so nothing that closing it might write
            // can help the result.
            QVERIFY(!fs.cut(PowerCutFs::Mode::None, 2).isEmpty());
        }
        QVERIFY(fs.resume());
        BoxStore boxes;
        boxes.init(boxFolder);
        const ReservationStore::LoadResult loaded = ReservationStore(boxes).load();
        QCOMPARE(int(loaded.status), int(ReservationStore::LoadStatus::Loaded));
        QCOMPARE(loaded.list.size(), 1);
        QCOMPARE(loaded.list.first().name, list.first().name);
    }

    // A damaged box is kept aside byte for byte and the cashier told where:
    // a power cut right after must not lose the copy's name.
    void damagedBoxCopySurvivesACut() {
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString boxFolder = tmp.filePath(u"mnt/lounge/safe_data_41"_s);
        {
            BoxStore boxes;
            boxes.init(boxFolder);
            Reservation r;
            r.name = u"فريق الصقور"_s;
            r.time = LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 0);
            QVERIFY(ReservationStore(boxes).save({r}));
        }
        const QStringList logs = QDir(boxFolder).entryList({u"reservations*.box"_s}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QString log = boxFolder + u'/' + logs.first();
        QByteArray bytes = testsupport::bytesOf(log);
        QVERIFY(bytes.size() > 40);
        // XOR with a value other than zero is certain to change the byte, whatever it was. The
        // size check above keeps the index inside the file.
        bytes[bytes.size() - 8] = char(bytes[bytes.size() - 8] ^ 0x5a);
        testsupport::writeBytes(log, bytes);
        // Makes the damage itself lasting, so that the copy made from here on is the only thing
        // the cut can take away.
        QVERIFY(fs.sync());
        QString copy;
        {
            BoxStore boxes;
            boxes.init(boxFolder);
            const ReservationStore::LoadResult loaded = ReservationStore(boxes).load();
            // The path is taken from the notice, as the cashier would read it. It ends at the
            // first space, so the temporary folder's name must not contain one.
            const QRegularExpression named(u"\\S*\\.damaged-\\S*"_s);
            copy = named.match(loaded.notice).captured();
            QVERIFY2(!copy.isEmpty(), qPrintable(loaded.notice));
            QVERIFY(QFileInfo::exists(copy));
            QVERIFY(!fs.cut(PowerCutFs::Mode::None, 3).isEmpty());
        }
        QVERIFY(fs.resume());
        QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));
    }

    // The journal's copies are what a restore falls back on: one said written
    // is on the disk under its name, the first one in a folder made for it
    // included.
    void journalCopySurvives_data() {
        QTest::addColumn<bool>("hourly");
        QTest::addColumn<bool>("earlierCopy");
        QTest::newRow("hourly copy over an earlier one") << true << true;
        QTest::newRow("first hourly copy") << true << false;
        QTest::newRow("copy after a day close") << false << false;
    }
    void journalCopySurvives() {
        QFETCH(bool, hourly);
        QFETCH(bool, earlierCopy);
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString folder = tmp.filePath(u"mnt/lounge"_s);
        QVERIFY(QDir().mkpath(folder));
        QString copy;
        {
            Journal journal(folder);
            QVERIFY(journal.load());
            // Entries 1 to 3 are there before the sync and 4 to 6 come after it, so the highest
            // number in a copy tells which state it was made from.
            for (qint64 k = 1; k <= 3; ++k)
                QVERIFY(journal.append(testsupport::teaSale(k)));
            // This older copy ends at 3. If the new one were lost and the old one came back, the
            // file would still exist, and only the number check at the end would notice.
            if (earlierCopy)
                JournalBackups::writeHourlyCopy(journal);
            QVERIFY(fs.sync());
            for (qint64 k = 4; k <= 6; ++k)
                QVERIFY(journal.append(testsupport::teaSale(k)));
            copy = hourly ? JournalBackups::writeHourlyCopy(journal)
                          : JournalBackups::writeCloseCopy(journal, 6);
            // Cut with the journal still open, before its destructor could write anything more.
            QVERIFY(!fs.cut(PowerCutFs::Mode::None, 4).isEmpty());
        }
        QVERIFY(fs.resume());
        // Moves the path from the mount to the folder behind it: mnt/lounge/x becomes
        // disk/lounge/x.
        const QString kept =
            tmp.filePath(u"disk/"_s + QDir(tmp.filePath(u"mnt"_s)).relativeFilePath(copy));
        QVERIFY2(QFileInfo::exists(kept), "the copy said written is gone");
        SqliteDb db(kept, SqliteDb::Mode::OpenExisting);
        QCOMPARE(db.integer("SELECT max(number) FROM entries"), 6);
    }

    // A start copies the newest earlier box folder into its own and removes
    // the folders of ended processes. A power cut in the middle of that
    // removal must not leave a half-emptied folder that the next start takes
    // for the newest one.
    void cutDuringRemovalOfAnOldFolder() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        PowerCutFs::preloadSyncfsShim(env);
        env.insert(u"QT_LOGGING_RULES"_s, u"*=false"_s);
        // Runs the child once to its end and returns what it printed. The socket is set on each
        // call, because every seed mounts a simulator of its own.
        auto start = [&env](const QString& folder, const QString& socket) {
            QProcess child;
            env.insert(u"VELTRA_POWERCUT_SOCKET"_s, socket);
            child.setProcessEnvironment(env);
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(childPath(), {u"start"_s, folder});
            child.waitForFinished(30000);
            return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        };
        // Each seed gets a fresh disk, so a failure depends on its own seed alone, and the message
        // names it.
        for (quint64 seed = 1; seed <= 12; ++seed) {
            QTemporaryDir tmp;
            PowerCutFs fs;
            QString why;
            QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why),
                     qPrintable(why));
            const QString folder = tmp.filePath(u"mnt/lounge"_s);
            // An earlier run (long ended) left its folder with bookings and
            // the other files a run leaves.
            const QString old = folder + u"/safe_data_4194300"_s;
            {
                BoxStore boxes;
                boxes.init(old);
                Reservation r;
                r.name = u"فريق الصقور"_s;
                r.time = LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 0);
                QVERIFY(ReservationStore(boxes).save({r}));
            }
            // The extra files give the removal more steps, and so more places where the cut can
            // leave it half done.
            for (int i = 0; i < 6; ++i)
                QVERIFY(atomicfile::writeFile(old + u"/other" + QString::number(i) + u".box"_s,
                                              QByteArray()));
            QVERIFY(atomicfile::writeFile(old + u"/test_init.txt"_s, "ok"));
            // The old folder must be wholly on the disk before the start; otherwise the cut could
            // take away the bookings themselves and not only parts of the removal.
            QVERIFY(fs.sync());
            const QString first = start(folder, fs.socketPath());
            QVERIFY2(first.startsWith(u"booked 1 "_s), qPrintable(first));
            QVERIFY(!fs.cut(PowerCutFs::Mode::Random, seed).isEmpty());
            QVERIFY(fs.resume());
            // The second start sees whatever mixture of old and new folders the cut left. Its line
            // must equal the first one, so both the number of bookings and the rest of the line
            // have to agree.
            const QString second = start(folder, fs.socketPath());
            QVERIFY2(second == first,
                     qPrintable(u"seed %1: %2 after %3"_s.arg(seed).arg(second, first)));
        }
    }

    // A file of an earlier run that no start can copy is moved aside and the
    // cashier told where: a power cut right after must not take back the move.
    void fileSetAsideSurvivesACut() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        PowerCutFs::preloadSyncfsShim(env);
        env.insert(u"QT_LOGGING_RULES"_s, u"*=false"_s);
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString folder = tmp.filePath(u"mnt/lounge"_s);
        // The earlier run still going (this test), so its folder is not
        // removed: nothing else flushes the lounge folder after the move.
        const QString old = folder + u"/safe_data_%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY(QDir().mkpath(old));
        QVERIFY(atomicfile::writeFile(old + u"/test_init.txt"_s, "ok"));
        // A folder where a box should be is never copied: it is set aside as it is.
        QVERIFY(QDir().mkpath(old + u"/other0.box/inner"_s));
        QVERIFY(fs.sync());
        QProcess child;
        env.insert(u"VELTRA_POWERCUT_SOCKET"_s, fs.socketPath());
        child.setProcessEnvironment(env);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(childPath(), {u"start"_s, folder});
        QVERIFY(child.waitForFinished(30000));
        // The thing set aside is a folder, so files alone would not be enough in this listing.
        const QStringList before = QDir(folder).entryList(
            {u"other0.box.unreadable-*"_s}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(before.size(), 1);
        QVERIFY(!fs.cut(PowerCutFs::Mode::None, 1).isEmpty());
        QVERIFY(fs.resume());
        // Read behind the mount and compared by full name, so a move that was taken back or a
        // different name both fail.
        const QStringList after =
            QDir(tmp.filePath(u"disk/lounge"_s))
                .entryList({u"other0.box.unreadable-*"_s},
                           QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(after, before);
    }

    // The soak's hold on a start's words: the program's texts with real
    // paths, times and numbers pass; a word changed, a text cut short or one
    // the program never gives do not.
    void sayingsAreTheProgramsOwn_data() {
        // The column "notice" chooses which of the two patterns the text is tried against, and
        // "accepted" is the expected answer.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("accepted");
        const QString a = u"/tmp/x/mnt/lounge/safe_data_7/reservationsBox.unreadable-20270103"_s;
        const QString b = u"/tmp/x/mnt/lounge/veltra_gaming_backup_rejected_17-main.json"_s;
        const qint64 when = QDateTime(QDate(2027, 1, 3), QTime(18, 20)).toMSecsSinceEpoch();
        const QString refused = StateStore::copyRefusedMessage({a, b}, when);
        const QString shown = ReservationStore::unreadableMessage({a, b}, true);
        QTest::newRow("a refused copy, two kept") << refused << true << true;
        // Joined by a single line break; together with the row before, this tests the repetition
        // in the notice pattern.
        QTest::newRow("two notices") << refused + u'\n' + shown << true << true;
        QTest::newRow("nothing loaded")
            << StateStore::copyRefusedMessage({}, std::nullopt) << true << true;
        // Only the vowel marks differ. If the program dropped this word, the replacement would
        // change nothing, the text would be accepted and this row would fail.
        QTest::newRow("a word changed")
            << QString(refused).replace(u"وحُمّلت"_s, u"وحملت"_s) << true << false;
        QTest::newRow("cut short") << refused.left(refused.size() - 4) << true << false;
        QTest::newRow("no such text") << u"Saved data restored"_s << true << false;
        JournalFile::TakeBack back;
        // Three entries from 41 on are 41 to 43, so the missing range 44 to 47 follows directly.
        back.first = 41;
        back.taken = 3;
        back.missing = {{44, 47}};
        const QString journal =
            JournalProblem{a, u"الملف فارغ (0 بايت)"_s, QString(), QString(), back.text()}.text();
        QTest::newRow("journal replaced") << journal << false << true;
        QTest::newRow("journal text as a notice") << journal << true << false;
        // Removing 41 leaves the bracket without digits, while the pattern asks for at least one
        // there.
        QTest::newRow("journal, a number lost")
            << QString(journal).replace(u"(الأرقام 41"_s, u"(الأرقام "_s) << false << false;
    }
    void sayingsAreTheProgramsOwn() {
        QFETCH(QString, text);
        QFETCH(bool, notice);
        QFETCH(bool, accepted);
        const Sayings sayings;
        QCOMPARE(notice ? sayings.isNotice(text) : sayings.isJournalProblem(text), accepted);
    }

    void busyDayCutAtRandomMoments() {
        QTemporaryDir tmp;
        PowerCutFs fs;
        QString why;
        QVERIFY2(fs.mount(tmp.filePath(u"disk"_s), tmp.filePath(u"mnt"_s), &why), qPrintable(why));
        const QString folder = tmp.filePath(u"mnt/lounge"_s);
        // The modes take turns, so the default of 45 gives 15 cuts in each of them.
        const int cuts = qEnvironmentVariableIsSet("VELTRA_POWER_CUTS")
                             ? qEnvironmentVariableIntValue("VELTRA_POWER_CUTS")
                             : 45;
        // Setting the seed from the failure message repeats the delays, the cut seeds and the
        // child's seeds. The exact moment of a cut still depends on the machine.
        const quint32 seed = qEnvironmentVariableIsSet("VELTRA_POWER_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VELTRA_POWER_SEED"))
                                 : 20270103u;
        QRandomGenerator random(seed);
        // Lives outside the loop on purpose: the promises of one round are tested by the start of
        // the next.
        Reported reported;
        Figures figures;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        PowerCutFs::preloadSyncfsShim(env);
        env.insert(u"VELTRA_POWERCUT_SOCKET"_s, fs.socketPath());
        env.insert(u"QT_LOGGING_RULES"_s, u"*=false"_s);

        // One round more than there are cuts, so that the last cut is also followed by a start
        // that checks it.
        for (int round = 0; round <= cuts; ++round) {
            QProcess child;
            child.setProcessEnvironment(env);
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(childPath(), {u"day"_s, folder, QString::number(random.generate())});
            QVERIFY(child.waitForStarted());
            QByteArray out;
            QDeadlineTimer start(60000);
            // Waiting for "ready" puts the cut after the start has printed all it loaded, which
            // check needs in order to judge the journal. The loop also ends when the child dies or
            // a minute has passed.
            while (!out.contains("ready\n") && !start.hasExpired() &&
                   child.state() == QProcess::Running) {
                child.waitForReadyRead(100);
                out += child.readAllStandardOutput();
            }
            // Fetches what arrived between the last read and the end of the child, so a child that
            // printed "ready" and then stopped is not taken for a failed start.
            out += child.readAllStandardOutput();
            const QString context = u"cut %1 (seed %2): "_s.arg(round).arg(seed);
            if (!out.contains("ready\n")) {
                child.kill();
                child.waitForFinished();
                QFAIL(qPrintable(context + u"the program did not start: "_s +
                                 QString::fromUtf8(out.right(400))));
            }
            if (round == cuts) {
                // The last start only checks what the last cut left.
                QVERIFY2(check(out.split('\n'), folder, reported, figures, &why),
                         qPrintable(context + why));
                // The check is done, so the child is simply ended; no cut follows.
                child.kill();
                child.waitForFinished();
                break;
            }
            // The cut comes while the day runs: early in it, or well into it.
            QThread::msleep(random.bounded(2) ? random.bounded(5, 60) : random.bounded(60, 700));
            // Rounds 0, 1, 2 use the three modes in turn and round 3 begins again, in step with
            // the index into figures.cuts.
            const auto mode = PowerCutFs::Mode(round % 3);
            // The power goes first and the process is killed afterwards, so the disk is cut under
            // a program that is still at work.
            const QString answer = fs.cut(mode, random.generate64());
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            // Reports still waiting in the pipe count as well: what the child had printed before
            // it ended is a promise the next start must keep.
            out += child.readAllStandardOutput();
            // Tested only now that the child has ended, so a failure here does not leave it
            // running.
            QVERIFY2(!answer.isEmpty(), qPrintable(context + u"the simulator did not cut"_s));
            ++figures.cuts[round % 3];
            if (qEnvironmentVariableIsSet("VELTRA_POWER_TRACE"))
                qInfo().noquote() << context << answer << "\n" << QString::fromUtf8(out);
            // Judges this round's start by the earlier promises and then records the new ones.
            // What this cut left is seen in the next round.
            QVERIFY2(check(out.split('\n'), folder, reported, figures, &why),
                     qPrintable(context + why));
            QVERIFY(fs.resume());
        }
        qInfo().noquote()
            << u"power cuts: %1 (none %2, random %3, torn %4); starts checked %5, "
               u"saved states checked %6, journal entries checked %7, start notices %8"_s.arg(cuts)
                   .arg(figures.cuts[0])
                   .arg(figures.cuts[1])
                   .arg(figures.cuts[2])
                   .arg(figures.starts)
                   .arg(figures.savesChecked)
                   .arg(figures.entriesChecked)
                   .arg(figures.notices);
        // Without a single reported save or journal entry the rounds would pass with nothing to
        // compare, so both must have occurred.
        QVERIFY(reported.saved > 0);
        QVERIFY(!reported.journal.empty());
    }
};

// The tests need no window, but they do need an application object: childPath asks it for the
// folder of the binary.
QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_power_cut.moc"
