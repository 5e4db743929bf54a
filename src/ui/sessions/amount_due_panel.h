#pragma once

#include "core/state/bill_totals.h"
#include "ui/common/app_context.h"

#include <QFrame>

class QGridLayout;
class QLabel;
class QPushButton;

// The money a confirmation is about to wipe, shown below its question: the
// bill's play, orders, note and grand total, or the play charge alone before
// a final stop. It follows the clock while the question is open, so the
// figure on screen is the one confirmed.
//
// With the whole bill it offers "طباعة الحساب أولاً": the bill is printed and
// the question stays open. A job handed to the printer is not yet a bill in
// the customer's hand; the cashier confirms once it is out and paid.
//
// With the whole bill it also settles it: "خصم" gives a discount (amount or
// percent, with a reason), the owner's rounding is applied, and the rows
// "الخصم", "التقريب" and "المطلوب" show what the customer pays (the printed
// bill says the same). "تسجيل كدين" turns the unpaid bill into a debt of the
// customer named there (debtChosen), which empties the device.
//
// Controls for tests: labels "dueAmountPlay", "dueAmountOrders",
// "dueAmountNote", "dueAmountTotal", "dueAmountDiscount", "dueAmountRounding",
// "dueAmountPay" (each "<whole dinars> د.ع"), "duePlayLabel",
// "dueDiscountLabel", the buttons "duePrintButton", "dueDiscountButton",
// "dueDebtButton" and the status line "duePrintStatus".
class AmountDuePanel final : public QFrame {
    Q_OBJECT
public:
    enum class Shows { Bill, PlayOnly };

    AmountDuePanel(const AppContext& ctx, const QString& deviceName, Shows shows,
                   QWidget* parent = nullptr);

    // Whole dinars as the bill prints them: "4500 د.ع".
    static QString amountText(double amount);

    // The discount given here and the owner's rounding.
    const BillTerms& terms() const { return m_terms; }

Q_SIGNALS:
    void termsChanged(const BillTerms& terms);
    // The cashier chose to put the bill on this customer's debts.
    void debtChosen(const QString& customer);

private:
    QWidget* settleRow(QGridLayout* grid, const QString& name, const QString& caption);
    void giveDiscount();
    void chooseDebt();
    QLabel* addRow(QGridLayout* grid, const QString& name, const QString& caption, bool strong);
    void refresh();
    void printBill();
    void setPrinting(bool printing);
    void showStatus(const QString& text, const QColor& color);

    AppContext m_ctx;
    QString m_name;
    Shows m_shows;
    QLabel* m_playCaption = nullptr;
    QLabel* m_play = nullptr;
    QLabel* m_orders = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_discountCaption = nullptr;
    QLabel* m_discount = nullptr;
    QLabel* m_rounding = nullptr;
    QLabel* m_pay = nullptr;
    QPushButton* m_discountButton = nullptr;
    QPushButton* m_debtButton = nullptr;
    BillTerms m_terms;
    QPushButton* m_print = nullptr;
    QLabel* m_status = nullptr;
};
