#include "ui/common/font_warmup.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

// Qt finds fonts through fontconfig on every system but Windows. fontconfig
// is safe to start from any thread; a second start, from Qt, only finds it
// started.
FontWarmup::FontWarmup() {
#ifndef _WIN32
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontWarmup::~FontWarmup() {
    wait();
}

void FontWarmup::wait() {
    if (m_thread.joinable())
        m_thread.join();
}
