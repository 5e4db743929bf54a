#pragma once

#include <QFunctionPointer>
#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <mutex>

class QLibrary;

// The printing and sound stacks (libcups, cairo, pango; Qt Multimedia and the
// audio libraries under it) are libraries of the program's own, opened on
// first use instead of at start: loading them is most of what a start would
// otherwise wait for before its first frame.
//
// One StackLibrary per library; entry() opens it once, from whichever thread
// asks first, and every later call gets the same answer.
class StackLibrary {
public:
    // `name` without prefix or suffix ("veltra-printing"); `entry` is the
    // C function it exports; a failure to open it is logged under `category`.
    StackLibrary(QString name, const char* entry, const QLoggingCategory& (*category)());
    // Frees the handle only: the library itself stays loaded to the end.
    ~StackLibrary();

    // The entry function, or null when the library cannot be opened; then
    // error() says why.
    QFunctionPointer entry();
    QString error();

    // Opens the library on a worker thread, so that its first use does not
    // wait for the disk.
    void preload();

    // Where the program looks for its libraries: the installed layout
    // (<bin>/../lib/veltra-cashier), then beside the program.
    static QStringList searchFolders();

private:
    void _open();

    QString m_name;
    const char* m_entryName;
    const QLoggingCategory& (*m_category)();
    std::once_flag m_once;
    QFunctionPointer m_entry = nullptr;
    // Never unloaded: the library's code stays in use to the end.
    std::unique_ptr<QLibrary> m_library;
    QString m_error;
};
