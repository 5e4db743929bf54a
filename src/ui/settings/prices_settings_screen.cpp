#include "ui/settings/prices_settings_screen.h"

#include "core/common/log.h"
#include "core/common/number_text.h"
#include "core/common/typed_number.h"
#include "core/state/app_state.h"
#include "core/storage/preferences.h"
#include "ui/common/card.h"
#include "ui/common/icon_badge.h"
#include "ui/common/icon_font.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/result_dialog.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/settings/billing_step_card.h"
#include "ui/settings/kind_price_card.h"
#include "ui/settings/mode_change_pricing_card.h"
#include "ui/settings/prepaid_packages_card.h"
#include "ui/settings/prepaid_rules_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kConsoleColor(0x8b, 0x5c, 0xf6);
const QColor kTableColor(0xf9, 0x73, 0x16);

} // namespace

PricesSettingsScreen::PricesSettingsScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"pricesSettingsScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();
    m_pages[Pcs].typeKey = u"PC"_s;
    m_pages[Consoles].typeKey = u"PS4"_s;
    m_pages[Tables].typeKey = u"Table"_s;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 16);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"إعدادات الأسعار"_s, this);
    layout->addWidget(header);

    m_tabs = new IconTabBar(this);
    m_tabs->setObjectName(u"pricesTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->addIconTab(icons::Computer, u"أجهزة PC"_s);
    m_tabs->addIconTab(icons::SportsEsports, u"أجهزة PS4"_s);
    m_tabs->addIconTab(icons::TableRestaurant, u"الطاولات"_s);
    layout->addWidget(m_tabs);

    auto* info = new QFrame(this);
    info->setObjectName(u"pricesInfo"_s);
    info->setAttribute(Qt::WA_StyledBackground);
    QColor infoTint = Theme::info();
    infoTint.setAlpha(30);
    info->setStyleSheet(QString(u"#pricesInfo { background: %1; border: 1px solid %2;"
                                u" border-radius: 12px; }"_s)
                            .arg(cssColor(infoTint), Theme::info().name()));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 10, 14, 10);
    infoRow->addWidget(IconFont::label(icons::Info, 22, Theme::info(), info));
    auto* infoText =
        new QLabel(u"يمكنك تعديل أسعار كل جهاز بشكل منفصل. الأسعار بالدينار لكل ساعة."_s, info);
    infoText->setObjectName(u"pricesInfoText"_s);
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    layout->addWidget(info);
    layout->addWidget(new PrepaidRulesCard(m_ctx.state, m_ctx.prefs, this));
    layout->addWidget(new BillingStepCard(m_ctx.state, m_ctx.prefs, this));
    layout->addWidget(new PrepaidPackagesCard(m_ctx.prefs, this));

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(makePage(Pcs, u"لا توجد أجهزة PC متاحة"_s));
    m_stack->addWidget(makePage(Consoles, u"لا توجد أجهزة PS4 متاحة"_s));
    m_stack->addWidget(makePage(Tables, u"لا توجد طاولات متاحة"_s));
    layout->addWidget(m_stack, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"cancelPricesButton"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setMinimumHeight(46);
    auto* save = new QPushButton(u"حفظ الأسعار"_s, this);
    save->setObjectName(u"savePricesButton"_s);
    save->setProperty("variant", u"success"_s);
    save->setIcon(IconFont::icon(icons::Save, Qt::white));
    save->setMinimumHeight(46);
    footer->addWidget(cancel, 1);
    footer->addWidget(save, 2);
    layout->addLayout(footer);
    Q_UNUSED(t);

    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(header, &PageHeader::backClicked, this, &PricesSettingsScreen::closeScreen);
    connect(cancel, &QPushButton::clicked, this, &PricesSettingsScreen::closeScreen);
    connect(save, &QPushButton::clicked, this, &PricesSettingsScreen::_savePrices);
    connect(&m_ctx.state, &AppState::changed, this, &PricesSettingsScreen::rebuild);
    rebuild();
}

