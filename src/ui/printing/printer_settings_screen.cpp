#include "ui/printing/printer_settings_screen.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_address.h"
#include "core/printing/printer_routes.h"
#include "core/printing/printer_service.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/when_finished.h"
#include "ui/common/widget_helpers.h"
#include "ui/printing/printer_categories_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

enum PrinterIndex { Kitchen, Barista, Cashier, Shisha, Backup };

// The stored record of the card at `index`.
PrinterRecord& recordOf(PrinterSettings& s, int index) {
    return s.of(PrinterCard::printers().at(index).key);
}

QString errorMessage(const std::exception& e) {
    if (const auto* p = dynamic_cast<const PrintError*>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

} // namespace

PrinterSettingsScreen::PrinterSettingsScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"printerSettingsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 0);
    layout->setSpacing(10);

    // Built left to right: the back arrow on the left, the title centred.
    auto* headerBox = new QWidget(this);
    headerBox->setLayoutDirection(Qt::LeftToRight);
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto* back = new QPushButton(IconFont::text(icons::ArrowBack), headerBox);
    back->setObjectName(u"backButton"_s);
    back->setFont(IconFont::font(24));
    back->setFixedSize(46, 46);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(u"رجوع"_s);
    back->setStyleSheet(u"QPushButton { border-radius: 23px; padding: 0; }"_s);
    header->addWidget(back);
    auto* title = new QLabel(u"إعدادات الطابعات"_s, headerBox);
    title->setObjectName(u"printerSettingsTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    header->addWidget(title, 1);
    header->addSpacing(46);
    layout->addWidget(headerBox);

    auto* area = makeScrollArea(this, u"printerSettingsArea"_s);
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 4, 0, 20);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    outer->addStretch(1);
    outer->addLayout(column, 12);
    outer->addStretch(1);

    auto* intro = new Card(QString(), content);
    intro->setObjectName(u"printerIntroCard"_s);
    intro->setAccent(t.primary);
    auto* introRow = new QHBoxLayout;
    introRow->setSpacing(14);
    introRow->addWidget(IconFont::label(icons::Print, 40, t.primary, intro));
    auto* introTexts = new QVBoxLayout;
    auto* introTitle = new QLabel(u"إدارة الطابعات المتقدمة"_s, intro);
    introTitle->setObjectName(u"printerIntroTitle"_s);
    introTitle->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    auto* introText = new QLabel(u"تخصيص الطابعات والأقسام لكل نوع من الطلبات"_s, intro);
    introText->setObjectName(u"printerIntroText"_s);
    introText->setProperty("role", u"subtitle"_s);
    introTexts->addWidget(introTitle);
    introTexts->addWidget(introText);
    introRow->addLayout(introTexts, 1);
    intro->body()->addLayout(introRow);
    column->addWidget(intro);

    for (qsizetype i = 0; i < PrinterCard::printers().size(); ++i) {
        const PrinterCard::Printer& printer = PrinterCard::printers().at(i);
        m_printers.append({true, printer.fixedName, QString(), QString(), {}, {}, true, true});
        auto* card = new PrinterCard(printer, content);
        m_cards.append(card);
        column->addWidget(card);
        connect(card, &PrinterCard::enabledChanged, this, [this, i](bool on) {
            m_printers[i].enabled = on;
            m_cards.at(i)->display(m_printers.at(i));
        });
        connect(card, &PrinterCard::nameEdited, this,
                [this, i](const QString& text) { m_printers[i].name = text; });
        connect(card, &PrinterCard::addressEdited, this,
                [this, i](const QString& text) { m_printers[i].address = text; });
        connect(card, &PrinterCard::queueChosen, this,
                [this, i](const QString& queue) { m_printers[i].queue = queue; });
        connect(card, &PrinterCard::manageRequested, this,
                [this, i] { _showCategoriesDialog(int(i)); });
        connect(card, &PrinterCard::testPrintRequested, this, [this, i] { testPrint(int(i)); });
        connect(card, &PrinterCard::connectionEdited, this,
                [this, i](const PrinterConnection& c) { m_printers[i].connection = c; });
        connect(card, &PrinterCard::drawerEdited, this, [this, i](bool onBill, bool onWalkIn) {
            m_printers[i].drawerOnBill = onBill;
            m_printers[i].drawerOnWalkIn = onWalkIn;
        });
    }
    // Until loaded the backup printer is off, the others on.
    m_printers[Backup].enabled = false;

    auto* general = new Card(QString(), content);
    general->setObjectName(u"generalSettingsCard"_s);
    auto* generalTitle = new QLabel(u"إعدادات عامة"_s, general);
    generalTitle->setObjectName(u"generalSettingsTitle"_s);
    generalTitle->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    general->body()->addWidget(generalTitle);
    auto* networkRow = new QHBoxLayout;
    networkRow->setSpacing(12);
    networkRow->addWidget(IconFont::label(icons::Lan, 26, Theme::info(), general));
    auto* networkTexts = new QVBoxLayout;
    networkTexts->setSpacing(2);
    auto* networkTitle = new QLabel(u"استخدام طابعات الشبكة"_s, general);
    networkTitle->setObjectName(u"networkTitle"_s);
    networkTitle->setStyleSheet(u"font-weight: 600;"_s);
    auto* networkText = new QLabel(u"الاتصال بالطابعات عبر عناوين IP"_s, general);
    networkText->setObjectName(u"networkSubtitle"_s);
    networkText->setProperty("role", u"subtitle"_s);
    networkTexts->addWidget(networkTitle);
    networkTexts->addWidget(networkText);
    networkRow->addLayout(networkTexts, 1);
    m_network = new ToggleSwitch(general);
    m_network->setObjectName(u"networkSwitch"_s);
    m_network->setAccent(Theme::info());
    networkRow->addWidget(m_network);
    general->body()->addLayout(networkRow);
    column->addWidget(general);

    auto* save = new QPushButton(u"حفظ الإعدادات"_s, content);
    save->setObjectName(u"saveSettingsButton"_s);
    save->setProperty("variant", u"primary"_s);
    save->setIcon(IconFont::icon(icons::Save, Qt::white));
    save->setMinimumHeight(50);
    save->setCursor(Qt::PointingHandCursor);
    column->addWidget(save);
    column->addStretch(1);

    area->setWidget(content);
    layout->addWidget(area, 1);

    connect(back, &QPushButton::clicked, this, &PrinterSettingsScreen::closeScreen);
    connect(m_network, &ToggleSwitch::toggled, this, [this](bool on) { m_useNetwork = on; });
    connect(save, &QPushButton::clicked, this, [this] { _saveSettings(); });

    _loadSettings();
    connect(&m_ctx.state, &AppState::changed, this, [this] { _refreshCategories(true); });
    // The system's queues arrive from the printing service without holding
    // up the page.
    whenFinished(printer().availableQueues(), this, [this](QFuture<QStringList> f) {
        if (f.resultCount() == 0)
            return;
        const QStringList queues = f.result();
        for (PrinterCard* card : std::as_const(m_cards))
            card->setQueues(queues);
    });
}

