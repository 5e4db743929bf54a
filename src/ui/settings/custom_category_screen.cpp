#include "ui/settings/custom_category_screen.h"

#include "core/common/number_text.h"
#include "core/common/rounding.h"
#include "core/common/typed_number.h"
#include "core/state/app_state.h"
#include "core/state/category_items.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QPushButton* headerButton(char16_t glyph, const QColor& color, const QString& name,
                          QWidget* parent) {
    IconButtonLook look;
    look.size = 46;
    look.glyphPixels = 24;
    look.color = color;
    look.borderless = false;
    return makeIconButton(glyph, name, look, parent);
}

} // namespace

CustomCategoryScreen::CustomCategoryScreen(const AppContext& ctx, const QString& category,
                                           QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_category(category) {
    setObjectName(u"customCategoryScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(12);

    // Built left to right so the back arrow sits on the left and the save
    // button on the right-hand (leading) side reads first.
    auto* headerBox = new QWidget(this);
    headerBox->setLayoutDirection(Qt::LeftToRight);
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    auto* back = headerButton(icons::ArrowBack, t.text, u"backButton"_s, headerBox);
    back->setToolTip(u"رجوع"_s);
    header->addWidget(back);
    auto* save = new QPushButton(u"حفظ التغييرات"_s, headerBox);
    save->setObjectName(u"saveItemsButton"_s);
    save->setProperty("variant", u"success"_s);
    save->setIcon(IconFont::icon(icons::Save, Qt::white));
    save->setMinimumHeight(44);
    save->setCursor(Qt::PointingHandCursor);
    header->addWidget(save);
    header->addStretch(1);
    auto* title = new ElidedLabel(category, headerBox);
    title->setObjectName(u"categoryTitle"_s);
    title->setLayoutDirection(Qt::RightToLeft);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    title->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    header->addWidget(title, 4);
    header->addWidget(IconFont::label(icons::Category, 28, t.primary, headerBox));
    layout->addWidget(headerBox);

    m_area = makeScrollArea(this, u"itemsArea"_s);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_itemsCard = new Card(QString(), content);
    m_itemsCard->setObjectName(u"itemsCard"_s);
    auto* cardHeader = new QHBoxLayout;
    cardHeader->addWidget(IconFont::label(icons::List, 24, t.primary, m_itemsCard));
    auto* cardTitle = new QLabel(u"عناصر القسم"_s, m_itemsCard);
    cardTitle->setObjectName(u"itemsCardTitle"_s);
    cardTitle->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    cardHeader->addWidget(cardTitle, 1);
    m_itemsCard->body()->addLayout(cardHeader);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(10);
    m_itemsCard->body()->addLayout(m_rowsLayout);
    column->addWidget(m_itemsCard);

    auto* add = new QPushButton(u"إضافة عنصر جديد"_s, content);
    add->setObjectName(u"addItemButton"_s);
    add->setProperty("variant", u"info"_s);
    add->setIcon(IconFont::icon(icons::Add, Qt::white));
    add->setMinimumHeight(48);
    add->setCursor(Qt::PointingHandCursor);
    column->addWidget(add);
    column->addStretch(1);
    m_area->setWidget(content);
    layout->addWidget(m_area, 1);

    for (const QString& item : m_ctx.state.getCategoryItems(category))
        _addItem(item, priceText(m_ctx.state.getOrderPrice(item)));
    m_itemsCard->setVisible(!m_rows.isEmpty());

    connect(back, &QPushButton::clicked, this, &CustomCategoryScreen::leave);
    connect(save, &QPushButton::clicked, this, &CustomCategoryScreen::_saveChanges);
    connect(add, &QPushButton::clicked, this, [this] {
        _addItem();
        m_rows.last().name->setFocus();
    });
}

QString CustomCategoryScreen::priceText(double storedPrice) {
    return shortestNumberText(storedPrice / 1000.0);
}

std::optional<double> CustomCategoryScreen::storedPrice(const QString& typed) {
    const std::optional<double> value = typednumber::parse(typed);
    // Infinity or NaN would make the stored documents unreadable.
    if (!value || *value < 0.0 || !std::isfinite(*value * 1000.0))
        return std::nullopt;
    // 2.01 x 1000 is 2009.9999999999998: prices are whole dinars.
    return roundHalfAway(*value * 1000.0) + 0.0;
}

QString CustomCategoryScreen::costText(const QString& typed) {
    const std::optional<double> price = storedPrice(typed);
    if (!price)
        return u"سعر غير صالح"_s;
    return u"= "_s + typednumber::groupedWhole(*price) + u" د.ع"_s;
}

void CustomCategoryScreen::_addItem(const QString& name, const QString& price) {
    Row row;
    row.widget = new QWidget(m_itemsCard);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    row.name = new QLineEdit(name, row.widget);
    row.name->setPlaceholderText(u"مثال: قهوة تركية"_s);
    row.price = new QLineEdit(price, row.widget);
    row.price->setPlaceholderText(u"0.0"_s);
    row.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* remove = new QPushButton(IconFont::text(icons::Delete), row.widget);
    remove->setFont(IconFont::font(22));
    remove->setFixedSize(42, 42);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(u"حذف"_s);
    remove->setStyleSheet(QString(u"QPushButton { color: white; background: %1; border: none;"
                                  u" border-radius: 12px; padding: 0; font-family: '%2'; }"_s)
                              .arg(Theme::danger().name(), IconFont::family()));
    row.cost = new QLabel(row.widget);
    row.cost->setMinimumWidth(
        QFontMetrics(row.cost->font()).horizontalAdvance(u"= 000,000,000 د.ع"_s) + 8);
    row.cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(captioned(u"اسم العنصر"_s, row.name, row.widget), 2);
    line->addWidget(captioned(u"السعر (دينار)"_s, row.price, row.widget), 1);
    line->addWidget(row.cost, 0, Qt::AlignBottom);
    line->addWidget(remove, 0, Qt::AlignBottom);
    // What the typed thousands come to, as the cashier types them.
    const auto showCost = [cost = row.cost](const QString& typed) {
        const bool valid = storedPrice(typed).has_value();
        cost->setText(costText(typed));
        cost->setStyleSheet(
            QString(u"font-size: 15px; font-weight: 700; padding-bottom: 10px; color: %1;"_s)
                .arg((valid ? Theme::success() : Theme::danger()).name()));
    };
    showCost(price);
    connect(row.price, &QLineEdit::textChanged, row.cost, showCost);
    m_rowsLayout->addWidget(row.widget);
    m_rows.append(row);
    // The row is found by its widget, not its number: numbers change as rows go.
    connect(remove, &QPushButton::clicked, this, [this, w = row.widget] {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).widget == w)
                return _removeItem(i);
    });
    renumber();
    m_itemsCard->setVisible(true);
}

