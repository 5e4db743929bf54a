#pragma once

#include "core/common/ordered_map.h"
#include "core/printing/print_report.h"
#include "core/state/order_item.h"
#include "ui/common/app_context.h"

#include <QDialog>
#include <QList>

#include <optional>

class PrinterService;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;

// The order entry dialog (800 × 600): priced catalogue items, one tab per
// category, picked into a basket that is handed back on save; it stores
// nothing itself. Opened modally with open() by the orders tab and the direct
// sale page; they read result() once finished() is emitted.
//
// Controls for tests: "orderCategoryTabs"; per item "itemRow_<name>",
// "itemPlus_<name>", "itemMinus_<name>", "itemQuantity_<name>",
// "itemRemove_<name>", "itemPrinter_<name>", for a counted item
// "itemStock_<name>" (what is left, property stockLow at or below its mark); per basket line
// "basketLine_<name>", "basketRemove_<name>"; "basketTotal" (under the list,
// always in sight), "basketEmpty";
// footer "orderCancel", "orderSave", "orderSaveAndPrint"; header "orderClose".
class OrderDialog final : public QDialog {
    Q_OBJECT
public:
    struct CatalogueEntry {
        QString name;
        double price = 0.0;
        friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
    };
    using Catalogue = OrderedMap<QString, QList<CatalogueEntry>>;

    // `orders` are copied into the basket (absent when adding).
    OrderDialog(const AppContext& ctx, const std::optional<QList<OrderItem>>& orders, bool isEdit,
                const QString& deviceName, QWidget* parent = nullptr);

    // The priced catalogue: categories in stored order, each with its items
    // priced above 0; categories without such items are left out.
    static Catalogue categories(const AppState& state);

    const QList<OrderItem>& basket() const { return m_basket; }
    // What the dialog closed with: the basket, or none (cancel, close).
    const std::optional<QList<OrderItem>>& result() const { return m_result; }

    void _addOrUpdateOrder(const QString& name, qint64 quantity, double price);
    void _removeOrder(const QString& name);
    void _saveOnly();
    void _saveAndPrint();
    // Closes once: later calls while the first close is pending do nothing.
    void _safePop(const std::optional<QList<OrderItem>>& result);

public Q_SLOTS:
    void reject() override;

private:
    void rebuild();
    QWidget* buildItems(const Catalogue& catalogue);
    QWidget* buildBasket();
    const OrderItem* inBasket(const QString& name) const;
    // How many more of the item the basket holds than it opened with.
    qint64 pickedBeyondOpened(const QString& name) const;
    std::optional<QString> categoryOf(const QString& item) const;
    PrinterService& printer() const;

    AppContext m_ctx;
    bool m_isEdit = false;
    QString m_deviceName;
    QList<OrderItem> m_basket;
    // The basket as the dialog opened with it: Escape asks before dropping
    // anything picked since.
    QList<OrderItem> m_opened;
    std::optional<QList<OrderItem>> m_result;
    bool m_closing = false;
    // The receipts are on their way: the footer says so, and nothing closes
    // the dialog before they are through.
    bool m_printing = false;
    QPushButton* m_savePrint = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    // Printers that did not print the basket, told once the dialog is closed.
    std::optional<PrintReport> m_failedPrint;
    QTabBar* m_tabs = nullptr;
    QScrollArea* m_basketArea = nullptr;
    QWidget* m_totalRow = nullptr;
    QLabel* m_total = nullptr;
    QScrollArea* m_itemsArea = nullptr;
    Catalogue m_shownCatalogue;
};