PrinterService& PrinterSettingsScreen::printer() const {
    return m_ctx.printer;
}

QStringList PrinterSettingsScreen::currentCategoryNames() const {
    return m_ctx.state.customCategories().keys();
}

QStringList PrinterSettingsScreen::categoriesOf(const QString& printerKey) const {
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        if (m_cards.at(i)->printer().key == printerKey)
            return m_printers.at(i).categories;
    return {};
}

void PrinterSettingsScreen::_loadSettings() {
    PrinterService& service = printer();
    service.ensureInitialized();
    PrinterSettings s = service.settings();
    for (int i = 0; i < m_printers.size(); ++i) {
        const PrinterRecord& r = recordOf(s, i);
        m_printers[i].address = r.address;
        m_printers[i].enabled = r.printsReceipts;
        m_printers[i].queue = r.queue;
        m_printers[i].connection = r.connection;
        m_printers[i].drawerOnBill = s.drawerOnBill;
        m_printers[i].drawerOnWalkIn = s.drawerOnWalkIn;
        // The names are labels for the cashier only; they are never stored.
        m_printers[i].name = PrinterCard::printers().at(i).fixedName;
    }
    m_useNetwork = s.useNetworkPrinters;
    m_known = currentCategoryNames();
    _loadCategoryMappingFromService();
    redraw();
}

