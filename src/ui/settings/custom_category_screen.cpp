#include "ui/settings/custom_category_screen.h"

#include "core/common/number_text.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QPushButton* headerButton(char16_t glyph, const QColor& color, const QString& name,
                          QWidget* parent) {
    auto* b = new QPushButton(IconFont::text(glyph), parent);
    b->setObjectName(name);
    b->setFont(IconFont::font(24));
    b->setFixedSize(46, 46);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString(u"QPushButton { color: %1; border-radius: 23px; padding: 0; }"_s)
                         .arg(color.name()));
    return b;
}

// A field with its caption above it.
QWidget* captioned(const QString& caption, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setProperty("role", u"subtitle"_s);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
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

    for (const QString& item : m_ctx.state->getCategoryItems(category))
        _addItem(item, priceText(m_ctx.state->getOrderPrice(item)));
    m_itemsCard->setVisible(!m_rows.isEmpty());

    connect(back, &QPushButton::clicked, this, &CustomCategoryScreen::closeScreen);
    connect(save, &QPushButton::clicked, this, &CustomCategoryScreen::_saveChanges);
    connect(add, &QPushButton::clicked, this, [this] {
        _addItem();
        m_rows.last().name->setFocus();
    });
}

QString CustomCategoryScreen::priceText(double storedPrice) {
    return shortestNumberText(storedPrice / 1000.0);
}

double CustomCategoryScreen::storedPrice(const QString& typed) {
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // Infinity or NaN would make the stored documents unreadable.
    if (!ok || !std::isfinite(value * 1000.0))
        return 0.0;
    return value * 1000.0;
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
    line->addWidget(captioned(u"اسم العنصر"_s, row.name, row.widget), 2);
    line->addWidget(captioned(u"السعر (دينار)"_s, row.price, row.widget), 1);
    line->addWidget(remove, 0, Qt::AlignBottom);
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
        m_rows[i].widget->findChild<QPushButton*>()->setObjectName(u"itemRemove_"_s + n);
    }
}

void CustomCategoryScreen::_saveChanges() {
    AppState& state = *m_ctx.state;
    const QStringList current = state.getCategoryItems(m_category);
    for (const QString& item : current)
        state.removeItemFromCategory(m_category, item);

    // One entry per name: a name typed twice is listed once, at the price of
    // its last row, as the single price table would hold it anyway.
    QStringList names;
    QHash<QString, double> prices;
    for (const Row& row : std::as_const(m_rows)) {
        const QString name = row.name->text().trimmed();
        if (name.isEmpty())
            continue;
        if (!prices.contains(name))
            names.append(name);
        prices.insert(name, storedPrice(row.price->text()));
    }
    for (const QString& name : std::as_const(names))
        state.addItemToCategory(m_category, name, prices.value(name));

    MessageBar::show(this, u"تم حفظ عناصر \""_s + m_category + u"\" بنجاح!"_s,
                     MessageBar::Kind::Success);
}

void CustomCategoryScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
