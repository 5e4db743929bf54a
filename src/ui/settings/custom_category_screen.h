#pragma once

#include "ui/common/app_context.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class Card;

// The items and prices of one café category, as a full page. Prices are
// shown and typed in thousands of dinars (1500 shows as 1.5); beside each
// price the dinars it stands for are shown as typed ("= 1,500 د.ع").
// "حفظ التغييرات" replaces the category's items with the rows as typed, in one
// catalogue operation; a price that does not read as a number stops the save
// naming its row, and prices above 100,000 د.ع are asked about first. The page
// stays open. The back arrow asks before dropping unsaved rows.
//
// Controls for tests: "backButton", "categoryTitle", "saveItemsButton",
// "itemsCard", "addItemButton"; per row i (from 0, renumbered when a row goes)
// "itemName_<i>", "itemPrice_<i>", "itemCost_<i>", "itemRemove_<i>".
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
    // ("." "," or "٫" as the mark, Eastern Arabic digits too) times 1000,
    // rounded to the dinar; nullopt when it does not read as a finite number
    // of at least 0.
    static std::optional<double> storedPrice(const QString& typed);
    // The dinars a typed price stands for, as shown beside its field.
    static QString costText(const QString& typed);
    // Prices above this many dinars are asked about before a save.
    static constexpr double kAskAbove = 100000.0;

    void _addItem(const QString& name = {}, const QString& price = QStringLiteral("1.0"));
    void _removeItem(qsizetype index);
    void _saveChanges();

private:
    struct Row {
        QWidget* widget = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* price = nullptr;
        QLabel* cost = nullptr;
    };

    void renumber();
    void closeScreen();
    // Leaves at once when nothing typed differs from the stored category,
    // else after the cashier agrees to drop the changes.
    void leave();
    // The rows that a save would store: trimmed names, each once, at the
    // price of its last row; nullopt (with the row's message shown) when a
    // named row's price does not read.
    std::optional<QList<std::pair<QString, double>>> typedItems(bool report);
    bool isDirty();

    AppContext m_ctx;
    QString m_category;
    QList<Row> m_rows;
    Card* m_itemsCard = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QScrollArea* m_area = nullptr;
};
