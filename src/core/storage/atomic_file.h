#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Replaces a whole file so that a crash or a power cut at any moment leaves
// either the old contents or the new ones, never a torn mix: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target.
namespace atomicfile {

// False with a readable reason in *error when the file could not be written;
// the old file is then untouched.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

#ifndef Q_OS_WIN
// The system calls a write makes, in the form of their POSIX namesakes
// (-1 and errno on failure). The real ones are the default; tests record or
// fail them to see the order of flushes and renames.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int makeTemporary(char* pathTemplate); // mkstemp
    virtual long write(int fd, const void* data, std::size_t size);
    virtual int startWriteback(int fd); // sync_file_range(SYNC_FILE_RANGE_WRITE); a hint only
    virtual int flushData(int fd);      // fdatasync
    virtual int setMode(int fd, unsigned mode);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int openDirectory(const char* path); // read-only, to flush its entries
    virtual int flush(int fd);                   // fsync
};

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, SystemCalls& calls);
#endif

// Several whole files replaced together, each as writeFile replaces one, with
// the waits for the disk shared: each file's bytes go to its temporary file
// when it is added; commit() flushes them all, then renames them all, then
// flushes each folder once (a file whose folder could not be flushed is
// reported not written: it is in place but a power cut may still undo it).
// A crash at any moment leaves each file old or new;
// one file that fails does not stop the others. A batch that is never
// committed deletes its temporary files and leaves every file as it was. (On
// Windows each file is replaced, flushed, as soon as it is added.)
class Batch {
public:
    // Told the outcome of one file when the batch is committed (or dropped).
    using Done = std::function<void(bool written, const QString& error)>;

    Batch();
#ifndef Q_OS_WIN
    explicit Batch(SystemCalls& calls);
#endif
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Writes bytes to a temporary file beside path. False when that failed
    // (done has been told then, with the reason). A required file that
    // cannot be flushed at commit keeps every file of the batch as it was.
    bool add(const QString& path, const QByteArray& bytes, Done done = {}, bool required = false);
    // Replaces every added file; false when any of them failed.
    bool commit();

    // Batches that keep their order replace their files in the order they
    // called this, whichever thread commits them: a commit waits for the
    // ordered batches before it, so a batch filled on one thread and
    // committed on another never puts an older copy of a shared file (the
    // preferences) over a newer one. Call it before adding.
    void keepOrder();

    // The outcomes are kept from now on and told by tell() (on the thread
    // that calls it) rather than as each file ends.
    void tellLater() {
        m_tellLater = true;
    }
    void tell();

private:
    struct File {
        QString path;
        QByteArray temp;
        QByteArray target;
        QByteArray folder;
        int fd = -1;
        bool required = false;
        QString error;
        Done done;
    };
    void finish(File& file, bool written);
    void endTurn();

    bool m_tellLater = false;
    std::vector<std::pair<Done, std::pair<bool, QString>>> m_told;
    quint64 m_ticket = 0;
    bool m_ordered = false;
    bool m_turnEnded = false;

#ifndef Q_OS_WIN
    SystemCalls* m_calls;
    std::unique_ptr<SystemCalls> m_own;
#endif
    std::vector<File> m_files;
};

// Renames `from` over `to` in one step, replacing it. On Windows with
// MOVEFILE_WRITE_THROUGH: the call returns once the new name is on the disk;
// on POSIX the caller flushes the folder (flushFolder). False with the reason
// when it failed; `to` is then as it was.
bool renameOver(const QString& from, const QString& to, QString* error = nullptr);

// Makes the folder's entries (files created, renamed or deleted in it)
// durable: fsync of the folder. A file made or renamed there is not on the
// disk under its name until this, whatever was done to the file itself.
// False with the reason when the folder could not be flushed. (Windows keeps
// names through NTFS's own log; nothing to do there.)
bool flushFolder(const QString& dir, QString* error = nullptr);

// Leftover temporary files of writes cut short by a crash carry this marker
// in their names (".<name>.veltra-tmp-XXXXXX").
inline constexpr char tempMarker[] = ".veltra-tmp-";

// Deletes such leftovers directly inside dir that are older than
// minAgeSeconds (younger ones may belong to a write under way in another
// instance). Returns how many were deleted.
int removeStaleTempFiles(const QString& dir, int minAgeSeconds = 600);

} // namespace atomicfile
