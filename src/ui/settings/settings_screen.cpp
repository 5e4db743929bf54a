#include "ui/settings/settings_screen.h"

#include "core/auth/auth_service.h"
#include "core/branches/head_office.h"
#include "core/common/developer_info.h"
#include "core/common/log.h"
#include "core/journal/journal.h"
#include "core/sound/sound_service.h"
#include "core/storage/preferences.h"
#include "ui/common/barista_brown.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/widget_helpers.h"
#include "ui/devices/device_management_screen.h"
#include "ui/finance/debts_screen.h"
#include "ui/finance/financial_reports_screen.h"
#include "ui/journal/day_close_screen.h"
#include "ui/journal/device_statistics_screen.h"
#include "ui/journal/operations_record_screen.h"
#include "ui/journal/owner_view_screen.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/bill_rounding_dialog.h"
#include "ui/settings/head_office_screen.h"
#include "ui/settings/lounge_info_dialog.h"
#include "ui/settings/order_prices_menu_dialog.h"
#include "ui/settings/prices_settings_screen.h"
#include "ui/settings/settings_card.h"
#include "ui/settings/staff_settings_dialog.h"
#include "ui/settings/url_opener.h"
#include "ui/stock/stock_screen.h"
#include "ui/storage/backup_management_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(u"settingsDivider"_s);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(128,128,128,0.35);"_s);
    return line;
}

const QColor kOrange(0xf9, 0x73, 0x16);
const QColor kPink(0xec, 0x48, 0x99);
const QColor kTeal(0x14, 0xb8, 0xa6);

} // namespace