void PrinterSettingsScreen::_loadCategoryMappingFromService() {
    for (PrinterCard::State& p : m_printers)
        p.categories.clear();
    const CategoryMapping mapping = printer().categoryToPrinter();
    for (const auto& [category, key] : mapping.entries())
        for (qsizetype i = 0; i < m_cards.size(); ++i)
            if (m_cards.at(i)->printer().key == key)
                m_printers[i].categories.append(category);
}

void PrinterSettingsScreen::_reloadSettings() {
    printer().resetAndReload();
    _loadSettings();
}

void PrinterSettingsScreen::_reloadCategoryMappings() {
    try {
        printer().ensureInitialized();
        _loadCategoryMappingFromService();
    } catch (const std::exception& e) {
        qCWarning(lcPrinting).noquote()
            << QString(u"❌ خطأ في إعادة تحميل ربط الأقسام: "_s + errorMessage(e));
    }
}

void PrinterSettingsScreen::_refreshCategories(bool handleRename) {
    const QStringList names = currentCategoryNames();
    const bool allKnownPresent =
        std::all_of(m_known.cbegin(), m_known.cend(),
                    [&names](const QString& known) { return names.contains(known); });
    if (names.size() == m_known.size() && allKnownPresent)
        return;
    if (names.size() == m_known.size()) {
        // A rename: the printer service has moved the category already.
        if (handleRename)
            _reloadCategoryMappings();
    } else if (names.size() < m_known.size()) {
        _removeDeletedCategoriesFromPrinters(names);
    }
    m_known = names;
    redraw();
}

bool PrinterSettingsScreen::_removeDeletedCategoriesFromPrinters(const QStringList& currentNames) {
    bool removed = false;
    for (PrinterCard::State& p : m_printers)
        removed |= p.categories.removeIf(
                       [&currentNames](const QString& c) { return !currentNames.contains(c); }) > 0;
    if (removed)
        _saveSettingsSilently();
    return removed;
}

PrinterSettings PrinterSettingsScreen::workingSettings() const {
    PrinterSettings s;
    for (int i = 0; i < m_printers.size(); ++i) {
        PrinterRecord& r = recordOf(s, i);
        r.address = m_printers.at(i).address;
        r.printsReceipts = m_printers.at(i).enabled;
        r.queue = m_printers.at(i).queue;
        r.connection = m_printers.at(i).connection;
    }
    s.drawerOnBill = m_printers.at(Cashier).drawerOnBill;
    s.drawerOnWalkIn = m_printers.at(Cashier).drawerOnWalkIn;
    s.useNetworkPrinters = m_useNetwork;
    return s;
}

CategoryMapping PrinterSettingsScreen::workingMapping() const {
    // Cards are in the order kitchen, barista, cashier, water pipe, backup; a
    // category ticked twice ends with the later printer.
    CategoryMapping mapping;
    for (qsizetype i = 0; i < m_printers.size(); ++i)
        for (const QString& category : m_printers.at(i).categories)
            if (m_known.contains(category))
                mapping.insert(category, m_cards.at(i)->printer().key);
    return mapping;
}

void PrinterSettingsScreen::_saveSettingsSilently() {
    whenFinished(printer().updatePrinterSettings(workingSettings(), workingMapping()), this,
                 [](QFuture<void> f) {
                     try {
                         f.waitForFinished();
                     } catch (const PrintError& e) {
                         qCWarning(lcPrinting).noquote()
                             << QString(u"❌ فشل الحفظ الصامت لإعدادات الطابعات: "_s + e.message());
                     } catch (...) {
                         qCWarning(lcPrinting).noquote()
                             << u"❌ فشل الحفظ الصامت لإعدادات الطابعات"_s;
                     }
                 });
}

QFuture<bool> PrinterSettingsScreen::_saveSettings() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> done = promise->future();
    auto finish = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };

    if (const std::optional<QString> bad = invalidAddress()) {
        _showErrorMessage(u"حدث خطأ أثناء حفظ الإعدادات: "_s + *bad);
        finish(false);
        return done;
    }
    m_known = currentCategoryNames();
    _removeDeletedCategoriesFromPrinters(m_known);
    QFuture<void> saved;
    try {
        saved = printer().updatePrinterSettings(workingSettings(), workingMapping());
    } catch (const std::exception& e) {
        _showErrorMessage(u"حدث خطأ أثناء حفظ الإعدادات: "_s + errorMessage(e));
        finish(false);
        return done;
    }
    whenFinished(saved, this, [this, finish](QFuture<void> f) {
        try {
            f.waitForFinished();
        } catch (const std::exception& e) {
            _showErrorMessage(u"حدث خطأ أثناء حفظ الإعدادات: "_s + errorMessage(e));
            finish(false);
            return;
        } catch (...) {
            _showErrorMessage(u"حدث خطأ أثناء حفظ الإعدادات: "_s + u"خطأ غير معروف"_s);
            finish(false);
            return;
        }
        // The short pause lets the store settle before it is read back.
        QTimer::singleShot(300, this, [this, finish] {
            _reloadSettings();
            _showSuccessMessage(u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
            finish(true);
        });
    });
    return done;
}

