#include "core/storage/box/box.h"

#include "core/common/log.h"
#include "core/storage/box/box_error.h"
#include "core/storage/box/box_store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compaction copies live frames through buffers of this size.
constexpr std::size_t kCopyBufferSize = 64000;
// Compact when more than this many frames are stale and they are more than
// kMaxStaleRatio of the live keys.
constexpr qint64 kMaxStaleFrames = 60;
constexpr double kMaxStaleRatio = 0.15;

} // namespace

QString Box::logExtension() {
    return u".box"_s;
}

QString Box::lockExtension() {
    return u".lock"_s;
}

Box::Box(BoxStore* store, const QString& name, const QString& directory)
    : m_store(store), m_name(name), m_directory(directory),
      m_logPath(QString(directory + u'/' + name + logExtension())),
      m_lockPath(QString(directory + u'/' + name + lockExtension())) {}

Box::~Box() {
    m_store = nullptr;
    close();
}

void Box::open() {
    BoxNativeFile::makeDirectories(m_directory);

    // The lock comes first, so that a second process never touches the files
    // (a compaction file in particular) of a box that another one holds.
    for (int attempt = 0;; ++attempt) {
        // Emptied only once it is ours: the holder's lock may forbid changing it.
        m_lock.open(m_lockPath, BoxNativeFile::Mode::Write);
        try {
            m_lock.lockExclusive();
            m_lock.truncate(0);
        } catch (...) {
            m_lock.close(); // not ours to delete
            throw;
        }
        // A holder that closed meanwhile deletes the lock file; a lock on the
        // deleted file would not keep out the next process.
        if (m_lock.refersToPath() || attempt == 3)
            break;
        m_lock.close();
    }

    try {
        const QString compactPath = QString(m_logPath + u'c');
        if (BoxNativeFile::exists(m_logPath)) {
            // A compaction that did not finish: the log is still whole.
            if (BoxNativeFile::exists(compactPath))
                BoxNativeFile::remove(compactPath);
        } else if (BoxNativeFile::exists(compactPath)) {
            qCInfo(lcBox).noquote() << "Restoring compacted file.";
            BoxNativeFile::rename(compactPath, m_logPath);
        }
        m_appender.open(m_logPath, BoxNativeFile::Mode::Append); // creates an empty log
        m_reader.open(m_logPath, BoxNativeFile::Mode::Read);
        load();
    } catch (...) {
        m_entries.clear();
        releaseFiles();
        throw;
    }
    m_open = true;
}

void Box::load() {
    const qint64 size = m_reader.size();
    if (size > maxLogBytes)
        throw BoxError::corrupt(
            u"Box log of %1 bytes is larger than any box may be: %2"_s.arg(size).arg(m_logPath));
    // The log is mapped rather than copied: opening is mostly checksumming,
    // and a copy of a large log would cost about as much again.
    QFile mapped(m_logPath);
    const char* bytes = nullptr;
    uchar* view = nullptr;
    if (size > 0 && mapped.open(QIODevice::ReadOnly)) {
        view = mapped.map(0, size);
        bytes = reinterpret_cast<const char*>(view);
    }
    std::unique_ptr<char[]> copy;
    qint64 have = size;
    if (!bytes) {
        copy = std::make_unique_for_overwrite<char[]>(std::size_t(std::max<qint64>(size, 1)));
        have = 0;
        while (have < size) {
            const std::size_t got =
                m_reader.readAt(have, copy.get() + have, std::size_t(size - have));
            if (got == 0)
                break;
            have += qint64(got);
        }
        bytes = copy.get();
    }
    const BoxFrameCodec::ScanResult scan = BoxFrameCodec::scanRecovering(bytes, have);
    // Nothing is cut or rewritten before the file is kept aside as it is.
    if (scan.damaged || scan.end < size)
        keepAside(bytes, have);

    // Replay the frames in file order; only the values that survive are built.
    std::map<BoxKey, const BoxFrameCodec::Frame*> live;
    qint64 stale = 0;
    for (const BoxFrameCodec::Frame& f : scan.frames) {
        if (f.deleted) {
            if (live.erase(f.key))
                ++stale;
        } else {
            auto [it, inserted] = live.try_emplace(f.key, &f);
            if (!inserted) {
                it->second = &f;
                ++stale;
            }
        }
    }
    m_entries.clear();
    for (const auto& [key, f] : live) {
        const char* value = bytes + f->valueOffset;
        const qint64 valueSize = f->offset + f->length - 4 - f->valueOffset;
        m_entries.emplace(
            key, Entry{BoxFrameCodec::decodeValue(value, valueSize), f->offset, f->length});
    }
    m_stale = stale;
    m_writeOffset = scan.end;

    // Windows refuses to cut a file that has a view mapped, and closing the
    // file leaves its views mapped there.
    if (view)
        mapped.unmap(view);
    mapped.close();
    copy.reset();

    if (scan.damaged) {
        // The sound frames are written anew without the damaged ones, so
        // that the next opening finds a whole log.
        qCWarning(lcBox).noquote() << "Recovering corrupted box.";
        m_open = true;
        try {
            compact(true);
        } catch (...) {
            m_open = false;
            throw;
        }
        m_open = false;
    } else if (scan.end < size) {
        qCWarning(lcBox).noquote() << "Recovering corrupted box.";
        m_appender.truncate(scan.end);
    }
}

