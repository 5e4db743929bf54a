#include "core/printing/receipt_fonts.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const char* const kFontFiles[] = {
    "NotoNaskhArabic_400Regular.ttf",
    "NotoNaskhArabic_500Medium.ttf",
    "NotoNaskhArabic_700Bold.ttf",
};

// fontconfig reads fonts from files, so the packaged copies are written once
// to a folder only this process uses; it goes away at exit.
QTemporaryDir& fontFolder() {
    static QTemporaryDir dir;
    return dir;
}

// The name fontconfig and FreeType open the file by; empty when there is
// none. On Windows they take names in the system's ANSI code page, which may
// lack the letters of the user's name in %TEMP% (an Arabic name on an English
// Windows): such a path is given in its short form, which is plain ASCII.
QByteArray fontFileName(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
#ifdef Q_OS_WIN
    if (QFile::decodeName(local) == path)
        return local;
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD length = ::GetShortPathNameW(wide.c_str(), shortPath.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    shortPath.resize(length);
    const QString shortName = QString::fromStdWString(shortPath);
    const QByteArray shortLocal = QFile::encodeName(shortName);
    return QFile::decodeName(shortLocal) == shortName ? shortLocal : QByteArray();
#else
    return local;
#endif
}

} // namespace

std::mutex& ReceiptFonts::drawing() {
    static std::mutex mutex;
    return mutex;
}

ReceiptFonts& ReceiptFonts::instance() {
    // If the constructor throws, the static stays unset and the next call tries again.
    static ReceiptFonts fonts;
    return fonts;
}

std::unique_ptr<ReceiptFonts> ReceiptFonts::registerAgain() {
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<ReceiptFonts>(new ReceiptFonts());
}

ReceiptFonts::ReceiptFonts() {
    QTemporaryDir& dir = fontFolder();
    if (!dir.isValid())
        throw PrintError(u"تعذر تجهيز خطوط الإيصال: "_s + dir.errorString());

    FcConfig* config = FcConfigCreate();
    for (const char* name : kFontFiles) {
        const QString file = QString::fromLatin1(name);
        const QString target = dir.filePath(file);
        if (!QFile::exists(target)) {
            QFile source(u":/fonts/"_s + file);
            QFile out(target);
            if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
                out.write(source.readAll()) != source.size() || !out.flush()) {
                FcConfigDestroy(config);
                throw PrintError(u"تعذر تحميل خط الإيصال: "_s + file);
            }
        }
        const QByteArray path = fontFileName(target);
        if (path.isEmpty() ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.constData()))) {
            FcConfigDestroy(config);
            throw PrintError(u"تعذر تحميل خط الإيصال: "_s + file);
        }
    }

    m_fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!m_fontMap) {
        FcConfigDestroy(config);
        throw PrintError(u"تعذر تحميل خطوط الإيصال"_s);
    }
    // The font map keeps its own reference to the configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fontMap), config);
    FcConfigDestroy(config);

    m_context = pango_font_map_create_context(m_fontMap);
    pango_cairo_context_set_resolution(m_context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    pango_context_set_base_dir(m_context, PANGO_DIRECTION_RTL);
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

// Does not run when the constructor throws, which is why the constructor cleans up after itself.
ReceiptFonts::~ReceiptFonts() {
    if (m_context)
        g_object_unref(m_context);
    if (m_fontMap)
        g_object_unref(m_fontMap);
}

QString ReceiptFonts::family() {
    return u"Noto Naskh Arabic"_s;
}

PangoFontDescription* ReceiptFonts::describe(ReceiptFont font, double points) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Noto Naskh Arabic");
    switch (font) {
    case ReceiptFont::Regular:
        pango_font_description_set_weight(desc, PANGO_WEIGHT_NORMAL);
        break;
    case ReceiptFont::Medium:
        pango_font_description_set_weight(desc, PANGO_WEIGHT_MEDIUM);
        break;
    case ReceiptFont::Bold:
        pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
        break;
    }
    // An absolute size is not scaled by the resolution: 10 points become 10240 Pango units.
    pango_font_description_set_absolute_size(desc, points * PANGO_SCALE);
    return desc;
}
