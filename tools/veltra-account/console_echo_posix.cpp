#include "console_echo.h"

#include <termios.h>
#include <unistd.h>

struct EchoOff::Saved {
    termios mode{};
};

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

EchoOff::EchoOff() : m_state(new Saved) {
    if (tcgetattr(STDIN_FILENO, &m_state->mode) != 0)
        return;
    termios quiet = m_state->mode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    m_changed = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

EchoOff::~EchoOff() {
    if (m_changed)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_state->mode);
    delete m_state;
}
