#include "ui/settings/order_prices_menu_dialog.h"

#include "core/state/app_state.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/settings/category_card.h"
#include "ui/settings/category_name_dialog.h"
#include "ui/settings/custom_category_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QChar kQuote = u'"';

QString quoted(const QString& s) {
    return kQuote + s + kQuote;
}

// The full-width "إضافة قسم" button with its green plus and second line.
QPushButton* makeAddButton(QWidget* parent) {
    const Theme& t = Theme::current();
    auto* b = new QPushButton(parent);
    b->setObjectName(u"addCategoryButton"_s);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(90);
    QColor tint = Theme::success();
    tint.setAlpha(t.dark ? 40 : 26);
    QColor edge = Theme::success();
    edge.setAlpha(140);
    b->setStyleSheet(QString(u"QPushButton#addCategoryButton { background: %1; border: 1px dashed"
                             u" %2; border-radius: 16px; }"
                             u"QPushButton#addCategoryButton:hover { border-style: solid; }"_s)
                         .arg(cssColor(tint), cssColor(edge)));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addStretch(1);
    auto* plus = IconFont::label(icons::Add, 34, Theme::success(), b);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(plus);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(u"إضافة قسم"_s, b);
    title->setObjectName(u"addCategoryTitle"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    auto* sub = new QLabel(u"قسم جديد"_s, b);
    sub->setObjectName(u"addCategorySubtitle"_s);
    sub->setProperty("role", u"muted"_s);
    for (QLabel* l : {title, sub}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts);
    row->addStretch(1);
    return b;
}

} // namespace

