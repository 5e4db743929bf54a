#pragma once

#include <QLineEdit>

#include <optional>

// A one-line amount field that lets only number characters in, whether typed
// or pasted. Digits keeps 0-9. Decimal also keeps "." and "-", so that a typed
// "-5" or "1.2" stays what it is and the dialog's check judges it, instead of
// the field quietly turning it into another number. Eastern Arabic digits
// (from an Arabic keyboard) become 0-9. Text the program sets, such as an
// entry's "750.0", is left as it is.
class AmountField final : public QLineEdit {
    Q_OBJECT
public:
    enum class Mode { Digits, Decimal };

    explicit AmountField(Mode mode, QWidget* parent = nullptr);

    // The text read as a decimal number when it is a finite number above 0.
    std::optional<double> amount() const;
    static std::optional<double> parseAmount(const QString& text);

private:
    void filterTyped(const QString& text);

    Mode m_mode;
};
