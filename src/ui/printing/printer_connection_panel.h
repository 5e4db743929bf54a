#pragma once

#include "core/printing/printer_connection.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class ToggleSwitch;

// The part of a printer card that says how its receipts travel: the kind
// ("printerConnection_<key>"), and for a thermal printer its paper width
// ("printerPaper_<key>") and, on USB, its device file ("printerDevice_<key>",
// the files present offered, any path typed). The cashier's card also has
// the cash drawer's two switches ("drawerOnBill", "drawerOnWalkIn").
class PrinterConnectionPanel final : public QWidget {
    Q_OBJECT
public:
    PrinterConnectionPanel(const QString& printerKey, const QColor& accent,
                           QWidget* parent = nullptr);

    void display(const PrinterConnection& connection, bool drawerOnBill, bool drawerOnWalkIn);

    // The kinds' labels, in the order offered.
    static QString kindLabel(PrinterConnection::Kind kind);

    // Where the USB list comes from (the device files present, by default);
    // it is read again each time the list is opened, so a printer plugged in
    // after the page opened is offered.
    void setDeviceSource(std::function<QStringList()> source);

Q_SIGNALS:
    void connectionEdited(const PrinterConnection& connection);
    void drawerEdited(bool onBill, bool onWalkIn);

private:
    void showFor(PrinterConnection::Kind kind);
    void edited();
    void listDevices();

    QString m_key;
    PrinterConnection m_shown;
    QComboBox* m_kind = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_device = nullptr;
    QWidget* m_paperBox = nullptr;
    QWidget* m_deviceBox = nullptr;
    QWidget* m_drawerBox = nullptr;
    std::function<QStringList()> m_devices;
    ToggleSwitch* m_onBill = nullptr;
    ToggleSwitch* m_onWalkIn = nullptr;
};
