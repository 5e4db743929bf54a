#pragma once

#include <QString>

#include <optional>

// What the receipt needs of one ordered item.
struct ReceiptLine {
    QString name;
    double price = 0.0;
    qint64 quantity = 0;
    std::optional<QString> notes;
};
