#include "core/printing/print_error.h"

#include <utility>

PrintError::PrintError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