QWidget* PricesSettingsScreen::makePage(Kind kind, const QString& emptyText) {
    static const std::array<QString, 3> names{u"pcPricesPage"_s, u"consolePricesPage"_s,
                                              u"tablePricesPage"_s};
    auto* holder = new QWidget(m_stack);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    KindPage& kindPage = m_pages[kind];
    const double pcPrice = m_ctx.state.pcPrice();
    if (kind == Consoles) {
        // Only consoles have a play mode to switch.
        column->addWidget(new ModeChangePricingCard(m_ctx.state, m_ctx.prefs, holder));
        kindPage.all =
            new KindPriceCard(kindPage.typeKey, u"سعر موحد لكل أجهزة PS4"_s,
                              {{u"فردي"_s, makeField(u"kindSinglePrice_PS4"_s, 0.0, holder)},
                               {u"زوجي"_s, makeField(u"kindMultiPrice_PS4"_s, 0.0, holder)}},
                              holder);
    } else {
        kindPage.all = new KindPriceCard(
            kindPage.typeKey, kind == Pcs ? u"سعر موحد لكل أجهزة PC"_s : u"سعر موحد لكل الطاولات"_s,
            {{QString(), makeField(u"kindPrice_"_s + kindPage.typeKey, pcPrice, holder)}}, holder);
    }
    // Empty until the owner types: a filled field would look like a price in force.
    for (QLineEdit* field : kindPage.all->fields())
        field->clear();
    connect(kindPage.all, &KindPriceCard::applyRequested, this,
            [this, kind] { applyKindPrice(kind); });
    column->addWidget(kindPage.all);
    auto* scroll = makeScrollArea(holder, names[static_cast<size_t>(kind)]);
    column->addWidget(scroll, 1);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(10);
    auto* empty = new QLabel(emptyText, content);
    empty->setObjectName(u"emptyPrices"_s);
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("role", u"muted"_s);
    empty->setMinimumHeight(120);
    empty->hide();
    m_pages[kind].layout = layout;
    m_pages[kind].empty = empty;
    scroll->setWidget(content);
    return holder;
}

void PricesSettingsScreen::applyKindPrice(Kind kind) {
    KindPage& page = m_pages[kind];
    const QList<QLineEdit*> prices = page.all->fields();
    for (const QLineEdit* field : prices)
        if (!isValidPrice(field->text()) || field->text().toDouble() > kMaxHourlyPrice) {
            ResultDialog::showError(this, kind == Consoles
                                              ? u"يرجى إدخال سعرين صحيحين لكل أجهزة PS4"_s
                                              : u"يرجى إدخال سعر صحيح لكل الأجهزة"_s);
            return;
        }
    for (const QString& name : std::as_const(page.shown)) {
        const QList<QLineEdit*> fields = page.fields.value(name);
        for (qsizetype i = 0; i < fields.size() && i < prices.size(); ++i)
            fields.at(i)->setText(prices.at(i)->text());
    }
    MessageBar::show(this,
                     QString(u"تم وضع السعر في حقول "_s + QString::number(page.shown.size()) +
                             u" جهاز. اضغط \"حفظ الأسعار\" لاعتماده."_s),
                     MessageBar::Kind::Info);
}

void PricesSettingsScreen::rebuild() {
    for (int k = Pcs; k <= Tables; ++k) {
        KindPage& page = m_pages[static_cast<size_t>(k)];
        const QStringList devices = m_ctx.state.getDevicesByType(page.typeKey);
        // The state changes every second while a clock runs; only a changed
        // device list needs a new layout.
        if (devices == page.shown && page.layout->count() > 0)
            continue;
        page.shown = devices;
        while (QLayoutItem* item = page.layout->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->hide();
            delete item;
        }
        for (const QString& name : devices) {
            if (!page.cards.contains(name)) {
                page.madeOrder.append(name);
                page.cards.insert(name, makeCard(static_cast<Kind>(k), name));
            }
            QWidget* card = page.cards.value(name);
            page.layout->addWidget(card);
            card->show();
        }
        page.empty->setVisible(devices.isEmpty());
        if (devices.isEmpty())
            page.layout->addWidget(page.empty);
        page.layout->addStretch(1);
    }
}

QLineEdit* PricesSettingsScreen::makeField(const QString& objectName, double price,
                                           QWidget* parent) {
    // A whole price without ".0": the filter would keep its 0 as a digit.
    auto* field = new QLineEdit(typednumber::digitFieldText(price), parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(u"0"_s);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAlignment(Qt::AlignCenter);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setMinimumWidth(120);
    field->setMaximumWidth(180);
    connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString digits = digitsOnly(text);
        if (digits == text)
            return;
        // Keep the cursor after the same digits it followed.
        const int cursor = static_cast<int>(digitsOnly(text.left(field->cursorPosition())).size());
        field->setText(digits);
        field->setCursorPosition(cursor);
    });
    return field;
}

