#pragma once

#include <QString>

#include <stdexcept>

// Every failure of the box store. Callers that must react differently look at
// kind(); the state store also matches the text, so the texts of the lock and
// access failures follow the usual "what, path = '...' (OS Error: ...)" form.
class BoxError : public std::runtime_error {
public:
    enum class Kind {
        Closed,         // "Box has already been closed."
        Locked,         // another process holds the box's lock file
        Access,         // permission denied on the directory or a box file
        Io,             // any other operating-system failure
        Corrupt,        // a frame that passes its checksum but cannot be read
        InvalidValue,   // a key or value that cannot be written
        NotInitialised, // no home directory was set
    };

    BoxError(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

    // The usual texts.
    static BoxError closed();
    static BoxError corrupt(const QString& message);
    // An operating-system failure: "<what>, path = '<path>' (OS Error: <text>, errno = <n>)".
    // Permission errors become Kind::Access, the rest Kind::Io.
    static BoxError fromOs(const QString& what, const QString& path, int osError);
    // The text of an OS error code (errno on POSIX, GetLastError() on Windows).
    static QString osErrorText(int osError);

private:
    Kind m_kind;
};
