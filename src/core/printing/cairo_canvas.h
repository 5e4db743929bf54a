#pragma once

#include <QByteArray>

using cairo_t = struct _cairo;
using cairo_surface_t = struct _cairo_surface;

// A cairo surface and its drawing context, made and destroyed together, so
// the PDF and the thermal picture share one create, draw, check and destroy.
class CairoCanvas {
public:
    // A PDF of pages `width` by `height` points, appended to `out` as cairo
    // writes it (`out` outlives the canvas).
    static CairoCanvas pdf(QByteArray* out, double width, double height);
    // 32-bit pixels (0xXXRRGGBB) in the caller's buffer, drawn in place.
    static CairoCanvas pixels(uchar* data, int width, int height, int bytesPerLine);

    CairoCanvas(CairoCanvas&& other) noexcept;
    CairoCanvas& operator=(CairoCanvas&&) = delete;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;
    ~CairoCanvas();

    cairo_t* cr() const { return m_cr; }
    cairo_surface_t* surface() const { return m_surface; }

    // Ends drawing: everything reaches the PDF or the buffer. Throws PrintError
    // ("تعذر إنشاء الإيصال: ...") when cairo failed on the way.
    void finish();

private:
    explicit CairoCanvas(cairo_surface_t* surface);
    void release();

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
};
