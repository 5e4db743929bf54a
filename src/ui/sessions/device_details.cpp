/*
 * Builds one device's page from a header, a tab bar and a stack of three pages, and keeps it
 * current from AppState's changed signal. A tick of a clock takes a short path that touches only
 * this device's clock and price; other changes refresh the time tab and work out the transfer
 * candidates again. Emptying the device is a chain of question, discount approval and recorded
 * reset, and a refusal at one step ends it with the page still open. The static helpers format
 * elapsed time and put names in natural order, so that "Pc 2" comes before "Pc 10".
 */
#include "ui/sessions/device_details.h"

#include "core/auth/auth_service.h"
#include "core/state/amount_due.h"
#include "core/state/app_state.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/owner_approval_dialog.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/time_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// PCs and consoles are devices, not tables: the emptying says so. Anything
// else keeps the table's words.
bool namesATable(const QString& name) {
    // The prefix test ignores case, so "Pc 3" and "ARABIA 1" both count as devices. A custom name
    // that merely starts with "pc" does too.
    return !name.startsWith(u"pc"_s, Qt::CaseInsensitive) &&
           !name.startsWith(u"arabia"_s, Qt::CaseInsensitive);
}

QPushButton* headerButton(char16_t glyph, const QColor& color, const QString& name,
                          QWidget* parent) {
    IconButtonLook look;
    look.size = 46;
    look.glyphPixels = 24;
    look.color = color;
    look.borderless = false;
    return makeIconButton(glyph, name, look, parent);
}

