#pragma once

#include "core/common/local_date_time.h"
#include "core/state/lounge_data.h"

#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>

// Writes the state's JSON texts for a save: the whole-state and emergency
// documents and the box values, which are the same parts. Each part is turned
// into text once per save, and what did not change since the last save (a
// device record, a ledger entry) is not turned into text again: a busy day
// holds thousands of ledger entries while a save usually changes one device.
// The texts are what nlohmann's compact dump of the documents gives, with
// numbers in the program's shortest form (json_text.h).
//
// update() refuses (throws) a state that would not read back: a price or an
// amount that is not finite, or a text that is not JSON. The texts of the
// last good update stay then, so the caller writes nothing new and the
// older copies remain.
class StateDocumentWriter {
public:
    struct Parts {
        std::string devices;
        std::string pcPrice;
        std::string ps4Prices;
        std::string pcPrices;
        std::string tablePrices;
        std::string orderPrices;
        std::string customCategories;
        std::string defaultCategoryNames;
        std::string todayExpenses;
        std::string manualRevenues;
        std::string completedMonths;
        std::string debts;
        std::string deletedDevices;
        std::string isDarkMode;
    };

    // Brings every part up to date with data.
    const Parts& update(const LoungeData& data);
    const Parts& parts() const { return m_parts; }

    std::string wholeStateDocument(const LocalDateTime& saveTime) const;
    std::string emergencyDocument(const LocalDateTime& saveTime) const;
    // The "pricesData" box value: pcPrice, ps4Prices, pcPrices, tablePrices.
    std::string pricesObject() const;

private:
    struct CachedDevice {
        DeviceData device;
        std::string text; // "name":{...}
    };
    struct CachedList {
        QList<LedgerEntry> entries;
        std::unordered_map<const void*, std::string> texts; // by entry identity
    };

    std::string devicesPart(const OrderedMap<QString, DeviceData>& devices,
                            QHash<QString, CachedDevice>& next) const;
    // Nothing when the list holds the very entries of the last save.
    static std::optional<std::string> listPart(const QList<LedgerEntry>& list,
                                               const CachedList& cache, const std::string& current,
                                               CachedList& next);

    Parts m_parts;
    QHash<QString, CachedDevice> m_devices;
    CachedList m_expenses;
    CachedList m_revenues;
    CachedList m_debts;
};
