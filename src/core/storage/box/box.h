#pragma once

#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_key.h"
#include "core/storage/box/box_native_file.h"
#include "core/storage/box/box_value.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

class BoxStore;

// One open box: an append-only log of frames in the store's directory, all of
// whose live values are held in memory. Handed out by BoxStore::openBox.
//
// Every call is synchronous and meant for the UI thread; a put returns once
// its frame has been handed to the operating system. Every call on a closed
// box throws BoxError "Box has already been closed.".
class Box {
public:
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // The lower-cased name.
    const QString& name() const { return m_name; }
    // Path of the log file.
    const QString& path() const { return m_logPath; }
    bool isOpen() const { return m_open; }

    // Reads never touch the file.
    std::optional<BoxValue> get(const BoxKey& key) const;
    BoxValue get(const BoxKey& key, const BoxValue& defaultValue) const;
    bool containsKey(const BoxKey& key) const;
    std::vector<BoxKey> keys() const; // integer keys first, then texts, each ascending
    qsizetype length() const;

    // Appends one frame; on failure (BoxError) the box is as before the call.
    void put(const BoxKey& key, const BoxValue& value);
    // Appends a deletion frame when the key is present; nothing otherwise.
    void remove(const BoxKey& key);
    // Makes every frame written so far durable, with the log's name in its
    // folder and the folder's own name (a put alone only hands its frame to
    // the OS). BoxError when the disk did not take it.
    void flush();
    // Rewrites the log without its stale frames (nothing when there are none).
    // Puts and removes do this on their own when enough frames are stale.
    void compact();
    // Releases the files and the lock. Closing a closed box does nothing.
    void close();

    // A log larger than this is refused unread: no box the program writes
    // comes near it (compaction keeps a log to its live values and about
    // sixty older frames), and an opening holds the whole log in memory.
    static constexpr qint64 maxLogBytes = 128LL * 1024 * 1024;

    // Where this opening kept the log aside because damaged frames were
    // skipped or a damaged tail cut; empty when it was whole.
    const QString& damagedCopy() const { return m_damagedCopy; }
    // The values the key held before its live one, newest first, as far as
    // the log still holds them (back to its last deletion or compaction).
    // Read from the file; for a caller that cannot use the live value.
    std::vector<BoxValue> earlierValues(const BoxKey& key) const;

    // For inspection: frames in the log that no longer carry a live value,
    // and the log length.
    qint64 staleCount() const { return m_stale; }
    qint64 logSize() const { return m_writeOffset; }

    // File name endings. The compaction file is the log's name with a "c".
    static QString logExtension();
    static QString lockExtension();

private:
    friend class BoxStore;
    struct Entry {
        BoxValue value;
        qint64 offset = -1; // in the log; -1 while not written
        quint32 length = 0;
    };

    Box(BoxStore* store, const QString& name, const QString& directory);
    void open();
    void load();
    void checkOpen() const;
    void append(const BoxNativeFile::Piece* pieces, std::size_t count);
    void compactIfNeeded();
    // rewrite: even without stale frames (after damaged frames were skipped).
    void compact(bool rewrite);
    // A copy of the log as read, before it is cut or rewritten; throws when
    // it cannot be made.
    void keepAside(const char* bytes, qint64 size);
    void releaseFiles();

    BoxStore* m_store;
    QString m_name;
    QString m_directory;
    QString m_logPath;
    QString m_lockPath;
    QString m_damagedCopy;
    bool m_open = false;
    bool m_compacting = false;
    bool m_namesFlushed = false; // the log's and its folder's names are durable
    std::map<BoxKey, Entry> m_entries;
    qint64 m_stale = 0;
    qint64 m_writeOffset = 0;
    BoxNativeFile m_reader;
    BoxNativeFile m_appender;
    BoxNativeFile m_lock;
    BoxFrameCodec::Buffer m_buffer;
};
