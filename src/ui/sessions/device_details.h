#pragma once

#include "ui/common/app_context.h"
#include "ui/sessions/amount_due_panel.h"

#include <QStringList>
#include <QWidget>

#include <chrono>

class AppState;
class ControlTab;
class OrdersTab;
class QLabel;
class QStackedWidget;
class IconTabBar;
class TimeTab;

// The full page of one device: header (back, name, empty the device) and the
// tabs "الوقت", "الطلبات", "التحكم". Holds no session data: every figure is
// read from AppState on each change notification.
class DeviceDetails final : public QWidget {
    Q_OBJECT
public:
    DeviceDetails(const AppContext& ctx, const QString& deviceName, QWidget* parent = nullptr);

    QString deviceName() const { return m_name; }
    TimeTab* timeTab() const { return m_timeTab; }
    OrdersTab* ordersTab() const { return m_ordersTab; }
    ControlTab* controlTab() const { return m_controlTab; }

    // Clock text: MM:SS under one hour, else HH:MM:SS (hours at least two digits).
    static QString _formatElapsedTime(std::chrono::microseconds elapsed);
    // Orders names by the first run of digits when the text before it matches.
    static int _naturalSort(const QString& a, const QString& b);
    // Every other device name (table names plus the 30 default names), sorted;
    // never the walk-in list.
    static QStringList transferCandidates(AppState& state, const QString& ownName);

    // The shared yes/no question of this screen and its tabs.
    bool _showConfirmDialog(const QString& message);
    // The same question with the amount it would wipe shown below it.
    bool confirmCharge(const QString& message, AmountDuePanel::Shows shows);
    // Closes the screen (back arrow, after emptying, after a transfer).
    void closeScreen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void emptyDevice();

    AppContext m_ctx;
    QString m_name;
    IconTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    TimeTab* m_timeTab = nullptr;
    OrdersTab* m_ordersTab = nullptr;
    ControlTab* m_controlTab = nullptr;
    bool m_shown = false;
};
