#include "ui/common/icon_font.h"

#include "core/common/log.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QResource>

using namespace Qt::StringLiterals;

namespace {

QString& iconFamily() {
    static QString family;
    return family;
}

// The packaged fonts are stored uncompressed, so the font database reads them
// where they lie in the program instead of copying 1.8 MB at every start.
int addPackagedFont(const QString& name) {
    const QResource font(u":/assets/fonts/"_s + name + u".ttf"_s);
    if (!font.isValid())
        return -1;
    if (font.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(font.fileName());
    return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(font.data()), static_cast<qsizetype>(font.size())));
}

} // namespace

void IconFont::ensureLoaded() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QStringList fonts{u"VeltraSans-Regular"_s, u"VeltraSans-Bold"_s, u"NotoSans-Regular"_s,
                            u"NotoSans-Bold"_s};
    for (const QString& f : fonts)
        if (addPackagedFont(f) < 0)
            qCWarning(lcUi).noquote() << "⚠️ font not loaded:" << f;
    const int id = addPackagedFont(u"MaterialIcons-Regular"_s);
    iconFamily() = QFontDatabase::applicationFontFamilies(id).value(0, u"Veltra Symbols"_s);
}

QString IconFont::family() {
    ensureLoaded();
    return iconFamily();
}

QFont IconFont::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPixmap IconFont::pixmap(char16_t glyph, int size, const QColor& color, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(size));
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text(glyph));
    return pm;
}

QIcon IconFont::icon(char16_t glyph, const QColor& color, int size) {
    return QIcon(pixmap(glyph, size, color, 2.0));
}

QLabel* IconFont::label(char16_t glyph, int size, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(font(size));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(size + 4, size + 4);
    l->setAttribute(Qt::WA_TranslucentBackground);
    setLabel(l, glyph, color);
    return l;
}

void IconFont::setLabel(QLabel* label, char16_t glyph, const QColor& color) {
    label->setText(text(glyph));
    label->setStyleSheet(
        QString(u"color: "_s + color.name(QColor::HexArgb) + u"; background: transparent;"_s));
}