void Box::keepAside(const char* bytes, qint64 size) {
    const QString folder = m_store ? m_store->asideDirectory() : QString();
    if (folder.isEmpty())
        throw BoxError(
            BoxError::Kind::Io,
            QString(u"Damaged box not opened, no folder to keep it aside: "_s + m_logPath));
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    QString aside = QString(folder + u'/' + m_name + logExtension() + u".damaged-"_s + stamp);
    for (int n = 2; BoxNativeFile::exists(aside); ++n)
        aside = QString(folder + u'/' + m_name + logExtension() + u".damaged-"_s + stamp + u'-' +
                        QString::number(n));
    // Byte for byte, flushed: the box is cut or rewritten right after.
    BoxNativeFile out;
    try {
        BoxNativeFile::makeDirectories(folder);
        out.open(aside, BoxNativeFile::Mode::Truncate);
        out.write(bytes, std::size_t(size));
        out.sync();
        out.close();
        // Its name too: the cashier is told where the copy is.
        BoxNativeFile::syncDirectory(folder);
    } catch (const BoxError& e) {
        out.close();
        try {
            BoxNativeFile::remove(aside);
        } catch (const BoxError&) {
        }
        // Not cut while its only copy is the damaged file itself.
        throw BoxError(e.kind(), QString(u"Damaged box not opened, it could not be kept aside: "_s +
                                         e.message()));
    }
    qCWarning(lcBox).noquote() << "Damaged box kept aside as" << aside;
    m_damagedCopy = aside;
}

std::vector<BoxValue> Box::earlierValues(const BoxKey& key) const {
    checkOpen();
    const qint64 size = m_writeOffset;
    std::unique_ptr<char[]> bytes =
        std::make_unique_for_overwrite<char[]>(std::size_t(std::max<qint64>(size, 1)));
    qint64 have = 0;
    while (have < size) {
        const std::size_t got = m_reader.readAt(have, bytes.get() + have, std::size_t(size - have));
        if (got == 0)
            break;
        have += qint64(got);
    }
    const BoxFrameCodec::ScanResult scan = BoxFrameCodec::scanRecovering(bytes.get(), have);
    std::vector<const BoxFrameCodec::Frame*> frames;
    for (const BoxFrameCodec::Frame& f : scan.frames) {
        if (!(f.key == key))
            continue;
        if (f.deleted)
            frames.clear();
        else
            frames.push_back(&f);
    }
    // The newest is the live value.
    if (!frames.empty())
        frames.pop_back();
    std::vector<BoxValue> values;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const BoxFrameCodec::Frame& f = **it;
        values.push_back(BoxFrameCodec::decodeValue(bytes.get() + f.valueOffset,
                                                    f.offset + f.length - 4 - f.valueOffset));
    }
    return values;
}

void Box::checkOpen() const {
    if (!m_open)
        throw BoxError::closed();
}

std::optional<BoxValue> Box::get(const BoxKey& key) const {
    checkOpen();
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.value;
}

BoxValue Box::get(const BoxKey& key, const BoxValue& defaultValue) const {
    return get(key).value_or(defaultValue);
}

bool Box::containsKey(const BoxKey& key) const {
    checkOpen();
    return m_entries.contains(key);
}

std::vector<BoxKey> Box::keys() const {
    checkOpen();
    std::vector<BoxKey> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.push_back(entry.first);
    return result;
}

qsizetype Box::length() const {
    checkOpen();
    return qsizetype(m_entries.size());
}

// Hands one frame to the OS. A failed write may have left part of the frame
// behind; it is cut off again, or the next whole frames would sit behind
// garbage and be dropped by the next opening.
void Box::append(const BoxNativeFile::Piece* pieces, std::size_t count) {
    try {
        m_appender.writeGathered(pieces, count);
    } catch (...) {
        try {
            m_appender.truncate(m_writeOffset);
        } catch (const BoxError& e) {
            qCWarning(lcBox).noquote()
                << "Could not cut a failed write off the log:" << e.message();
        }
        throw;
    }
}

void Box::put(const BoxKey& key, const BoxValue& value) {
    checkOpen();
    m_buffer.clear();
    quint32 length = 0;
    if (const QByteArray* utf8 = value.utf8Text()) {
        // The text goes out from the caller's bytes, between its head and CRC.
        length = BoxFrameCodec::encodeTextHead(m_buffer, key, value);
        const std::size_t head = m_buffer.size() - 4;
        const BoxNativeFile::Piece pieces[] = {{m_buffer.data(), head},
                                               {utf8->constData(), std::size_t(utf8->size())},
                                               {m_buffer.data() + head, 4}};
        append(pieces, 3);
    } else {
        length = BoxFrameCodec::encode(m_buffer, key, &value);
        const BoxNativeFile::Piece frame{m_buffer.data(), length};
        append(&frame, 1);
    }

    auto [it, inserted] = m_entries.try_emplace(key);
    it->second = Entry{value, m_writeOffset, length};
    m_writeOffset += length;
    if (!inserted)
        ++m_stale;
    compactIfNeeded();
}

