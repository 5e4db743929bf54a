#include "ui/app/home_screen.h"

#include "core/common/log.h"
#include "core/printing/printer_service.h"
#include "core/sound/sound_service.h"
#include "ui/app/home_header.h"
#include "ui/app/start_gate.h"
#include "ui/app/window_manager.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/grid/device_grid.h"
#include "ui/grid/prepaid_alerter.h"
#include "ui/grid/time_ending_button.h"
#include "ui/printing/cash_drawer.h"
#include "ui/reservations/reservation_tab.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/settings/settings_screen.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Keys other than F11 belong to a text field while one has the focus.
bool isTextEntry(const QWidget* w) {
    if (!w)
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace

HomeScreen::HomeScreen(const AppContext& ctx, QWidget* parent) : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"homeScreen"_s);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HomeHeader(this);
    layout->addWidget(m_header);

    m_tabs = new IconTabBar(this);
    m_tabs->setObjectName(u"homeTabs"_s);
    m_tabs->setExpanding(false);
    const std::array<std::pair<char16_t, QString>, kTabCount> tabs{{
        {icons::Computer, u"PC"_s},
        {icons::Gamepad, u"PlayStation"_s},
        {icons::TableRestaurant, u"Tables"_s},
        {icons::EventNote, u"Reservations"_s},
        {icons::PointOfSale, u"Direct"_s},
    }};
    for (const auto& [glyph, label] : tabs)
        m_tabs->addIconTab(glyph, label);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 0, 20, 4);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(new TimeEndingButton(ctx, this));
    new PrepaidAlerter(ctx, this);
    layout->addLayout(tabRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"homePages"_s);
    // Stand-ins keep each tab's index until its page is made.
    for (int i = 0; i < kTabCount; ++i)
        m_pages->addWidget(new QWidget(m_pages));
    _makePage(m_currentTab);
    m_pages->setCurrentIndex(m_currentTab);
    layout->addWidget(m_pages, 1);
    // A home screen that is never painted still gets its pages.
    QTimer::singleShot(3000, this, &HomeScreen::_makeNextPage);

    connect(m_tabs, &QTabBar::currentChanged, this, &HomeScreen::selectTab);
    connect(m_header, &HomeHeader::settingsClicked, this, &HomeScreen::_openSettings);
    connect(m_header, &HomeHeader::cashDrawerClicked, this, &HomeScreen::_openCashDrawer);
    connect(m_header, &HomeHeader::fullScreenClicked, this, &HomeScreen::_toggleFullScreen);
}

HomeScreen::~HomeScreen() = default;

QWidget* HomeScreen::page(int index) {
    return _makePage(index);
}

QWidget* HomeScreen::_makePage(int index) {
    if (index < 0 || index >= kTabCount)
        return nullptr;
    QWidget*& made = m_made[static_cast<size_t>(index)];
    if (made)
        return made;
    switch (index) {
    case 0:
        made = new DeviceGrid(m_ctx, DeviceType::Pc, m_pages);
        break;
    case 1:
        made = new DeviceGrid(m_ctx, DeviceType::Arabia, m_pages);
        break;
    case 2:
        made = new DeviceGrid(m_ctx, DeviceType::Table, m_pages);
        break;
    case 3:
        made = new ReservationTab(m_ctx, m_pages);
        break;
    default:
        made = new DirectSaleTab(m_ctx, m_pages);
        break;
    }
    QWidget* standIn = m_pages->widget(index);
    const bool current = m_pages->currentIndex() == index;
    m_pages->insertWidget(index, made);
    if (current)
        m_pages->setCurrentIndex(index);
    m_pages->removeWidget(standIn);
    delete standIn;
    return made;
}

void HomeScreen::_makeNextPage() {
    for (int i = 0; i < kTabCount; ++i) {
        if (!m_made[static_cast<size_t>(i)]) {
            _makePage(i);
            QTimer::singleShot(0, this, &HomeScreen::_makeNextPage);
            return;
        }
    }
}

void HomeScreen::paintEvent(QPaintEvent* event) {
    GradientPage::paintEvent(event);
    if (m_restScheduled)
        return;
    m_restScheduled = true;
    QTimer::singleShot(0, this, &HomeScreen::_makeNextPage);
}

void HomeScreen::setWindowManager(WindowManager* manager) {
    m_windowManager = manager;
}

void HomeScreen::selectTab(int index) {
    m_currentTab = index;
    _makePage(index);
    m_pages->setCurrentIndex(index);
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
}

void HomeScreen::_goToTab(int index) {
    if (index < 0 || index >= kTabCount)
        return;
    m_ctx.sound.playClick();
    selectTab(index);
}

void HomeScreen::_goToPreviousTab() {
    m_ctx.sound.playClick();
    selectTab(m_currentTab == 0 ? kTabCount - 1 : m_currentTab - 1);
}

void HomeScreen::_toggleFullScreen() {
    if (m_toggling)
        return;
    m_toggling = true;
    QTimer::singleShot(50, this, &HomeScreen::applyFullScreen);
}

void HomeScreen::applyFullScreen() {
    const bool before = m_fullScreen;
    m_fullScreen = !before;
    m_header->setFullScreen(m_fullScreen);
    try {
        if (m_windowManager) {
            m_windowManager->setFullScreen(m_fullScreen);
        } else {
            QtWindowManager(window()).setFullScreen(m_fullScreen);
        }
        if (m_fullScreen)
            MessageBar::show(this, u"🖥️ الشاشة الكاملة مُفعلة"_s,
                             MessageBar::Kind::Success, 1200);
        else
            MessageBar::show(this, u"🪟 النافذة العادية مُفعلة"_s,
                             MessageBar::Kind::Info, 1200);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qCWarning(lcUi).noquote() << QString(u"خطأ في Full Screen: "_s + error);
        m_fullScreen = before;
        m_header->setFullScreen(before);
        MessageBar::show(this,
                         QString(u"⚠️ خطأ في الشاشة الكاملة: "_s + error),
                         MessageBar::Kind::Error, 2000);
    }
    QTimer::singleShot(500, this, [this] { m_toggling = false; });
}

void HomeScreen::_openSettings() {
    if (PageStack* stack = PageStack::of(this)) {
        auto* settings = new SettingsScreen(m_ctx);
        connect(settings, &SettingsScreen::loggedOut, stack,
                [stack, ctx = m_ctx] { StartGate::replacePages(*stack, ctx); });
        stack->push(settings);
    }
}

void HomeScreen::_openCashDrawer() {
    CashDrawer::openByHand(m_ctx.printer, this);
}

void HomeScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F9) {
        _openCashDrawer();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F11) {
        qCInfo(lcUi).noquote() << "F11 detected";
        if (!m_toggling)
            _toggleFullScreen();
        event->accept();
        return;
    }
    if (isTextEntry(QApplication::focusWidget())) {
        event->ignore();
        return;
    }
    // Digits of the main row only; the keypad sends the same key with a modifier.
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
        _goToPreviousTab();
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        if (keypad)
            return GradientPage::keyPressEvent(event);
        _goToTab(event->key() - Qt::Key_1);
        break;
    default:
        return GradientPage::keyPressEvent(event);
    }
    event->accept();
}

void HomeScreen::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    GradientPage::mousePressEvent(event);
}

void HomeScreen::showEvent(QShowEvent* event) {
    GradientPage::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}
