/*
 * Ties a cairo surface to its context so that both are released once, on success, failure or move.
 * The factories choose where the drawing goes: a growing byte array or the caller's pixels. Errors
 * met while drawing stay inside cairo until finish() reads and reports them.
 */
#include "core/printing/cairo_canvas.h"

#include "core/printing/print_error.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// `closure` is the `out` array given to pdf().
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                              static_cast<qsizetype>(length));
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// cairo_create returns a context in an error state rather than null, so a failed surface shows up
// in finish().
CairoCanvas::CairoCanvas(cairo_surface_t* surface)
    : m_surface(surface), m_cr(cairo_create(surface)) {}

CairoCanvas CairoCanvas::pdf(QByteArray* out, double width, double height) {
    return CairoCanvas(cairo_pdf_surface_create_for_stream(appendBytes, out, width, height));
}

CairoCanvas CairoCanvas::pixels(uchar* data, int width, int height, int bytesPerLine) {
    return CairoCanvas(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, bytesPerLine));
}

CairoCanvas::CairoCanvas(CairoCanvas&& other) noexcept
    : m_surface(std::exchange(other.m_surface, nullptr)), m_cr(std::exchange(other.m_cr, nullptr)) {
}

CairoCanvas::~CairoCanvas() {
    release();
}

// Each pointer becomes null as it is released, so the destructor does nothing more after finish().
void CairoCanvas::release() {
    if (m_cr)
        cairo_destroy(std::exchange(m_cr, nullptr));
    if (m_surface)
        cairo_surface_destroy(std::exchange(m_surface, nullptr));
}

void CairoCanvas::finish() {
    // Read before the context is destroyed, since its status goes with it.
    const cairo_status_t status = cairo_status(m_cr);
    cairo_destroy(std::exchange(m_cr, nullptr));
    cairo_surface_finish(m_surface);
    const cairo_status_t surfaceStatus = cairo_surface_status(m_surface);
    // Released before the throw; cr() and surface() are null from here on.
    release();
    if (status != CAIRO_STATUS_SUCCESS || surfaceStatus != CAIRO_STATUS_SUCCESS)
        throw PrintError(u"تعذر إنشاء الإيصال: "_s +
                         QString::fromUtf8(cairo_status_to_string(
                             status != CAIRO_STATUS_SUCCESS ? status : surfaceStatus)));
}