SettingsScreen::SettingsScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx), m_soundEnabled(ctx.sound.soundEnabled()) {
    setObjectName(u"settingsScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 0);
    layout->setSpacing(10);

    auto* header = new PageHeader(u"الإعدادات"_s, this);
    header->setTitleIcon(new GradientTile(icons::Settings, t.primary, t.secondary, 40, header));
    auto* logout = new QPushButton(u"تسجيل الخروج"_s, header);
    logout->setObjectName(u"logoutButton"_s);
    logout->setIcon(IconFont::icon(icons::Logout, Theme::danger()));
    logout->setLayoutDirection(Qt::RightToLeft);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setStyleSheet(
        QString(u"QPushButton { color: %1; background: transparent;"
                u" border: 1.5px solid %1; border-radius: 12px; padding: 8px 16px; }"
                u" QPushButton:hover { background: rgba(239,68,68,0.12); }"_s)
            .arg(Theme::danger().name()));
    header->setTrailing(logout);
    layout->addWidget(header);

    auto* bar = new QFrame(this);
    bar->setObjectName(u"settingsGradientBar"_s);
    bar->setFixedHeight(3);
    bar->setStyleSheet(QString(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                               u" stop:0 %1, stop:1 %2); border-radius: 1px;"_s)
                           .arg(t.primary.name(), t.secondary.name()));
    layout->addWidget(bar);

    auto* scroll = makeScrollArea(this, u"settingsScroll"_s);
    m_list = new QWidget;
    m_list->setObjectName(u"settingsList"_s);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 6, 0, 24);
    list->setSpacing(10);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    auto* prices = addCard(u"prices"_s, icons::AttachMoney, Theme::success(), u"إعدادات الأسعار"_s,
                           u"تعديل أسعار الأجهزة والخدمات"_s);
    ownerOnly(prices, StaffAction::EditPrices);
    connect(prices, &SettingsCard::clicked, this, [this] {
        if (allowed(StaffAction::EditPrices))
            openPage(new PricesSettingsScreen(m_ctx));
    });
    auto* printers = addCard(u"printers"_s, icons::Print, Theme::info(), u"إعدادات الطابعات"_s,
                             u"إدارة طابعات المطبخ والباريستا والكاشير"_s);
    printers->extra()->addWidget(makePrinterLabels());
    ownerOnly(printers, StaffAction::EditPrinters);
    connect(printers, &SettingsCard::clicked, this, &SettingsScreen::_openPrinterSettings);
    auto* devices = addCard(u"devices"_s, icons::Devices, Theme::purple(), u"إدارة الأجهزة"_s,
                            u"إضافة وحذف وتعديل الأجهزة"_s);
    ownerOnly(devices, StaffAction::EditDevices);
    connect(devices, &SettingsCard::clicked, this, [this] {
        if (allowed(StaffAction::EditDevices))
            openPage(new DeviceManagementScreen(m_ctx));
    });
    auto* backup = addCard(u"backup"_s, icons::Backup, kTeal, u"إدارة النسخ الاحتياطية"_s,
                           u"تنظيف وإدارة ملفات النسخ الاحتياطية الطارئة"_s);
    connect(backup, &SettingsCard::clicked, this,
            [this] { openPage(new BackupManagementScreen(m_ctx)); });
    auto* orderPrices = addCard(u"orderPrices"_s, icons::RestaurantMenu, kOrange,
                                u"تعديل أسعار الطلبات"_s, u"إدارة الأقسام المخصصة والأصناف"_s);
    ownerOnly(orderPrices, StaffAction::EditCatalogue);
    connect(orderPrices, &SettingsCard::clicked, this, &SettingsScreen::_openOrderPrices);
    if (m_ctx.stock) {
        auto* stock = addCard(u"stock"_s, icons::RestaurantMenu, Theme::success(), u"المخزون"_s,
                              u"الأصناف المعدودة والاستلام والجرد وتقرير المخزون"_s);
        ownerOnly(stock, StaffAction::EditCatalogue);
        connect(stock, &SettingsCard::clicked, this, [this] {
            if (allowed(StaffAction::EditCatalogue))
                openPage(new StockScreen(m_ctx));
        });
    }
    auto* lounge = addCard(u"lounge"_s, icons::Store, Theme::info(), u"بيانات الصالة"_s,
                           u"اسم الصالة ورقم الهاتف على الإيصالات"_s);
    connect(lounge, &SettingsCard::clicked, this, [this] {
        LoungeInfoDialog dialog(m_ctx.prefs, this);
        if (dialog.exec() == QDialog::Accepted)
            MessageBar::show(this, u"✅ تم حفظ بيانات الصالة"_s, MessageBar::Kind::Success);
    });
    auto* rounding = addCard(u"rounding"_s, icons::Payments, Theme::success(), u"تقريب الفواتير"_s,
                             u"تقريب مبلغ كل فاتورة إلى 250 أو 500 أو 1000 دينار"_s);
    ownerOnly(rounding, StaffAction::EditBilling);
    connect(rounding, &SettingsCard::clicked, this, [this] {
        if (!allowed(StaffAction::EditBilling))
            return;
        BillRoundingDialog dialog(m_ctx.prefs, this);
        if (dialog.exec() == QDialog::Accepted)
            MessageBar::show(this, u"✅ تم حفظ إعداد التقريب"_s, MessageBar::Kind::Success);
    });
    auto* staff = addCard(u"staff"_s, icons::Lock, kPink, u"صلاحيات الكاشير"_s,
                          u"رمز موافقة المالك وحد خصم الكاشير"_s);
    ownerOnly(staff, StaffAction::ManageStaff);
    connect(staff, &SettingsCard::clicked, this, [this] {
        if (!allowed(StaffAction::ManageStaff))
            return;
        StaffSettingsDialog dialog(m_ctx.auth, this);
        if (dialog.exec() == QDialog::Accepted)
            MessageBar::show(this, u"✅ تم حفظ صلاحيات الكاشير"_s, MessageBar::Kind::Success);
    });
    list->addWidget(divider(m_list));
    auto* reports = addCard(u"reports"_s, icons::Analytics, t.primary, u"التقارير الشهرية"_s,
                            u"الإيرادات والمصروفات الشهرية وصافي الربح"_s);
    connect(reports, &SettingsCard::clicked, this, &SettingsScreen::_openFinancialReports);
    // Only where the sales journal is kept.
    if (m_ctx.journal) {
        auto* dayClose = addCard(u"dayClose"_s, icons::PointOfSale, Theme::success(),
                                 u"إغلاق اليوم"_s, u"مبيعات اليوم والنقد المتوقع وتقرير الإغلاق"_s);
        connect(dayClose, &SettingsCard::clicked, this,
                [this] { openPage(new DayCloseScreen(m_ctx)); });
        auto* record = addCard(u"operationsRecord"_s, icons::Analytics, kPink, u"سجل العمليات"_s,
                               u"من فعل ماذا ومتى، بموافقة من"_s);
        ownerOnly(record, StaffAction::ManageStaff);
        connect(record, &SettingsCard::clicked, this, [this] {
            if (allowed(StaffAction::ManageStaff))
                openPage(new OperationsRecordScreen(m_ctx));
        });
        Journal* journal = m_ctx.journal;
        auto* statistics = addCard(u"statistics"_s, icons::TrendingUp, kTeal, u"إحصائيات الأجهزة"_s,
                                   u"الجلسات وساعات اللعب والدخل لكل جهاز"_s);
        connect(statistics, &SettingsCard::clicked, this, [this, journal] {
            openPage(new DeviceStatisticsScreen(
                m_ctx,
                [journal](const LocalDateTime& from, const LocalDateTime& to) {
                    return journal->sessionsPerDevicePerDay(from, to);
                },
                [journal] { return journal->lastNumber(); }));
        });
    }
    // Where the program keeps a head office: its settings, and once a server
    // is set the owner's page.
    if (HeadOffice* current = m_ctx.headOffice) {
        HeadOffice& headOffice = *current;
        auto* office = addCard(u"headOffice"_s, icons::Lan, Theme::info(), u"المكتب الرئيسي"_s,
                               u"إرسال سجل المبيعات إلى خادم المكتب الرئيسي"_s);
        auto* status = new QLabel(office);
        status->setObjectName(u"headOfficeCardStatus"_s);
        status->setWordWrap(true);
        office->extra()->addWidget(status);
        const auto update = [&headOffice, status] {
            const HeadOfficeStatusText line = HeadOfficeStatusText::of(headOffice);
            status->setText(line.text);
            status->setStyleSheet(
                line.failure
                    ? QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name())
                    : u"font-size: 12px;"_s);
        };
        update();
        if (BranchSender* sender = headOffice.sender())
            connect(sender, &BranchSender::statusChanged, status, update);
        ownerOnly(office, StaffAction::EditHeadOffice);
        connect(office, &SettingsCard::clicked, this, [this, &headOffice] {
            if (allowed(StaffAction::EditHeadOffice))
                openPage(new HeadOfficeScreen(m_ctx, headOffice));
        });
        // The owner's page, once there is a server to read.
        if (headOffice.settings().hasServer()) {
            auto* branches = addCard(u"branches"_s, icons::Analytics, kTeal, u"الفروع"_s,
                                     u"مبيعات كل الفروع وإغلاقاتها جنباً إلى جنب"_s);
            ownerOnly(branches, StaffAction::EditHeadOffice);
            connect(branches, &SettingsCard::clicked, this, [this, &headOffice] {
                if (allowed(StaffAction::EditHeadOffice))
                    openPage(new OwnerViewScreen(m_ctx, headOffice));
            });
        }
    }
    auto* debts = addCard(u"debts"_s, icons::AccountBalanceWallet, Theme::danger(), u"الديون"_s,
                          u"إدارة ديون الزبائن والمبالغ المستحقة"_s);
    connect(debts, &SettingsCard::clicked, this, &SettingsScreen::_openDebts);
    list->addWidget(makeSoundCard());
    list->addWidget(divider(m_list));
    auto* about =
        addCard(u"about"_s, icons::Info, kPink, u"حول التطبيق"_s, u"معلومات المطور وحقوق النشر"_s);
    connect(about, &SettingsCard::clicked, this, &SettingsScreen::_showAboutDialog);
    list->addStretch(1);

    connect(header, &PageHeader::backClicked, this, &SettingsScreen::closeScreen);
    connect(logout, &QPushButton::clicked, this, &SettingsScreen::_logout);
}

