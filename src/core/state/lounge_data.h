#pragma once

#include "core/common/ordered_map.h"
#include "core/common/ordered_set.h"
#include "core/state/device_data.h"
#include "core/state/ledger_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// Everything AppState holds, as one plain value: what the state store writes
// and what a load replaces. Maps keep insertion order, which is the order the
// stored documents list their keys in.
//
// A default-constructed LoungeData is the state of a fresh AppState: no
// devices, default hourly price 1500.0, the console price table of Arabia 1-8,
// empty catalogue and ledgers, dark mode on.
struct LoungeData {
    using PriceMap = OrderedMap<QString, double>;

    OrderedMap<QString, DeviceData> devices;
    OrderedSet<QString> deletedDevices;
    double pcPrice = 1500.0;
    PriceMap pcPrices;
    PriceMap tablePrices;
    // device name -> ("single" -> hourly price, "multi" -> hourly price)
    OrderedMap<QString, PriceMap> ps4Prices = initialPs4Prices();
    // category name -> item names in display order
    OrderedMap<QString, QStringList> customCategories;
    QList<LedgerEntry> todayExpenses;
    QList<LedgerEntry> manualRevenues;
    // "yyyy-MM" keys of closed months
    OrderedSet<QString> completedMonths;
    QList<LedgerEntry> debts;
    OrderedMap<QString, QString> defaultCategoryNames;
    // item name -> unit price
    PriceMap orderPrices;
    bool isDarkMode = true;

    static OrderedMap<QString, PriceMap> initialPs4Prices();
    // {"single": single, "multi": multi}
    static PriceMap consolePrices(double single, double multi);

    // The "devices" object: name -> DeviceData object, in map order.
    nlohmann::ordered_json devicesJson() const;
    // Reads a "devices" object; throws JsonFormatError (a non-object, or any
    // record that does not read, fails the whole map).
    static OrderedMap<QString, DeviceData> devicesFromJson(const nlohmann::ordered_json& json);
};
