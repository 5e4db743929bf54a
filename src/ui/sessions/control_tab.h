#pragma once

#include "core/journal/journal_entry.h"
#include "core/state/bill_totals.h"
#include "core/state/order_item.h"
#include "ui/common/app_context.h"

#include <QFuture>
#include <QList>
#include <QStringList>
#include <QWidget>

class AppState;
class Preferences;
class PrinterService;
class QLabel;
class QPushButton;

// The device screen's control page (third tab): moving the whole session to
// another device, and printing the bill ("طباعة الحساب") with the play time,
// the stored orders and the priced note. Keeps no state of its own.
//
// With a sales journal, the last bill of the device can be printed again,
// marked as a copy ("reprintBillButton", shown once the device has one).
//
// Controls for tests: "transferButton" (or the notice "transferNone"),
// "printBillButton", "reprintBillButton"; the transfer list is a dialog "transferDialog" with a
// button "transferTarget_<name>" per candidate and "transferCancel".
class ControlTab final : public QWidget {
    Q_OBJECT
public:
    ControlTab(const AppContext& ctx, const QString& deviceName, QWidget* parent = nullptr);

    // The naturally sorted names of every other device (see DeviceDetails).
    void setTransferCandidates(const QStringList& names);
    // The transfer question's warning of what target holds (time and its
    // price, note, orders); empty when it holds nothing.
    static QString targetHoldings(AppState& state, const QString& target);
    const QStringList& transferCandidates() const { return m_candidates; }

    // The sum of every "a * b" product written in the note (ASCII digits).
    static double _calculateNoteTotal(const QString& note);
    // The bill's lines: play time first, the stored orders, then the note.
    static QList<OrderItem> billItems(AppState& state, const QString& deviceName,
                                      const LocalDateTime& at);
    // The same lines for a session the journal kept.
    static QList<OrderItem> billItems(const JournalEntry& session);
    // A play mode as the bill words it: "فردي", "زوجي", or the stored name.
    static QString modeWord(const QString& mode);

    // Prints the bill as it stands, settled on terms (a discount given while
    // emptying; the owner's rounding); the future fails with the printer's
    // message. Nothing is printed while cashier printing is switched off.
    static QFuture<void> printBill(PrinterService& printer, AppState& state,
                                   const QString& deviceName, bool settling, const BillTerms& terms,
                                   const LocalDateTime& at);
    // The terms of a bill with no discount: the owner's rounding as stored.
    static BillTerms ownersTerms(Preferences& prefs);

    void _printTableAccount();
    void _showTransferDialog();
    bool _showConfirmDialog(const QString& message);
    void _reprintLastBill();

private:
    void transferTo(const QString& target);
    void refreshReprint();
    PrinterService& printer() const;

    AppContext m_ctx;
    QString m_deviceName;
    QStringList m_candidates;
    QPushButton* m_transfer = nullptr;
    QLabel* m_none = nullptr;
    QPushButton* m_reprint = nullptr;
    QPushButton* m_print = nullptr;
};