std::optional<QString> PrinterSettingsScreen::invalidAddress(std::optional<int> only) const {
    for (int i = 0; i < m_printers.size(); ++i) {
        if (only && *only != i)
            continue;
        const QString& address = m_printers.at(i).address;
        // A thermal printer on the network takes "host" or "host:port" only.
        const bool thermal =
            m_printers.at(i).connection.kind == PrinterConnection::Kind::EscPosNetwork;
        if (!address.isEmpty() &&
            (thermal ? !PrinterRoutes::thermalAddress(address) : !PrinterAddress::isValid(address)))
            return QString(u"عنوان "_s + PrinterCard::printers().at(i).title + u" غير صالح: "_s +
                           address);
    }
    return std::nullopt;
}

void PrinterSettingsScreen::testPrint(int index) {
    if (const std::optional<QString> bad = invalidAddress(index)) {
        _showErrorMessage(*bad);
        return;
    }
    PrinterCard* card = m_cards.at(index);
    const QString key = card->printer().key;
    card->setTesting(true);
    const QString title = card->printer().title;
    whenFinished(printer().printTestReceipt(key, workingSettings()), this,
                 [this, card, title](QFuture<void> f) {
                     card->setTesting(false);
                     try {
                         f.waitForFinished();
                     } catch (const PrintError& e) {
                         _showErrorMessage(e.message());
                         return;
                     } catch (...) {
                         _showErrorMessage(u"تعذرت الطباعة التجريبية على "_s + title);
                         return;
                     }
                     _showSuccessMessage(u"تمت الطباعة التجريبية على "_s + title);
                 });
}

void PrinterSettingsScreen::_showCategoriesDialog(int index) {
    _refreshCategories(true);
    const OrderedMap<QString, QStringList> known = m_ctx.state.customCategories();
    m_known = known.keys();
    QStringList selection = m_printers.at(index).categories;
    selection.removeIf([this](const QString& c) { return !m_known.contains(c); });

    const PrinterCard::Printer& printer = PrinterCard::printers().at(index);
    auto* dialog =
        new PrinterCategoriesDialog(printer.dialogTitle, printer.color, known, selection, this);
    connect(dialog, &PrinterCategoriesDialog::saveRequested, this,
            [this, dialog, index](const QStringList& chosen) {
                const QStringList before = m_printers.at(index).categories;
                m_printers[index].categories = chosen;
                redraw();
                dialog->setBusy(true);
                whenFinished(_saveSettings(), dialog,
                             [this, dialog, index, before](QFuture<bool> f) {
                                 const bool ok = f.resultCount() > 0 && f.result();
                                 if (!ok) {
                                     // Not stored, so not shown on the card either; the
                                     // dialog stays open with the choice to try again.
                                     m_printers[index].categories = before;
                                     redraw();
                                     dialog->setBusy(false);
                                     return;
                                 }
                                 dialog->accept();
                                 m_known = currentCategoryNames();
                                 redraw();
                                 _showSuccessMessage(u"تم حفظ أقسام الطابعة بنجاح"_s);
                             });
            });
    dialog->open();
}

void PrinterSettingsScreen::_showSuccessMessage(const QString& text) {
    MessageBar::show(this, text, MessageBar::Kind::Success);
}

void PrinterSettingsScreen::_showErrorMessage(const QString& text) {
    MessageBar::show(this, text, MessageBar::Kind::Error);
}

void PrinterSettingsScreen::redraw() {
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->display(m_printers.at(i));
    const QSignalBlocker block(m_network);
    m_network->setChecked(m_useNetwork);
}

void PrinterSettingsScreen::closeScreen() {
    disconnect(&m_ctx.state, nullptr, this, nullptr);
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
