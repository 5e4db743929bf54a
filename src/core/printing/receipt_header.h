#pragma once

#include <QString>

class Preferences;

// The lounge's own name and phone at the top of every receipt, set by the
// owner in the settings. Stored as prefkeys::loungeName and loungePhone; with no
// name stored the receipt keeps its usual "VELTRA GAME", and no phone line is
// printed without a phone.
struct ReceiptHeader {
    static inline const QString defaultName = QStringLiteral("VELTRA GAME");

    QString name = defaultName;
    QString phone;

    // Blank texts read as not set.
    static ReceiptHeader from(const Preferences& prefs);
    // Stores both (trimmed; a blank name removes the key) and commits.
    // False when the preferences could not be written.
    bool store(Preferences& prefs) const;

    friend bool operator==(const ReceiptHeader&, const ReceiptHeader&) = default;
};
