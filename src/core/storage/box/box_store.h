#pragma once

#include "core/storage/box/box.h"
#include "core/storage/box/box_error.h"

#include <QString>

#include <map>
#include <memory>

// The key-value box store: named boxes, each an append-only log file in one
// home directory (see box.h for a single box and box_frame_codec.h for the
// bytes).
//
// All calls are synchronous and meant for the UI thread; each returns when its
// file work is done. Failures throw BoxError; the caller tells them apart by
// BoxError::kind() or, where it must, by the text:
//   - Kind::Locked: another process holds the box, text "lock failed, path = '<dir>/<name>.lock'
//     (OS Error: ..., errno = ...)" (on Windows the OS text says the process "cannot access the
//     file");
//   - Kind::Access: permission denied on the directory or a file, text
//     "Cannot open file, path = ..." / "Cannot create directory, path = ...";
//   - Kind::Corrupt: a damaged frame inside the log, e.g. "Not enough bytes available.";
//   - Kind::Closed: "Box has already been closed.".
//
//   BoxStore::instance().init(dir);
//   auto box = BoxStore::instance().openBox(u"reservationsBox"_s);
//   box->put(u"reservations"_s, BoxValue::fromText(json));
//   QString json = box->get(u"reservations"_s).value_or(BoxValue()).toText();
class BoxStore {
public:
    BoxStore() = default;
    ~BoxStore(); // closes every open box
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // The process-wide store.
    static BoxStore& instance();

    // Sets the home directory (a trailing separator is dropped). The directory
    // is created, with its parents, when a box is opened. Open boxes stay where
    // they are.
    void init(const QString& homeDirectory);
    QString homeDirectory() const { return m_home; }
    // Where a damaged box log is copied before it is cut or rewritten.
    // Default: the folder above the home directory (the home directory is a
    // per-process folder that a later start removes).
    void setAsideDirectory(const QString& directory) { m_aside = directory; }
    QString asideDirectory() const;

    // Opens the box of that name (lower-cased), or hands out the open one.
    std::shared_ptr<Box> openBox(const QString& name);
    // The open box of that name, or null.
    std::shared_ptr<Box> box(const QString& name) const;
    bool isBoxOpen(const QString& name) const;
    // Closing a box that is not open does nothing.
    void closeBox(const QString& name);
    void closeAll();

    // The name a box is stored under. Throws BoxError (InvalidValue) for a
    // name that would leave the home directory or is empty.
    static QString normalizedName(const QString& name);

private:
    friend class Box;
    void forget(const Box* box);

    QString m_home;
    QString m_aside;
    std::map<QString, std::shared_ptr<Box>> m_boxes;
};
