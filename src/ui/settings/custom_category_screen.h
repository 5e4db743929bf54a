#pragma once

#include "ui/app/app_context.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class Card;

// The items and prices of one café category, as a full page. Prices are
// shown and typed in thousands of dinars (1500 shows as 1.5). "حفظ التغييرات"
// replaces the category's items with the rows as typed; the page stays open.
//
// Controls for tests: "backButton", "categoryTitle", "saveItemsButton",
// "itemsCard", "addItemButton"; per row i (from 0, renumbered when a row goes)
// "itemName_<i>", "itemPrice_<i>", "itemRemove_<i>".
class CustomCategoryScreen final : public QWidget {
    Q_OBJECT
public:
    CustomCategoryScreen(const AppContext& ctx, const QString& category, QWidget* parent = nullptr);

    const QString& category() const { return m_category; }
    qsizetype rowCount() const { return m_rows.size(); }

    // The shown form of a stored price: thousands with at least one
    // fractional digit (1500 -> "1.5", 2000 -> "2.0", none -> "0.0").
    static QString priceText(double storedPrice);
    // The stored form of a typed price: the text read as a decimal number
    // times 1000; 0 when it does not read as a finite number.
    static double storedPrice(const QString& typed);

    void _addItem(const QString& name = {}, const QString& price = QStringLiteral("1.0"));
    void _removeItem(qsizetype index);
    void _saveChanges();

private:
    struct Row {
        QWidget* widget = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* price = nullptr;
    };

    void renumber();
    void closeScreen();

    AppContext m_ctx;
    QString m_category;
    QList<Row> m_rows;
    Card* m_itemsCard = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QScrollArea* m_area = nullptr;
};
