/*
 * Builds the errors of the box store, each a kind to branch on plus a finished message. fromOs
 * sorts an operating-system code into Access or Io and puts the text from osErrorText into the
 * message. The code is passed in, so nothing here depends on the thread's current error state.
 */
#include "core/storage/box/box_error.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

BoxError::BoxError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind) {}

BoxError BoxError::closed() {
    return BoxError(Kind::Closed, u"Box has already been closed."_s);
}

BoxError BoxError::corrupt(const QString& message) {
    return BoxError(Kind::Corrupt, message);
}

QString BoxError::osErrorText(int osError) {
#ifdef _WIN32
    wchar_t* text = nullptr;
    // Windows allocates the text, hence the LocalFree below; without IGNORE_INSERTS, placeholders
    // such as %1 would be looked up in arguments that are not passed.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(osError), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // A count of 0 means no text was found, so the bare number stands in.
    QString result = n ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed()
                       : QString::number(osError);
    if (text)
        LocalFree(text);
    return result;
#else
    return QString::fromLocal8Bit(std::strerror(osError));
#endif
}

BoxError BoxError::fromOs(const QString& what, const QString& path, int osError) {
#ifdef _WIN32
    const bool denied = osError == ERROR_ACCESS_DENIED;
#else
    const bool denied = osError == EACCES || osError == EPERM;
#endif
    const QString text =
        QString(what + u", path = '"_s + QDir::toNativeSeparators(path) + u"' (OS Error: "_s +
                osErrorText(osError) + u", errno = "_s + QString::number(osError) + u")"_s);
    return BoxError(denied ? Kind::Access : Kind::Io, text);
}
