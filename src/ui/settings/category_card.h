#pragma once

#include <QFrame>

// One category in the categories dialog: icon, name, item count, and a strip
// with "تعديل" and "حذف". A click on the upper part asks to open the items.
// Object names: "categoryCard_<name>" on the card, "categoryOpen_<name>",
// "categoryRename_<name>", "categoryDelete_<name>", "categoryCount_<name>".
class CategoryCard final : public QFrame {
    Q_OBJECT
public:
    CategoryCard(const QString& name, qsizetype itemCount, QWidget* parent = nullptr);

Q_SIGNALS:
    void openRequested(const QString& name);
    void renameRequested(const QString& name);
    void deleteRequested(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
};
