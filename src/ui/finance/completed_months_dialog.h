#pragma once

#include "core/journal/journal_entry.h"

#include <QDialog>
#include <QList>

class AppState;

// The closed-months dialog: one card per closed-month key in ledger order,
// each with a delete mark that removes the key at once, without asking. The
// list is taken when the dialog opens, so a deleted key stays listed until
// it is opened again. Beside each key: the month's totals as the journal
// recorded them when it was closed (the last closing of that key), when any.
//
// Controls for tests: "completedMonthsClose", "completedMonthsEmpty" with
// "completedMonthsEmptyText" and "completedMonthsEmptyHint"; per key i
// "monthCard_<i>" holding "monthKey", "monthCaption" and "monthTotals"
// (only with recorded totals), and the button
// "monthDelete_<i>".
class CompletedMonthsDialog final : public QDialog {
    Q_OBJECT
public:
    // monthCloses: the journal's "month" entries, oldest first.
    // deleteLocked: why the account at the counter may not remove a closed
    // month (the buttons greyed with it as tooltip); empty when it may.
    CompletedMonthsDialog(AppState& state, const QList<JournalEntry>& monthCloses, QWidget* parent,
                          const QString& deleteLocked = {});
    // "الإيرادات: 300.0 د.ع | المصروفات: 550.0 د.ع | الصافي: -250.0 د.ع"
    static QString totalsText(const JournalEntry& month);
};