SettingsCard* SettingsScreen::addCard(const QString& key, char16_t glyph, const QColor& color,
                                      const QString& title, const QString& description) {
    auto* card = new SettingsCard(glyph, color, title, description, m_list);
    card->setObjectName(QString(u"settingsCard_"_s + key));
    static_cast<QVBoxLayout*>(m_list->layout())->addWidget(card);
    return card;
}

QWidget* SettingsScreen::makePrinterLabels() {
    auto* row = new QWidget;
    row->setObjectName(u"printerLabels"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Fixed labels: they name the usual printers, not the current settings.
    const std::array<std::pair<QString, QColor>, 3> labels{{
        {u"المطبخ"_s, kOrange},
        {u"الباريستا"_s, baristaBrown()},
        {u"الكاشير"_s, Theme::success()},
    }};
    for (const auto& [text, color] : labels) {
        auto* chip = new QLabel(row);
        chip->setObjectName(u"printerLabel"_s);
        chip->setTextFormat(Qt::RichText);
        chip->setText(QString(u"<span style=\"font-family:'%1'\">%2</span> %3"_s)
                          .arg(IconFont::family(), IconFont::text(icons::Check), text));
        QColor tint = color;
        tint.setAlpha(40);
        chip->setStyleSheet(QString(u"color: %1; background: %2; border-radius: 8px;"
                                    u" padding: 2px 8px; font-size: 12px; font-weight: 600;"_s)
                                .arg(color.name(), cssColor(tint)));
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return row;
}

QWidget* SettingsScreen::makeSoundCard() {
    auto* card = new QFrame(m_list);
    card->setObjectName(u"settingsCard_sound"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    const Theme& t = Theme::current();
    card->setStyleSheet(QString(u"#settingsCard_sound { background: %1; border: 1px solid %2;"
                                u" border-radius: 16px; }"_s)
                            .arg(t.surface.name(), cssColor(t.border)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(8);
    auto* title = new QLabel(u"إعدادات الصوت"_s, card);
    title->setObjectName(u"cardTitle"_s);
    title->setStyleSheet(
        QString(u"font-size: 17px; font-weight: 700; color: %1;"_s).arg(Theme::success().name()));
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_soundIcon = IconFont::label(icons::VolumeUp, 28, Theme::success(), card);
    m_soundIcon->setObjectName(u"soundIcon"_s);
    row->addWidget(m_soundIcon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(u"المؤثرات الصوتية"_s, card);
    label->setStyleSheet(u"font-weight: 600;"_s);
    texts->addWidget(label);
    auto* desc = new QLabel(u"تشغيل الأصوات عند النقر والحفظ والطباعة"_s, card);
    desc->setProperty("role", u"muted"_s);
    texts->addWidget(desc);
    row->addLayout(texts, 1);
    m_soundSwitch = new ToggleSwitch(card);
    m_soundSwitch->setObjectName(u"soundSwitch"_s);
    m_soundSwitch->setAccessibleName(u"المؤثرات الصوتية"_s);
    m_soundSwitch->setChecked(m_soundEnabled);
    row->addWidget(m_soundSwitch);
    layout->addLayout(row);
    IconFont::setLabel(m_soundIcon, m_soundEnabled ? icons::VolumeUp : icons::VolumeOff,
                       m_soundEnabled ? Theme::success() : Theme::danger());
    connect(m_soundSwitch, &ToggleSwitch::toggled, this, &SettingsScreen::_onSoundToggled);
    return card;
}

void SettingsScreen::setUrlOpener(UrlOpener* opener) {
    m_urlOpener = opener;
}

void SettingsScreen::_onSoundToggled(bool on) {
    m_soundEnabled = on;
    if (m_soundSwitch->isChecked() != on)
        m_soundSwitch->setChecked(on);
    IconFont::setLabel(m_soundIcon, on ? icons::VolumeUp : icons::VolumeOff,
                       on ? Theme::success() : Theme::danger());
    m_ctx.sound.setSoundEnabled(on);
    if (on)
        m_ctx.sound.playClick();
}

void SettingsScreen::_logout() {
    ConfirmDialog::Options question{u"تأكيد تسجيل الخروج"_s,
                                    u"هل أنت متأكد أنك تريد تسجيل الخروج؟"_s,
                                    icons::Logout,
                                    Theme::danger(),
                                    u"لا"_s,
                                    u"نعم"_s,
                                    true};
    QPointer<SettingsScreen> self(this);
    if (!ConfirmDialog::ask(this, question))
        return;
    m_ctx.auth.logout();
    if (!self || !isVisible())
        return;
    Q_EMIT loggedOut();
}

void SettingsScreen::_showAboutDialog() {
    auto* dialog = new AboutDialog(DeveloperInfo::configured(),
                                   m_urlOpener ? *m_urlOpener : UrlOpener::system(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SettingsScreen::ownerOnly(SettingsCard* card, StaffAction action) {
    if (!m_ctx.auth.may(action))
        card->setLocked(staffrole::ownerOnlyReason());
}

bool SettingsScreen::allowed(StaffAction action) {
    if (m_ctx.auth.may(action))
        return true;
    MessageBar::show(this, staffrole::ownerOnlyReason(), MessageBar::Kind::Error);
    return false;
}

void SettingsScreen::_openPrinterSettings() {
    if (allowed(StaffAction::EditPrinters))
        openPage(new PrinterSettingsScreen(m_ctx));
}

void SettingsScreen::_openOrderPrices() {
    if (!allowed(StaffAction::EditCatalogue))
        return;
    auto* dialog = new OrderPricesMenuDialog(m_ctx, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SettingsScreen::_openFinancialReports() {
    openPage(new FinancialReportsScreen(m_ctx));
}

void SettingsScreen::_openDebts() {
    openPage(new DebtsScreen(m_ctx));
}

void SettingsScreen::openPage(QWidget* page) {
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(page);
        return;
    }
    qCWarning(lcUi).noquote() << "⚠️ settings: no page stack to open a page on";
    delete page;
}

void SettingsScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
