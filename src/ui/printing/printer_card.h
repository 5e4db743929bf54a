#pragma once

#include "core/printing/printer_connection.h"
#include "ui/common/card.h"

#include <QColor>
#include <QList>
#include <QStringList>

class PrinterConnectionPanel;
class ToggleSwitch;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class QVBoxLayout;

// One printer on the printer settings page: the top row (icon, title,
// subtitle, switch) and, while the switch is on, its categories, name field,
// address field and "إدارة الأقسام". It holds no settings of its own: the
// page's working copy is shown with display() and every edit is reported.
//
// Object names carry the printer key: "printerCard_<key>", "printerSwitch_<key>",
// "printerCategories_<key>" (the box), "printerCategoriesTitle_<key>",
// "printerChip_<key>_<category>", "printerNoCategories_<key>",
// "printerName_<key>", "printerAddress_<key>", "printerQueue_<key>" (the
// system queue, "الطابعة الافتراضية" first), "printerManage_<key>",
// "printerTestPrint_<key>", and those of its PrinterConnectionPanel.
class PrinterCard final : public Card {
    Q_OBJECT
public:
    struct Printer {
        QString key;
        QString title;
        QString subtitle;
        QColor color;
        char16_t icon = 0;
        QString dialogTitle;
        QString fixedName;
    };
    // The five printers in screen order: kitchen, barista, cashier, water
    // pipe, backup.
    static const QList<Printer>& printers();

    struct State {
        bool enabled = true;
        QString name;
        QString address;
        // The system queue; empty for the default printer.
        QString queue;
        QStringList categories;
        PrinterConnection connection;
        // The cashier's card only: when the cash drawer opens.
        bool drawerOnBill = true;
        bool drawerOnWalkIn = true;
    };

    // The label of the default-queue choice.
    static QString defaultQueueLabel();

    explicit PrinterCard(const Printer& printer, QWidget* parent = nullptr);

    const Printer& printer() const { return m_printer; }
    void display(const State& state);
    // The queues offered besides the default one. A chosen queue the system
    // no longer knows stays offered, so it is not lost silently.
    void setQueues(const QStringList& queues);
    // While a test print is on its way the button waits.
    void setTesting(bool testing);

Q_SIGNALS:
    void enabledChanged(bool on);
    void nameEdited(const QString& text);
    void addressEdited(const QString& text);
    void queueChosen(const QString& queue);
    void manageRequested();
    void testPrintRequested();
    void connectionEdited(const PrinterConnection& connection);
    void drawerEdited(bool onBill, bool onWalkIn);

private:
    Printer m_printer;
    ToggleSwitch* m_switch = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_categoriesTitle = nullptr;
    QWidget* m_chips = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QComboBox* m_queue = nullptr;
    QPushButton* m_test = nullptr;
    PrinterConnectionPanel* m_connection = nullptr;
    QStringList m_queues;
    QString m_chosenQueue;
    QStringList m_shownCategories;

    void fillQueues();
};
