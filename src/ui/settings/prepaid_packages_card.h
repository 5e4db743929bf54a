#pragma once

#include "core/state/prepaid_package.h"
#include "ui/common/card.h"

class AmountField;
class Preferences;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The owner's packages of paid time, on the prices screen: each listed with
// a delete button ("packageDelete:<name>"), and a row that adds one: its name
// ("packageName"), kind and mode ("packageKind"), minutes ("packageMinutes"),
// price ("packagePrice"), days ("packageDays": every day, Sunday to
// Thursday, Friday and Saturday) and hours ("packageFrom", "packageTo"),
// "packageAdd". Stored at once; a package that would not read back (no name,
// a name taken, no time, no hours) is refused in "packageError".
class PrepaidPackagesCard final : public Card {
    Q_OBJECT
public:
    explicit PrepaidPackagesCard(Preferences& prefs, QWidget* parent = nullptr);

private:
    void add();
    void remove(const QString& name);
    bool store(const QList<PrepaidPackage>& packages);
    void showList();

    Preferences& m_prefs;
    QVBoxLayout* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_kind = nullptr;
    AmountField* m_minutes = nullptr;
    AmountField* m_price = nullptr;
    QComboBox* m_days = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QLabel* m_error = nullptr;
};
