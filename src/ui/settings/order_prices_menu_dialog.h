#pragma once

#include "core/common/ordered_map.h"
#include "ui/common/app_context.h"

#include <QDialog>
#include <QStringList>

class QScrollArea;

// "تعديل أسعار الطلبات": the café categories as cards, two to a row, with
// add, rename and delete; a tap on a card closes the dialog and opens the
// category's items (CustomCategoryScreen) on the parent's page stack.
// Half the parent window wide and 70 % of it high; redrawn when the
// catalogue changes.
//
// Controls for tests: "menuClose", "addCategoryButton", "categoriesHeading",
// "categoryRow_<n>" (rows of cards, from 0), the cards of CategoryCard, and
// the CategoryNameDialog it opens for add and rename. The delete question is
// a ConfirmDialog (answer it with ConfirmDialog::setNextAnswer).
class OrderPricesMenuDialog final : public QDialog {
    Q_OBJECT
public:
    explicit OrderPricesMenuDialog(const AppContext& ctx, QWidget* parent = nullptr);

    void _showAddCategoryDialog();
    void _showRenameDialog(const QString& category);
    void _showDeleteDialog(const QString& category);
    void _openCategory(const QString& category);

private:
    void rebuild();

    AppContext m_ctx;
    QScrollArea* m_area = nullptr;
    // What the cards show (names and item counts), to skip redraws the
    // catalogue did not cause.
    OrderedMap<QString, QStringList> m_shown;
    bool m_built = false;
};