void Box::remove(const BoxKey& key) {
    checkOpen();
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    m_buffer.clear();
    const quint32 length = BoxFrameCodec::encode(m_buffer, key, nullptr);
    const BoxNativeFile::Piece frame{m_buffer.data(), length};
    append(&frame, 1);
    m_entries.erase(it);
    m_writeOffset += length;
    ++m_stale;
    compactIfNeeded();
}

void Box::flush() {
    checkOpen();
    m_appender.sync();
    if (m_namesFlushed)
        return;
    // The log may be new, and so may the folder it is in.
    BoxNativeFile::syncDirectory(m_directory);
    BoxNativeFile::syncDirectory(QFileInfo(m_directory).absolutePath());
    m_namesFlushed = true;
}

void Box::compactIfNeeded() {
    if (m_stale <= kMaxStaleFrames)
        return;
    if (!m_entries.empty() && double(m_stale) / double(m_entries.size()) <= kMaxStaleRatio)
        return;
    // The frame is written already; a failed compaction leaves the log as it
    // was, so it is reported here and the put stands.
    try {
        compact();
    } catch (const BoxError& e) {
        qCWarning(lcBox).noquote() << e.message();
    }
}

void Box::compact() {
    compact(false);
}

void Box::compact(bool rewrite) {
    checkOpen();
    if (m_compacting || (m_stale == 0 && !rewrite))
        return;
    m_compacting = true;
    const auto done = qScopeGuard([this] { m_compacting = false; });

    std::vector<Entry*> frames;
    frames.reserve(m_entries.size());
    for (auto& [key, entry] : m_entries) {
        if (entry.offset >= 0)
            frames.push_back(&entry);
    }
    std::sort(frames.begin(), frames.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    const QString compactPath = QString(m_logPath + u'c');
    {
        BoxNativeFile out;
        try {
            out.open(compactPath, BoxNativeFile::Mode::Truncate);
            BoxFrameCodec::Buffer buffer;
            buffer.reserve(kCopyBufferSize);
            for (const Entry* f : frames) {
                qint64 at = f->offset;
                qint64 left = f->length;
                while (left > 0) {
                    const std::size_t want =
                        std::min<std::size_t>(std::size_t(left), kCopyBufferSize - buffer.size());
                    const std::size_t got = m_reader.readAt(at, buffer.grow(want), want);
                    buffer.setSize(buffer.size() - want + got);
                    if (got == 0)
                        throw BoxError(BoxError::Kind::Io,
                                       u"Could not compact box: Unexpected EOF."_s);
                    at += qint64(got);
                    left -= qint64(got);
                    if (buffer.size() >= kCopyBufferSize) {
                        out.write(buffer.data(), buffer.size());
                        buffer.clear();
                    }
                }
            }
            out.write(buffer.data(), buffer.size());
            // The new log replaces the old one by rename: its bytes must be on
            // disk first, or a crash could leave an empty log behind.
            out.sync();
            out.close();
        } catch (...) {
            out.close();
            try {
                BoxNativeFile::remove(compactPath);
            } catch (const BoxError&) {
                // The next opening deletes it.
            }
            throw;
        }
    }

    m_reader.close();
    m_appender.close();
    try {
        BoxNativeFile::rename(compactPath, m_logPath);
        // Until the folder holds the new name, a power cut brings the old log
        // back, without what is appended to the new one from now on.
        BoxNativeFile::syncDirectory(m_directory);
    } catch (...) {
        // The old log is untouched; keep using it.
        m_appender.open(m_logPath, BoxNativeFile::Mode::Append);
        m_reader.open(m_logPath, BoxNativeFile::Mode::Read);
        throw;
    }
    try {
        m_appender.open(m_logPath, BoxNativeFile::Mode::Append);
        m_reader.open(m_logPath, BoxNativeFile::Mode::Read);
        m_writeOffset = m_appender.size();
    } catch (...) {
        // Without its log the box cannot go on; the next opening reads the new one.
        close();
        throw;
    }

    qint64 offset = 0;
    for (Entry* f : frames) {
        f->offset = offset;
        offset += f->length;
    }
    m_stale = 0;
}

void Box::releaseFiles() {
    m_reader.close();
    m_appender.close();
    if (m_lock.isOpen()) {
        m_lock.close();
        try {
            BoxNativeFile::remove(m_lockPath);
        } catch (const BoxError& e) {
            qCWarning(lcBox).noquote() << e.message();
        }
    }
}

void Box::close() {
    if (!m_open)
        return;
    m_open = false;
    if (m_store)
        m_store->forget(this);
    releaseFiles();
}
