#pragma once

#include "ui/common/card.h"

#include <QColor>
#include <QList>
#include <QStringList>

class ToggleSwitch;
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
// "printerName_<key>", "printerAddress_<key>", "printerManage_<key>".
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
        QStringList categories;
    };

    explicit PrinterCard(const Printer& printer, QWidget* parent = nullptr);

    const Printer& printer() const { return m_printer; }
    void display(const State& state);

Q_SIGNALS:
    void enabledChanged(bool on);
    void nameEdited(const QString& text);
    void addressEdited(const QString& text);
    void manageRequested();

private:
    Printer m_printer;
    ToggleSwitch* m_switch = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_categoriesTitle = nullptr;
    QWidget* m_chips = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QStringList m_shownCategories;
};
