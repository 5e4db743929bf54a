#pragma once

#include "core/state/device_type.h"
#include "ui/common/app_context.h"

#include <QHash>
#include <QList>
#include <QWidget>

class DeviceCard;
class DeviceGridHeader;
class QScrollArea;

// The home screen's page for one kind of device: header with the active
// count and a grid of device cards. Redraws on AppState::changed; a clock's
// tick only gives that device's card its new clock and amount due. While the
// page is hidden a change only marks it for a redraw when it is shown again. A tap on a card
// opens the device screen. The busy marks pulse with the shared BusyPulse.
class DeviceGrid final : public QWidget {
    Q_OBJECT
public:
    DeviceGrid(const AppContext& ctx, DeviceType type, QWidget* parent = nullptr);

    int columnCount() const { return m_columns; }
    QList<DeviceCard*> cards() const { return m_cards; }
    int activeCount() const { return m_activeCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stateChanged();
    void rebuild();
    void layoutCards();
    bool isBusy(const QString& name) const;
    // The card's clock and amount due, read from the state.
    void showSession(DeviceCard* card);
    void openDevice(const QString& name);

    AppContext m_ctx;
    DeviceType m_type;
    DeviceGridHeader* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QList<DeviceCard*> m_cards;
    QHash<QString, DeviceCard*> m_byName;
    bool m_stale = false;
    int m_columns = 2;
    int m_activeCount = 0;
};
