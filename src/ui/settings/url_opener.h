#pragma once

class QUrl;

// Opens web addresses in the external browser. The about dialog asks through
// this so that a test can stand in for the system.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the address can be opened at all on this machine.
    virtual bool canOpen(const QUrl& url) = 0;
    // False when the system refused to open it.
    virtual bool open(const QUrl& url) = 0;

    // The system's opener (QDesktopServices).
    static UrlOpener& system();
};
