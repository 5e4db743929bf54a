#pragma once

#include <QException>
#include <QString>

#include <string>

// A failure the cashier must see: message() is the Arabic text to show
// (for example "الجهاز غير موجود"); what() is the same text in UTF-8.
class StateError : public QException {
public:
    explicit StateError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

    void raise() const override { throw *this; }
    StateError* clone() const override { return new StateError(*this); }

private:
    QString m_message;
    std::string m_utf8;
};
