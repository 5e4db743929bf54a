#pragma once

#include <QException>
#include <QFuture>
#include <QString>

// A failure of printing or of saving the printer settings. The message is the
// text a screen may show, so it is Arabic where the cashier can see it; the
// detail is the system's own wording of the failure, for the log only.
class PrintError : public QException {
public:
    // A printer that told its own state (paper out, cover open) fails with
    // the cause alone; the run names the printer around it.
    enum class Kind { Failure, PrinterState };

    explicit PrintError(QString message, Kind kind = Kind::Failure, QString detail = {});

    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    void raise() const override { throw *this; }
    PrintError* clone() const override { return new PrintError(*this); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_utf8;
    Kind m_kind = Kind::Failure;
};

// A hand-over that has already failed with `message`.
QFuture<void> failedPrint(const QString& message);

// A path or address inside an Arabic message, isolated as left-to-right text
// so that its slashes and colons stay where they are written.
inline QString leftToRight(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}
