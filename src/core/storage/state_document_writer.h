#pragma once

#include "core/common/local_date_time.h"
#include "core/state/lounge_data.h"

#include <QHash>
#include <QString>

#include <string>
#include <unordered_map>

// Writes the state's JSON texts for a save: the whole-state and emergency
// documents and the box values, which are the same parts. Each part is turned
// into text once per save, and what did not change since the last save (a
// device record, a ledger entry) is not turned into text again: a busy day
// holds thousands of ledger entries while a save usually changes one device.
// The texts are exactly what nlohmann's compact dump of the documents gives.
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

    void updateDevices(const OrderedMap<QString, DeviceData>& devices);
    static void updateList(const QList<LedgerEntry>& list, CachedList& cache, std::string& out);

    Parts m_parts;
    QHash<QString, CachedDevice> m_devices;
    CachedList m_expenses;
    CachedList m_revenues;
    CachedList m_debts;
};
