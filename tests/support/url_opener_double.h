#pragma once

#include "ui/settings/url_opener.h"

#include <QList>
#include <QUrl>

#include <stdexcept>

namespace testsupport {

// Says whatever the test wants about opening addresses and records what
// was opened.
class UrlOpenerDouble final : public UrlOpener {
public:
    enum class Mode { Opens, CannotOpen, OpenRefused, Throws };

    explicit UrlOpenerDouble(Mode mode = Mode::Opens) : mode(mode) {}

    bool canOpen(const QUrl& url) override {
        asked.append(url);
        if (mode == Mode::Throws)
            throw std::runtime_error("no launcher");
        return mode != Mode::CannotOpen;
    }
    bool open(const QUrl& url) override {
        opened.append(url);
        return mode != Mode::OpenRefused;
    }

    Mode mode;
    QList<QUrl> asked;
    QList<QUrl> opened;
};

} // namespace testsupport
