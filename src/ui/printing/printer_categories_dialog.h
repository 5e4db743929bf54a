#pragma once

#include "core/common/ordered_map.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// Which categories one printer prints: a check box per known category (with
// an item-count badge), a count line, "إلغاء" and "حفظ". It changes nothing
// itself: "حفظ" emits saveRequested(selection) and the opener closes it when
// the save has gone through.
//
// Object names: "printerCategoriesDialog", "categoriesDialogTitle",
// "categoriesCount", "categoryCheck_<name>", "categoryBadge_<name>",
// "categoriesEmpty", "categoriesEmptyHint", "categoriesCancel", "categoriesSave".
class PrinterCategoriesDialog final : public QDialog {
    Q_OBJECT
public:
    // `known`: the catalogue's categories with their items, in catalogue
    // order; `selected`: the printer's categories, all of them known.
    PrinterCategoriesDialog(const QString& title, const QColor& color,
                            const OrderedMap<QString, QStringList>& known,
                            const QStringList& selected, QWidget* parent);

    const QStringList& selection() const { return m_selection; }
    // Greys the buttons out while a save runs.
    void setBusy(bool busy);

Q_SIGNALS:
    void saveRequested(const QStringList& selection);

private:
    void updateCount();

    QStringList m_selection;
    qsizetype m_knownCount = 0;
    QLabel* m_count = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