OrderPricesMenuDialog::OrderPricesMenuDialog(const AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(u"orderPricesMenuDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(u"تعديل أسعار الطلبات"_s);
    const QSize window = parent ? parent->window()->size() : QSize(1280, 800);
    setFixedSize(window.width() / 2, window.height() * 7 / 10);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(IconFont::label(icons::RestaurantMenu, 28, Theme::current().primary, this));
    auto* title = new QLabel(u"تعديل أسعار الطلبات"_s, this);
    title->setObjectName(u"menuTitle"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    header->addWidget(title, 1);
    auto* close = new QPushButton(IconFont::text(icons::Close), this);
    close->setObjectName(u"menuClose"_s);
    close->setFixedSize(38, 38);
    close->setProperty("variant", u"flat"_s);
    // The theme's button font would otherwise replace the icon font.
    close->setStyleSheet(
        QString(u"font-family: '%1'; font-size: 24px; padding: 0;"_s).arg(IconFont::family()));
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoDefault(false);
    header->addWidget(close);
    layout->addLayout(header);

    auto* add = makeAddButton(this);
    add->setAutoDefault(false);
    layout->addWidget(add);

    m_area = makeScrollArea(this, u"categoriesArea"_s);
    layout->addWidget(m_area, 1);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &OrderPricesMenuDialog::_showAddCategoryDialog);
    // A running session notifies every second; only a changed catalogue redraws.
    connect(&m_ctx.state, &AppState::changed, this, [this] {
        if (m_ctx.state.customCategories() != m_shown)
            rebuild();
    });
    rebuild();
}

void OrderPricesMenuDialog::rebuild() {
    m_shown = m_ctx.state.customCategories();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    if (m_shown.size() > 0) {
        auto* divider = new QFrame(content);
        divider->setObjectName(u"categoriesDivider"_s);
        divider->setFixedHeight(1);
        divider->setStyleSheet(
            QString(u"background: %1;"_s).arg(cssColor(Theme::current().border)));
        column->addWidget(divider);
        auto* heading = new QLabel(u"الأقسام المخصصة"_s, content);
        heading->setObjectName(u"categoriesHeading"_s);
        heading->setProperty("role", u"caption"_s);
        column->addWidget(heading);

        int index = 0;
        QGridLayout* grid = nullptr;
        for (const auto& [name, items] : m_shown) {
            if (index % 2 == 0) {
                // One widget per row of two, so each row can be found and counted.
                auto* row = new QWidget(content);
                row->setObjectName(u"categoryRow_"_s + QString::number(index / 2));
                grid = new QGridLayout(row);
                grid->setContentsMargins(0, 0, 0, 0);
                grid->setHorizontalSpacing(10);
                grid->setColumnStretch(0, 1);
                grid->setColumnStretch(1, 1);
                column->addWidget(row);
            }
            auto* card = new CategoryCard(name, items.size(), grid->parentWidget());
            grid->addWidget(card, 0, index % 2);
            connect(card, &CategoryCard::openRequested, this,
                    &OrderPricesMenuDialog::_openCategory);
            connect(card, &CategoryCard::renameRequested, this,
                    &OrderPricesMenuDialog::_showRenameDialog);
            connect(card, &CategoryCard::deleteRequested, this,
                    &OrderPricesMenuDialog::_showDeleteDialog);
            ++index;
        }
    }
    column->addStretch(1);
    if (m_built)
        replaceScrollContent(m_area, content);
    else
        m_area->setWidget(content);
    m_built = true;
}

void OrderPricesMenuDialog::_showAddCategoryDialog() {
    auto* dialog =
        new CategoryNameDialog({u"إضافة قسم جديد"_s, icons::Add, Theme::success(), u"اسم القسم:"_s,
                                u"مثال: أقسام مخصصة"_s, QString(), u"إضافة"_s, u"success"_s},
                               this);
    connect(dialog, &CategoryNameDialog::submitted, this, [this, dialog](const QString& name) {
        if (name.isEmpty())
            return;
        // Adding a name that is taken would tell the cashier a new category
        // was made when the old one was only kept; say so instead.
        if (m_ctx.state.customCategories().contains(name)) {
            MessageBar::show(dialog, u"يوجد قسم بهذا الاسم مسبقاً"_s, MessageBar::Kind::Error);
            return;
        }
        m_ctx.state.addNewCategory(name);
        dialog->accept();
        showWhenSaved(m_ctx, this, u"تم إضافة قسم "_s + quoted(name) + u" بنجاح!"_s,
                      MessageBar::Kind::Success);
    });
    dialog->open();
}

void OrderPricesMenuDialog::_showRenameDialog(const QString& category) {
    auto* dialog =
        new CategoryNameDialog({u"تعديل اسم القسم"_s, icons::Edit, Theme::warning(), QString(),
                                u"ادخل اسم القسم الجديد"_s, category, u"حفظ"_s, u"warning"_s},
                               this);
    connect(dialog, &CategoryNameDialog::submitted, this,
            [this, dialog, category](const QString& name) {
                if (name.isEmpty() || name == category)
                    return;
                // The store keeps both categories unchanged when the new name
                // is taken; the dialog stays open so the cashier can pick another.
                if (m_ctx.state.customCategories().contains(name)) {
                    MessageBar::show(dialog, u"يوجد قسم بهذا الاسم مسبقاً"_s,
                                     MessageBar::Kind::Error);
                    return;
                }
                m_ctx.state.updateCategoryName(category, name);
                dialog->accept();
                showWhenSaved(m_ctx, this,
                              u"تم تعديل اسم القسم من "_s + quoted(category) + u" إلى "_s +
                                  quoted(name),
                              MessageBar::Kind::Warning);
            });
    dialog->open();
}

void OrderPricesMenuDialog::_showDeleteDialog(const QString& category) {
    const ConfirmDialog::Options options{u"تأكيد الحذف"_s,
                                         u"هل أنت متأكد من حذف قسم "_s + quoted(category) +
                                             u"؟\nسيتم حذف جميع العناصر الموجودة فيه نهائياً."_s,
                                         icons::Warning,
                                         Theme::danger(),
                                         u"إلغاء"_s,
                                         u"حذف"_s,
                                         true};
    if (!ConfirmDialog::ask(this, options))
        return;
    m_ctx.state.removeCategory(category);
    showWhenSaved(m_ctx, this, u"تم حذف قسم "_s + quoted(category) + u" بنجاح"_s,
                  MessageBar::Kind::Error);
}

void OrderPricesMenuDialog::_openCategory(const QString& category) {
    PageStack* stack = PageStack::of(this);
    const AppContext ctx = m_ctx;
    accept();
    if (stack)
        stack->push(new CustomCategoryScreen(ctx, category));
}
