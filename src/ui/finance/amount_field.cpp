#include "ui/finance/amount_field.h"

#include "core/common/typed_number.h"

#include <cmath>

using namespace Qt::StringLiterals;

AmountField::AmountField(Mode mode, QWidget* parent) : QLineEdit(parent), m_mode(mode) {
    setInputMethodHints(mode == Mode::Digits ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    // Numbers read left to right even in a right-to-left dialog.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, &AmountField::filterTyped);
}

std::optional<double> AmountField::amount() const {
    return parseAmount(text());
}

std::optional<double> AmountField::parseAmount(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

void AmountField::filterTyped(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    int cursor = cursorPosition();
    const int typedCursor = cursor;
    const QString latin = typednumber::latinDigits(text);
    for (qsizetype i = 0; i < latin.size(); ++i) {
        const QChar c = latin.at(i);
        const bool keep =
            (c >= u'0' && c <= u'9') || (m_mode == Mode::Decimal && (c == u'.' || c == u'-'));
        if (keep)
            kept.append(c);
        else if (i < typedCursor)
            --cursor;
    }
    if (kept == text)
        return;
    setText(kept);
    setCursorPosition(cursor);
}
