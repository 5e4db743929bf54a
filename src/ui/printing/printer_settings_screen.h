#pragma once

#include "core/printing/category_mapping.h"
#include "core/printing/printer_settings.h"
#include "ui/common/app_context.h"
#include "ui/printing/printer_card.h"

#include <QFuture>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class ToggleSwitch;
class PrinterService;

// "إعدادات الطابعات": the five printers' switches, addresses and categories,
// and the network switch. Edits stay in a working copy until "حفظ الإعدادات"
// or a category dialog's "حفظ" stores them through the printer service. While
// open it follows the catalogue: a deleted category leaves every printer and
// the mapping is stored at once; a renamed one is re-read from the service,
// which has moved it already.
//
// Each card also chooses the printer's system queue and prints a test receipt
// there (or to its address with network printing on), from the page as it
// stands, saved or not. An address that is not a printer address is refused
// on save with a red message.
//
// Controls for tests: "backButton", "networkSwitch", "saveSettingsButton",
// the PrinterCard names, and the PrinterCategoriesDialog it opens.
class PrinterSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(const AppContext& ctx, QWidget* parent = nullptr);

    // The working copy's categories of a printer ("kitchen", ...).
    QStringList categoriesOf(const QString& printerKey) const;

    void _loadSettings();
    void _loadCategoryMappingFromService();
    void _reloadSettings();
    void _reloadCategoryMappings();
    // The category check; `handleRename` re-reads the mapping after a rename.
    void _refreshCategories(bool handleRename = true);
    // Saves the working copy, waits 300 ms and reloads; true when stored.
    QFuture<bool> _saveSettings();
    void _saveSettingsSilently();
    // True when a category had to be removed (a silent save is then started).
    bool _removeDeletedCategoriesFromPrinters(const QStringList& currentNames);
    void _showCategoriesDialog(int printer);
    void _manageKitchenCategories() { _showCategoriesDialog(0); }
    void _manageBaristaCategories() { _showCategoriesDialog(1); }
    void _manageCashierCategories() { _showCategoriesDialog(2); }
    void _manageShishaCategories() { _showCategoriesDialog(3); }
    void _manageBackupCategories() { _showCategoriesDialog(4); }
    void _showSuccessMessage(const QString& text);
    void _showErrorMessage(const QString& text);

private:
    PrinterService& printer() const;
    QStringList currentCategoryNames() const;
    PrinterSettings workingSettings() const;
    CategoryMapping workingMapping() const;
    // The message naming the first printer whose address is not a valid
    // printer address (of all printers, or of one).
    std::optional<QString> invalidAddress(std::optional<int> only = std::nullopt) const;
    void testPrint(int index);
    void redraw();
    void closeScreen();

    AppContext m_ctx;
    // In card order: kitchen, barista, cashier, water pipe, backup.
    QList<PrinterCard::State> m_printers;
    QList<PrinterCard*> m_cards;
    bool m_useNetwork = false;
    QStringList m_known;
    ToggleSwitch* m_network = nullptr;
};
