#pragma once

// Whether standard input is a terminal a person types at, and echo turned
// off there while a password is typed (back on when the guard goes).
bool inputIsTerminal();

class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    unsigned long m_saved = 0;
    bool m_changed = false;
    struct Saved;
    Saved* m_state = nullptr;
};
