#pragma once

#include "core/state/ledger_entry.h"
#include "ui/common/app_context.h"

#include <QWidget>

class QScrollArea;

// The customers' debts: a summary card (count and total), one card per debt
// in ledger order, and the add, edit and delete dialogs. Amounts show rounded
// to whole dinars, halves away from zero; the total is the exact sum,
// rounded once. A debt is addressed by its position in the ledger.
//
// Controls for tests: "backButton", "addDebtButton"; "debtsEmpty" with
// "debtsEmptyText", "debtsEmptyHint"; "debtsSummary" with "debtsCount",
// "debtsTotal"; per debt i "debtCard_<i>" holding "debtCardName",
// "debtCardAmount", and the buttons "debtEdit_<i>", "debtDelete_<i>".
class DebtsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DebtsScreen(const AppContext& ctx, QWidget* parent = nullptr);

    void _showAddDebtDialog();
    void _showEditDebtDialog(qsizetype index, const LedgerEntry& entry);
    void _showDeleteDebtDialog(qsizetype index, const LedgerEntry& entry);
    // "تسديد": what the debtor pays now, the whole debt at first. All of it
    // removes the debt; part of it leaves the rest in its place.
    void _showRepayDialog(qsizetype index, const LedgerEntry& entry);
    // Shown when a dialog's debt has left its place since the list was drawn.
    static QString staleDebtMessage();

private:
    void refresh();
    QWidget* buildList(const QList<LedgerEntry>& debts);
    QWidget* buildSummary(const QList<LedgerEntry>& debts, QWidget* parent);
    QWidget* buildDebtCard(qsizetype index, const LedgerEntry& entry, QWidget* parent);
    void closeScreen();

    AppContext m_ctx;
    QScrollArea* m_body = nullptr;
    QList<LedgerEntry> m_shown;
    bool m_built = false;
};
