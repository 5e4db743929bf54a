#pragma once

#include "core/state/prepaid_package.h"

#include <QDialog>

class AmountField;
class QLabel;
class QPushButton;

// Selling play time up front: a time (the quick 30 minutes, 1 hour, 2 hours
// or typed minutes) or an amount, which buys as many whole seconds as the
// device's hourly rate in its mode gives. What is bought and what it costs
// are shown before the cashier confirms; nothing is sold at a rate of 0.
//
// Controls for tests: "prepaidQuick30", "prepaidQuick60", "prepaidQuick120",
// "prepaidMinutes", "prepaidAmount", "prepaidSummary", "prepaidError",
// one button "prepaidPackage:<name>" per package valid now, buttons
// "prepaidConfirm", "prepaidCancel".
class PrepaidDialog final : public QDialog {
    Q_OBJECT
public:
    // extension: time added to the device's paid time.
    // packages: the owner's packages sold on this device now.
    PrepaidDialog(const QString& deviceName, double hourlyRate, bool extension,
                  const QList<PrepaidPackage>& packages = {}, QWidget* parent = nullptr);

    // After acceptance: what was bought and what it costs (whole dinars).
    qint64 seconds() const { return m_seconds; }
    double amount() const { return m_amount; }
    // The package chosen, empty for plain time.
    const QString& package() const { return m_package; }

    // "1 ساعة و 30 دقيقة بـ 2250 د.ع"
    static QString summaryText(qint64 seconds, double amount);

private:
    void fromMinutes();
    void fromAmount();
    void showBought(qint64 seconds, double amount);
    void confirm();

    double m_rate = 0.0;
    qint64 m_seconds = 0;
    double m_amount = 0.0;
    QString m_package;
    AmountField* m_minutes = nullptr;
    AmountField* m_money = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_error = nullptr;
    bool m_filling = false;
};
