/*
 * Opens one shared library on first demand and hands out a single function from it. The calls to
 * entry(), error() and preload() all funnel through the once flag into _open(), so whichever comes
 * first does the work and a concurrent caller waits for its result.
 */
#include "core/common/stack_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThreadPool>

using namespace Qt::StringLiterals;

StackLibrary::StackLibrary(QString name, const char* entry, const QLoggingCategory& (*category)())
    : m_name(std::move(name)), m_entryName(entry), m_category(category) {}

QStringList StackLibrary::searchFolders() {
    const QString bin = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(bin + u"/../lib/veltra-cashier"_s), bin};
}

StackLibrary::~StackLibrary() = default;

QFunctionPointer StackLibrary::entry() {
    std::call_once(m_once, [this] { _open(); });
    return m_entry;
}

QString StackLibrary::error() {
    entry();
    return m_error;
}

void StackLibrary::preload() {
    // The task keeps a bare pointer to this object, which must therefore outlive it.
    QThreadPool::globalInstance()->start([this] { entry(); });
}

void StackLibrary::_open() {
    // A library the process already holds (a test or benchmark links it) is
    // found by its plain name; a plain name never searches the working folder.
    QStringList candidates;
    for (const QString& folder : searchFolders())
        candidates << folder + u'/' + m_name;
    candidates << m_name;
    QString lastError;
    for (const QString& candidate : std::as_const(candidates)) {
        auto* library = new QLibrary(candidate);
        if (library->load()) {
            m_entry = library->resolve(m_entryName);
            if (m_entry) {
                m_library.reset(library);
                return;
            }
            // Read before unload(), so that the text is still the reason resolve() failed.
            lastError = library->errorString();
            library->unload();
        } else {
            lastError = library->errorString();
        }
        delete library;
    }
    // Only the last candidate's reason survives, that of the plain name; what went wrong in the
    // folders before it is overwritten.
    m_error = lastError;
    qCWarning(m_category).noquote() << u"❌ library %1 not opened: %2"_s.arg(m_name, m_error);
}
