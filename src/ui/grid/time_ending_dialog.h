#pragma once

#include <QDialog>
#include <QString>

class AppState;

// The devices whose paid time is ending or has ended, one row each with the
// time left (or "انتهى"); a click on a row closes the list with that device
// chosen. Object name "timeEndingDialog", rows "timeEndingRow:<device>".
class TimeEndingDialog final : public QDialog {
    Q_OBJECT
public:
    TimeEndingDialog(AppState& state, QWidget* parent = nullptr);

    QString chosen() const { return m_chosen; }
    // "Pc 3 - متبقٍ 04:10", "Pc 5 - انتهى"
    static QString rowText(AppState& state, const QString& device);

private:
    QString m_chosen;
};
