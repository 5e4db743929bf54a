#pragma once

#include <QString>

#include <cstddef>

// A plain operating-system file handle: unbuffered writes that go to the OS in
// one call, positioned reads, truncation and the exclusive advisory lock
// (flock on POSIX, LockFileEx on Windows). Failures throw BoxError with the
// operating system's error text.
class BoxNativeFile {
public:
    enum class Mode {
        Read,     // existing file, read only
        Append,   // existing or new file, every write goes to its end
        Truncate, // created or emptied, for writing
        Write,    // created when missing, kept as it is, for writing
    };

    BoxNativeFile() = default;
    ~BoxNativeFile();
    BoxNativeFile(const BoxNativeFile&) = delete;
    BoxNativeFile& operator=(const BoxNativeFile&) = delete;

    void open(const QString& path, Mode mode);
    bool isOpen() const { return m_fd >= 0; }
    void close();
    const QString& path() const { return m_path; }

    qint64 size() const;
    // Reads up to n bytes at offset; returns how many were read (0 at the end).
    std::size_t readAt(qint64 offset, char* data, std::size_t n) const;
    // Writes all n bytes (one call unless the OS takes them in parts).
    void write(const char* data, std::size_t n);
    struct Piece {
        const char* data;
        std::size_t size;
    };
    // Writes the pieces one after the other, as one write would their
    // concatenation (one writev on POSIX; piece by piece on Windows).
    void writeGathered(const Piece* pieces, std::size_t count);
    void truncate(qint64 size);
    void sync();
    // Takes the exclusive lock without waiting. Throws a Kind::Locked error
    // ("lock failed, ...") when another process holds it.
    void lockExclusive();
    // Whether the path still names the file that is open (it may have been
    // deleted or replaced since).
    bool refersToPath() const;

    // Whole-file operations; each throws BoxError on failure.
    static bool exists(const QString& path);
    static void remove(const QString& path);
    static void rename(const QString& from, const QString& to);
    static void makeDirectories(const QString& path);
    // Makes the folder's names (files created or renamed in it) durable.
    // Nothing to do on Windows, where renames are written through.
    static void syncDirectory(const QString& path);

private:
    int m_fd = -1;
    QString m_path;
};