// Compares two runs of decimal digits as whole numbers, of any length.
int compareDigits(QStringView a, QStringView b) {
    // The last digit is kept even when it is a zero, so "000" becomes "0" and not an empty run.
    auto strip = [](QStringView s) {
        while (s.size() > 1 && s.front() == u'0')
            s = s.mid(1);
        return s;
    };
    a = strip(a);
    b = strip(b);
    // Without leading zeros the longer run is the larger number, and runs of equal length compare
    // correctly as text. "10" beats "9" by its length, and no conversion to an integer can
    // overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

DeviceDetails::DeviceDetails(const AppContext& ctx, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_name(deviceName) {
    setObjectName(u"deviceDetails"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    const Theme& t = Theme::current();
    // In a right-to-left window the first widget sits on the right; the back
    // arrow belongs on the left, so the row is built left to right.
    auto* headerBox = new QWidget(this);
    headerBox->setLayoutDirection(Qt::LeftToRight);
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    auto* back = headerButton(icons::ArrowBack, t.text, u"backButton"_s, headerBox);
    back->setToolTip(u"رجوع"_s);
    header->addWidget(back);
    auto* title = new QLabel(deviceName, headerBox);
    title->setObjectName(u"deviceTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-size: 22px; font-weight: 600;"_s);
    header->addWidget(title, 1);
    auto* empty =
        headerButton(icons::DeleteSweep, Theme::danger(), u"emptyDeviceButton"_s, headerBox);
    empty->setToolTip(namesATable(deviceName) ? u"تفريغ الطاولة"_s : u"تفريغ الجهاز"_s);
    header->addWidget(empty);
    layout->addWidget(headerBox);

    m_tabs = new IconTabBar(this);
    m_tabs->setObjectName(u"deviceTabs"_s);
    m_tabs->setExpanding(true);
    const std::array<std::pair<char16_t, QString>, 3> tabs{{
        {icons::Timer, u"الوقت"_s},
        {icons::RestaurantMenu, u"الطلبات"_s},
        {icons::Settings, u"التحكم"_s},
    }};
    for (const auto& [glyph, label] : tabs)
        m_tabs->addIconTab(glyph, label);
    layout->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    m_timeTab = new TimeTab(ctx, deviceName, this, m_pages);
    m_ordersTab = new OrdersTab(ctx, deviceName, m_pages);
    m_controlTab = new ControlTab(ctx, deviceName, m_pages);
    // The pages go in by the same order as the tabs above, because the tab's index is used
    // directly as the page's index. Moving one without the other would open the wrong page.
    m_pages->addWidget(m_timeTab);
    m_pages->addWidget(m_ordersTab);
    m_pages->addWidget(m_controlTab);
    layout->addWidget(m_pages, 1);

    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(back, &QPushButton::clicked, this, &DeviceDetails::closeScreen);
    connect(empty, &QPushButton::clicked, this, &DeviceDetails::emptyDevice);
    connect(&m_ctx.state, &AppState::changed, this, &DeviceDetails::refresh);
    // The signal reports only later changes, so the first fill is done by hand. It must come after
    // the tabs are built, since refresh() uses m_timeTab and m_controlTab without a null test.
    refresh();
}

void DeviceDetails::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, so the flag keeps attachNotes to a
    // single run. The timer is bound to the time tab and is dropped if that tab is destroyed
    // first.
    if (!m_shown) {
        m_shown = true;
        // The note is read once the screen is on screen; from then on every
        // keystroke stores it.
        QTimer::singleShot(0, m_timeTab, &TimeTab::attachNotes);
    }
}

void DeviceDetails::refresh() {
    // One second of a clock: this device's moves the clock and the price,
    // another device's changes nothing here.
    const QString& ticking = m_ctx.state.tickingDevice();
    if (!ticking.isEmpty()) {
        if (ticking == m_name)
            m_timeTab->refreshClock();
        return;
    }
    // A full change may have added or deleted a device, so the candidate list is built anew here
    // and not on each second's tick.
    m_timeTab->refresh();
    m_controlTab->setTransferCandidates(transferCandidates(m_ctx.state, m_name));
}

// The terms run through all the steps: the panel writes them, the discount check reads them, and
// the reset receives the same ones. What was approved is therefore what gets settled.
void DeviceDetails::emptyDevice() {
    const QString question =
        namesATable(m_name)
            ? u"هل أنت متأكد من تفريغ بيانات الطاولة؟\nسيتم إعادة تعيين الطاولة إلى حالتها الأصلية."_s
            : u"هل أنت متأكد من تفريغ بيانات الجهاز؟\nسيتم إعادة تعيين الجهاز إلى حالته الأصلية."_s;
    // What the bill's panel settled: a discount, the owner's rounding, a debtor.
    BillTerms terms = ControlTab::ownersTerms(m_ctx.prefs);
    QString debtor;
    bool confirmed = false;
    // With nothing due there is no panel, so the terms stay at the owner's rounding and the debtor
    // stays empty.
    if (AmountDue::of(m_ctx.state, m_name).anything()) {
        confirmed = ConfirmDialog::ask(this, ConfirmDialog::operationOptions(question),
                                       [this, &terms, &debtor](QDialog* dialog) -> QWidget* {
                                           auto* panel = new AmountDuePanel(
                                               m_ctx, m_name, AmountDuePanel::Shows::Bill, dialog);
                                           // termsChanged tells only of later edits, so the
                                           // panel's starting terms are copied first. The lambdas
                                           // write to locals of this method, which works because
                                           // ask returns only with the answer.
                                           terms = panel->terms();
                                           connect(panel, &AmountDuePanel::termsChanged, dialog,
                                                   [&terms](const BillTerms& t) { terms = t; });
                                           connect(panel, &AmountDuePanel::debtChosen, dialog,
                                                   [dialog, &debtor](const QString& customer) {
                                                       // Naming a customer also answers the question with
                                                       // yes. An ordinary yes leaves debtor empty, and that
                                                       // emptiness later selects resetDevice instead of
                                                       // resetDeviceAsDebt.
                                                       debtor = customer;
                                                       dialog->accept();
                                                   });
                                           return panel;
                                       });
    } else {
        confirmed = _showConfirmDialog(question);
    }
    if (!confirmed)
        return;
    // A discount above the cashier's limit waits for the owner.
    std::optional<QString> owner = QString();
    // owner starts as an empty string, which means that no approval was needed. Only a nullopt
    // from the dialog stops the emptying.
    if (!m_ctx.auth.mayDiscount(m_ctx.state.billTotals(m_name, terms).discount))
        owner = OwnerApprovalDialog::ask(this, m_ctx.auth, StaffAction::DiscountAboveLimit);
    if (!owner)
        return;
    // The scope must be a named variable: it lasts until the method returns and so covers the
    // reset below, while an unnamed temporary would end on this very line.
    ApprovalScope approved(m_ctx.auth, *owner);
    // Not recorded in the journal: the device keeps its time and orders.
    const Recorded r = debtor.isEmpty() ? m_ctx.state.resetDevice(m_name, terms)
                                        : m_ctx.state.resetDeviceAsDebt(m_name, terms, debtor);
    if (!r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
        return;
    }
    if (!debtor.isEmpty()) {
        const QString text = u"✅ سُجّل الحساب ديناً على "_s + debtor;
        // The message goes to the window because this page is about to leave. When the page is
        // itself the window, nothing would remain to carry the message, so it is skipped.
        if (QWidget* w = window(); w && w != this)
            MessageBar::show(w, text, MessageBar::Kind::Success);
    }
    closeScreen();
}

bool DeviceDetails::_showConfirmDialog(const QString& message) {
    return ConfirmDialog::ask(this, message);
}

// Only the yes or no comes back. Unlike emptyDevice, this method does not read the panel's terms.
// The panel has the dialog as its parent and is destroyed with it.
bool DeviceDetails::confirmCharge(const QString& message, AmountDuePanel::Shows shows) {
    return ConfirmDialog::ask(this, ConfirmDialog::operationOptions(message),
                              [this, shows](QDialog* dialog) -> QWidget* {
                                  return new AmountDuePanel(m_ctx, m_name, shows, dialog);
                              });
}

void DeviceDetails::closeScreen() {
    // The page can outlive this call for a moment, so it stops listening to AppState first and is
    // not refreshed on its way out. Outside a PageStack it deletes itself, deferred so that the
    // slot which called this can finish.
    disconnect(&m_ctx.state, nullptr, this, nullptr);
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}

// The casts drop fractions, so 59.9 seconds still reads "00:59". For 3725 seconds there is 1 hour
// and 62 minutes in total, which leaves 2 minutes and 5 seconds: "01:02:05".
QString DeviceDetails::_formatElapsedTime(std::chrono::microseconds elapsed) {
    using namespace std::chrono;
    // The type needs its full name, because the variable being declared already hides hours inside
    // its own initializer.
    const qint64 hours = duration_cast<std::chrono::hours>(elapsed).count();
    const qint64 totalMinutes = duration_cast<minutes>(elapsed).count();
    const qint64 minutesPart = totalMinutes - 60 * hours;
    const qint64 secondsPart = duration_cast<seconds>(elapsed).count() - 60 * totalMinutes;
    auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours < 1)
        return QString(two(minutesPart) + u':' + two(secondsPart));
    return QString(two(hours) + u':' + two(minutesPart) + u':' + two(secondsPart));
}

// "Pc 2" and "Pc 10" share the text "Pc " and compare as 2 against 10. If the leading texts
// differ, or one name has no digits, the whole names compare as plain text. What follows the
// number is ignored, so "Pc 1a" and "Pc 1b" count as equal.
int DeviceDetails::_naturalSort(const QString& a, const QString& b) {
    static const QRegularExpression digits(u"(\\d+)"_s);
    const QRegularExpressionMatch ma = digits.match(a);
    const QRegularExpressionMatch mb = digits.match(b);
    if (ma.hasMatch() && mb.hasMatch() &&
        QStringView(a).left(ma.capturedStart(1)) == QStringView(b).left(mb.capturedStart(1)))
        return compareDigits(ma.capturedView(1), mb.capturedView(1));
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QStringList DeviceDetails::transferCandidates(AppState& state, const QString& ownName) {
    QStringList names = state.devices().keys();
    const std::array<std::pair<QString, int>, 3> defaults{
        {{u"Pc "_s, 16}, {u"Arabia "_s, 8}, {u"Table "_s, 6}}};
    // A default device with no stored data is missing from the keys, so 16 + 8 + 6 names are
    // offered as well, each only if it is not listed yet.
    for (const auto& [prefix, count] : defaults)
        for (int i = 1; i <= count; ++i) {
            const QString name = prefix + QString::number(i);
            if (!names.contains(name))
                names.append(name);
        }
    // The removals have to follow the loop above, which would otherwise put this device or a
    // deleted default name back in.
    names.removeAll(ownName);
    // The walk-in list is no device: a session moved there could never be
    // opened or billed again.
    names.removeAll(AppState::directSaleName());
    // A deleted name is listed nowhere: a session moved there would vanish.
    const OrderedSet<QString> deleted = state.deletedDevices();
    names.removeIf([&deleted](const QString& n) { return deleted.contains(n); });
    // Names that _naturalSort holds equal keep their order, which a plain sort would not promise.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return _naturalSort(a, b) < 0; });
    return names;
}