void CustomCategoryScreen::_removeItem(qsizetype index) {
    if (index < 0 || index >= m_rows.size())
        return;
    QWidget* w = m_rows.takeAt(index).widget;
    // The clicked delete button lives in this row: delete it once the click is over.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
    renumber();
    m_itemsCard->setVisible(!m_rows.isEmpty());
}

void CustomCategoryScreen::renumber() {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString n = QString::number(i);
        m_rows[i].name->setObjectName(u"itemName_"_s + n);
        m_rows[i].price->setObjectName(u"itemPrice_"_s + n);
        m_rows[i].cost->setObjectName(u"itemCost_"_s + n);
        m_rows[i].widget->findChild<QPushButton*>()->setObjectName(u"itemRemove_"_s + n);
    }
}

std::optional<QList<std::pair<QString, double>>> CustomCategoryScreen::typedItems(bool report) {
    // One entry per name: a name typed twice is listed once, at the price of
    // its last row, as the single price table would hold it anyway.
    QList<std::pair<QString, double>> items;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        const QString name = row.name->text().trimmed();
        if (name.isEmpty())
            continue;
        const std::optional<double> price = storedPrice(row.price->text());
        if (!price) {
            if (report) {
                MessageBar::show(this, u"يرجى إدخال سعر صحيح للعنصر \""_s + name + u"\""_s,
                                 MessageBar::Kind::Error);
                row.price->setFocus();
                row.price->selectAll();
            }
            return std::nullopt;
        }
        auto same = std::find_if(items.begin(), items.end(),
                                 [&](const auto& item) { return item.first == name; });
        if (same != items.end())
            same->second = *price;
        else
            items.append({name, *price});
    }
    return items;
}

void CustomCategoryScreen::_saveChanges() {
    const auto items = typedItems(true);
    if (!items)
        return;
    QStringList dear;
    for (const auto& [name, price] : *items)
        if (price > kAskAbove)
            dear.append(name + u": "_s + typednumber::groupedWhole(price) + u" د.ع"_s);
    if (!dear.isEmpty()) {
        ConfirmDialog::Options question;
        question.title = u"تأكيد الأسعار"_s;
        question.message = u"الأسعار بالآلاف: سعر هذه العناصر أعلى من 100,000 د.ع\n"_s +
                           dear.join(u'\n') + u"\nهل تريد الحفظ بهذه الأسعار؟"_s;
        question.icon = icons::Warning;
        question.iconColor = Theme::warning();
        question.cancelText = u"مراجعة الأسعار"_s;
        question.confirmText = u"حفظ"_s;
        if (!ConfirmDialog::ask(this, question))
            return;
    }
    categoryitems::replace(m_ctx.state, m_category, *items);
    showWhenSaved(m_ctx, this, u"تم حفظ عناصر \""_s + m_category + u"\" بنجاح!"_s,
                  MessageBar::Kind::Success);
}

bool CustomCategoryScreen::isDirty() {
    const auto items = typedItems(false);
    if (!items)
        return true;
    const AppState& state = m_ctx.state;
    const QStringList stored = state.getCategoryItems(m_category);
    if (stored.size() != items->size())
        return true;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto& [name, price] = items->at(i);
        if (stored.at(i) != name || state.getOrderPrice(name) != price)
            return true;
    }
    return false;
}

void CustomCategoryScreen::leave() {
    if (isDirty()) {
        if (!ConfirmDialog::askToLeaveUnsaved(this, u"لم يتم حفظ التغييرات على عناصر هذا القسم."_s))
            return;
    }
    closeScreen();
}

void CustomCategoryScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
