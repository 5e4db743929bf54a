#pragma once

#include <QDialog>

class AppState;

// The closed-months dialog: one card per closed-month key in ledger order,
// each with a delete mark that removes the key at once, without asking. The
// list is taken when the dialog opens, so a deleted key stays listed until
// it is opened again.
//
// Controls for tests: "completedMonthsClose", "completedMonthsEmpty" with
// "completedMonthsEmptyText" and "completedMonthsEmptyHint"; per key i
// "monthCard_<i>" holding "monthKey" and "monthCaption", and the button
// "monthDelete_<i>".
class CompletedMonthsDialog final : public QDialog {
    Q_OBJECT
public:
    CompletedMonthsDialog(AppState& state, QWidget* parent);
};
