#pragma once

#include <QString>

#include <memory>
#include <mutex>

using PangoContext = struct _PangoContext;
using PangoFontMap = struct _PangoFontMap;
using PangoFontDescription = struct _PangoFontDescription;

enum class ReceiptFont { Regular, Medium, Bold };

// The three weights of the receipt typeface, taken from the program's own font
// files and known to a private fontconfig set, so what prints never depends
// on the fonts installed on the machine.
class ReceiptFonts {
public:
    // Registers the fonts on first use; throws PrintError when they cannot be
    // obtained.
    static ReceiptFonts& instance();

    // A separate registration of the same fonts, for measuring what
    // obtaining them costs; receipts use instance().
    static std::unique_ptr<ReceiptFonts> registerAgain();

    ~ReceiptFonts();
    ReceiptFonts(const ReceiptFonts&) = delete;
    ReceiptFonts& operator=(const ReceiptFonts&) = delete;

    // A layout context in points, right to left, without hinting so that
    // measured widths are the printed widths.
    PangoContext* context() const { return m_context; }
    // A new description; free it with pango_font_description_free.
    static PangoFontDescription* describe(ReceiptFont font, double points);

    static QString family();

    // The one context serves the UI thread's PDFs and the print workers'
    // drawings, one drawing at a time: held while a receipt is laid out and
    // drawn.
    static std::mutex& drawing();

private:
    ReceiptFonts();

    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
};
