#pragma once

#include "core/state/closed_time.h"
#include "ui/common/app_context.h"

#include <QDialog>
#include <QMap>

class QCheckBox;

// Asked at start when clocks were running as the program stopped: how long
// it was closed and, per device, whether that time is added to its play
// (none is, unless ticked). Each answer is journalled, added or not; "تأكيد"
// applies them all. Closing the dialog otherwise adds nothing and records
// that nothing was added.
//
// Controls for tests: "closedTimeText", one check box "closedTime_<device>"
// per device (its text names the device and what the time would cost),
// "closedTimeConfirm".
class ClosedTimeDialog final : public QDialog {
    Q_OBJECT
public:
    ClosedTimeDialog(const AppContext& ctx, const ClosedTime& closed, QWidget* parent = nullptr);

    // Opens the dialog over parent when the time is offered; null otherwise.
    static ClosedTimeDialog* askIfOffered(const AppContext& ctx, const ClosedTime& closed,
                                          QWidget* parent);

protected:
    void done(int result) override;

private:
    AppContext m_ctx;
    ClosedTime m_closed;
    QMap<QString, QCheckBox*> m_boxes;
    bool m_applied = false;
};
