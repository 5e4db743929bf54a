#pragma once

#include "core/state/ledger_entry.h"

#include <QDialog>
#include <QList>

class AppState;
class QLabel;
class QPushButton;

// The monthly expenses or monthly revenue dialog of the reports screen: the
// month's entries in ledger order with their total, or an empty state. The
// list and the total follow the ledger while the dialog is open: an entry
// added, edited (it moves to the end) or deleted shows at once.
//
// Controls for tests, with prefix "expense" or "revenue": per entry i
// "<prefix>Item_<i>" holding "entryIcon" (property "glyph"), "entryTitle",
// "entrySubtitle", "entryAmount", and the buttons "<prefix>Edit_<i>",
// "<prefix>Delete_<i>"; "monthlyTitle", "monthlyAdd", "monthlyClose",
// "monthlyEmpty" with "monthlyEmptyText" and "monthlyEmptyAdd",
// "monthlyTotalCaption", "monthlyTotal".
class MonthlyEntriesDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Expenses, Revenues };

    // deleteLocked: why the account at the counter may not delete entries
    // (their buttons greyed with it as tooltip); empty when it may.
    MonthlyEntriesDialog(Kind kind, AppState& state, int year, int month, QWidget* parent,
                         QString deleteLocked = {});

    // "d/M" of an entry's date, no leading zeros; empty when it has none.
    static QString dayAndMonth(const LedgerEntry& entry);

Q_SIGNALS:
    void addRequested();
    void editRequested(const LedgerEntry& entry);
    void deleteRequested(const LedgerEntry& entry);

private:
    QWidget* buildItem(const LedgerEntry& entry, int index, QWidget* parent);
    void refresh();

    Kind m_kind;
    AppState& m_state;
    int m_year = 0;
    int m_month = 0;
    QWidget* m_body = nullptr;
    QLabel* m_total = nullptr;
    QList<LedgerEntry> m_shown;
    QString m_deleteLocked;
    bool m_built = false;
};
