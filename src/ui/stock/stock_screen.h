#pragma once

#include "core/stock/stock_book.h"
#include "ui/common/app_context.h"

#include <QDialog>
#include <QMap>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

// The café's stock for the owner: every catalogue item, which are counted
// with what is left, their low mark and cost; receiving and a stocktake; and
// what was sold, received and lost in a period, with values.
//
// Controls for tests: "stockRefuseBelowZero"; per item "stockCounted_<name>"
// (the check box), "stockLeft_<name>" (counted items; property stockLow),
// "stockOpening_<name>", "stockLowMark_<name>", "stockCost_<name>",
// "stockSave_<name>"; "stockReceive" and "stockCount" open their dialogs;
// "stockPeriod" (today, this month, last month) and the table "stockReport"
// (one row per item, then the totals); "stockExport" saves that report as CSV
// through the file dialog "stockExportDialog", named veltra-stock-<period>.csv.
class StockScreen final : public QWidget {
    Q_OBJECT
public:
    explicit StockScreen(const AppContext& ctx, QWidget* parent = nullptr);

    enum class Period { Today, ThisMonth, LastMonth };
    static std::pair<LocalDateTime, LocalDateTime> periodOf(Period period,
                                                            const LocalDateTime& now);

    // A whole count as typed (Eastern Arabic digits too): 0 to a billion.
    static std::optional<qint64> wholeCount(const QString& text);

private:
    void rebuild();
    void rebuildReport();
    QWidget* itemRow(const QString& name, const std::optional<StockItem>& item);
    void save(const QString& name);
    void openReceive();
    void openCount();
    void exportCsv();

    AppContext m_ctx;
    QCheckBox* m_refuse = nullptr;
    QScrollArea* m_itemsArea = nullptr;
    QComboBox* m_period = nullptr;
    QTableWidget* m_report = nullptr;
    struct Fields {
        QCheckBox* counted = nullptr;
        QLineEdit* opening = nullptr;
        QLineEdit* lowMark = nullptr;
        QLineEdit* cost = nullptr;
    };
    QMap<QString, Fields> m_fields;
};

// Receiving: per counted item how many came and what was paid for them,
// from the drawer or paid elsewhere. Controls: "receiveQuantity_<name>",
// "receivePaid_<name>", "receivePaidFrom", "receiveNote", "receiveSave".
class StockReceiveDialog final : public QDialog {
    Q_OBJECT
public:
    StockReceiveDialog(const AppContext& ctx, QWidget* parent = nullptr);

private:
    void save();

    AppContext m_ctx;
    QMap<QString, std::pair<QLineEdit*, QLineEdit*>> m_lines;
    QComboBox* m_paidFrom = nullptr;
    QLineEdit* m_note = nullptr;
};

// A stocktake: per counted item what is on the shelf, filled with the book's
// count. Controls: "countShelf_<name>", "countSave"; the differences are told
// in the message bar of the screen.
class StockCountDialog final : public QDialog {
    Q_OBJECT
public:
    StockCountDialog(const AppContext& ctx, QWidget* parent = nullptr);

private:
    void save();

    AppContext m_ctx;
    QMap<QString, QLineEdit*> m_shelf;
};
