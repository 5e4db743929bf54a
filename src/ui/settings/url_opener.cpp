#include "ui/settings/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool canOpen(const QUrl& url) override {
        // Only web pages: anything else in the configuration is a mistake,
        // not something to hand to the system.
        return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
    }
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

UrlOpener& UrlOpener::system() {
    static DesktopUrlOpener opener;
    return opener;
}
