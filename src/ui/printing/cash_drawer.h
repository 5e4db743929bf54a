#pragma once

#include <QFuture>

class QWidget;
class PrinterService;

// Opening the cash drawer from a screen: the cashier's printer is sent the
// pulse, and a failure shows a red bar on `host` naming the printer and why.
namespace CashDrawer {

// The home screen's button and shortcut; says so when the drawer opened.
void openByHand(PrinterService& printer, QWidget* host);
// After a walk-in basket is saved, when the cashier's card asks for it.
void openForWalkIn(PrinterService& printer, QWidget* host);

} // namespace CashDrawer
