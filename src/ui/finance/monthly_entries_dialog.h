#pragma once

#include "core/state/ledger_entry.h"

#include <QDialog>
#include <QList>

class AppState;
class QPushButton;

// The monthly expenses or monthly revenue dialog of the reports screen: the
// month's entries in ledger order with their total, or an empty state. It
// takes its list and total when it opens; changes made from it show on the
// screen at once and here the next time it opens. An entry that has left the
// ledger since (edited or deleted) keeps its row, but its buttons go off, so
// it cannot be edited back into the ledger a second time.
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

    MonthlyEntriesDialog(Kind kind, AppState& state, int year, int month, QWidget* parent);

    // "d/M" of an entry's date, no leading zeros; empty when it has none.
    static QString dayAndMonth(const LedgerEntry& entry);

Q_SIGNALS:
    void addRequested();
    void editRequested(const LedgerEntry& entry);
    void deleteRequested(const LedgerEntry& entry);

private:
    QWidget* buildItem(const LedgerEntry& entry, int index, QWidget* parent);
    void markGoneEntries();

    Kind m_kind;
    AppState& m_state;
    struct Row {
        LedgerEntry entry;
        QWidget* item = nullptr;
        QPushButton* edit = nullptr;
        QPushButton* remove = nullptr;
    };
    QList<Row> m_rows;
};