QWidget* PricesSettingsScreen::makeCard(Kind kind, const QString& name) {
    const KindPage& page = m_pages[kind];
    auto* card = new Card({}, page.layout->parentWidget());
    card->setObjectName(QString(u"priceCard_"_s + name));
    card->setRadius(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    card->body()->addLayout(row);
    const char16_t glyph = kind == Pcs        ? icons::Computer
                           : kind == Consoles ? icons::SportsEsports
                                              : icons::TableRestaurant;
    const QColor color = kind == Pcs        ? Theme::info()
                         : kind == Consoles ? kConsoleColor
                                            : kTableColor;
    row->addWidget(makeIconBadge(glyph, 24, color, 44, card));
    auto* title = new QLabel(name, card);
    title->setObjectName(u"priceDeviceName"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    row->addWidget(title);
    row->addStretch(1);

    auto fieldWithSuffix = [card](QLineEdit* field, const QString& suffix) {
        auto* box = new QHBoxLayout;
        box->setSpacing(8);
        box->addWidget(field);
        auto* s = new QLabel(suffix, card);
        s->setProperty("role", u"muted"_s);
        box->addWidget(s);
        return box;
    };
    QList<QLineEdit*> fields;
    if (kind == Consoles) {
        const std::array<std::tuple<QString, QString, QString>, 2> modes{{
            {u"single"_s, u"فردي"_s, u"singlePrice_"_s},
            {u"multi"_s, u"زوجي"_s, u"multiPrice_"_s},
        }};
        for (const auto& [mode, label, prefix] : modes) {
            auto* column = new QVBoxLayout;
            column->setSpacing(4);
            auto* l = new QLabel(label, card);
            l->setProperty("role", u"caption"_s);
            column->addWidget(l);
            auto* field = makeField(prefix + name, m_ctx.state.getPs4Price(name, mode), card);
            column->addLayout(fieldWithSuffix(field, u"دينار/ساعة"_s));
            row->addLayout(column);
            fields.append(field);
        }
    } else {
        const double price =
            kind == Pcs ? m_ctx.state.getPcPrice(name) : m_ctx.state.getTablePrice(name);
        auto* field =
            makeField((kind == Pcs ? u"pcPrice_"_s : u"tablePrice_"_s) + name, price, card);
        row->addLayout(fieldWithSuffix(field, u"دينار لكل ساعة"_s));
        fields.append(field);
    }
    m_pages[kind].fields.insert(name, fields);
    return card;
}

QString PricesSettingsScreen::digitsOnly(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    // An Arabic keyboard types ٠-٩: those are digits too.
    for (const QChar c : typednumber::latinDigits(text))
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

bool PricesSettingsScreen::isValidPrice(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0;
}

QString PricesSettingsScreen::textOf(Kind kind, const QString& name, int field) const {
    return m_pages[kind].fields.value(name).at(field)->text();
}

std::optional<QString> PricesSettingsScreen::firstInvalid() const {
    const std::array<QString, 3> messages{u"يرجى إدخال سعر صحيح لجهاز "_s,
                                          u"يرجى إدخال أسعار صحيحة لجهاز "_s,
                                          u"يرجى إدخال سعر صحيح لطاولة "_s};
    for (int k = Pcs; k <= Tables; ++k) {
        const KindPage& page = m_pages[static_cast<size_t>(k)];
        for (const QString& name : page.madeOrder) {
            // A device that left the state while the page was open has
            // nothing left to price.
            if (!page.shown.contains(name))
                continue;
            for (const QLineEdit* field : page.fields.value(name)) {
                if (!isValidPrice(field->text()))
                    return messages[static_cast<size_t>(k)] + name;
                // A mistyped run of digits would bill every minute at it.
                if (field->text().toDouble() > kMaxHourlyPrice)
                    return u"السعر أكبر من الحد المسموح (1,000,000 دينار لكل ساعة) لـ "_s + name;
            }
        }
    }
    return std::nullopt;
}

void PricesSettingsScreen::_savePrices() {
    try {
        if (const auto error = firstInvalid()) {
            ResultDialog::showError(this, *error);
            return;
        }
        AppState& state = m_ctx.state;
        // The lists may change under the writes (each one notifies), so the
        // names are taken first.
        const std::array<QStringList, 3> shown{m_pages[Pcs].shown, m_pages[Consoles].shown,
                                               m_pages[Tables].shown};
        for (const QString& name : m_pages[Pcs].madeOrder)
            if (shown[Pcs].contains(name))
                state.updatePcDevicePrice(name, textOf(Pcs, name, 0).toDouble());
        for (const QString& name : m_pages[Consoles].madeOrder)
            if (shown[Consoles].contains(name))
                state.updatePs4Prices(name, textOf(Consoles, name, 0).toDouble(),
                                      textOf(Consoles, name, 1).toDouble());
        for (const QString& name : m_pages[Tables].madeOrder)
            if (shown[Tables].contains(name))
                state.updateTablePrice(name, textOf(Tables, name, 0).toDouble());
        // Told saved only once the save behind the new prices has ended well.
        whenSaved(m_ctx, this, [this](const QString& failure) {
            if (!failure.isEmpty()) {
                ResultDialog::showError(this, u"تعذر حفظ الأسعار: "_s + failure);
                return;
            }
            qCInfo(lcUi).noquote() << "✅ hourly prices saved";
            auto* done = ResultDialog::showSuccess(
                this, u"تم حفظ الأسعار بنجاح!\nسيتم تطبيق الأسعار الجديدة على الحسابات القادمة."_s);
            connect(done, &QDialog::finished, this, &PricesSettingsScreen::closeScreen);
        });
    } catch (const std::exception& e) {
        ResultDialog::showError(this,
                                u"حدث خطأ أثناء حفظ الأسعار: "_s + QString::fromUtf8(e.what()));
    }
}

void PricesSettingsScreen::closeScreen() {
    disconnect(&m_ctx.state, nullptr, this, nullptr);
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
