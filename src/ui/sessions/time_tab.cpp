#include "ui/sessions/time_tab.h"

#include "core/auth/auth_service.h"
#include "core/common/clock.h"
#include "core/preferences/preference_keys.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/owner_approval_dialog.h"
#include "ui/common/theme.h"
#include "ui/sessions/clock_card.h"
#include "ui/sessions/device_details.h"
#include "ui/sessions/mode_card.h"
#include "ui/sessions/people_card.h"
#include "ui/sessions/prepaid_dialog.h"
#include "ui/sessions/price_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Eats the second press of a double click: on "بدء" it would start the clock
// and stop it at once.
class DoublePressGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

QPushButton* sessionButton(const QString& name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumHeight(56);
    b->setIconSize(QSize(26, 26));
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setStyleSheet(u"QPushButton { font-size: 19px; border-radius: 16px; }"_s);
    return b;
}

void setVariant(QPushButton* b, const QString& variant) {
    if (b->property("variant").toString() == variant)
        return;
    b->setProperty("variant", variant);
    // Property selectors are matched when the style is applied.
    b->style()->unpolish(b);
    b->style()->polish(b);
}

} // namespace

TimeTab::TimeTab(const AppContext& ctx, const QString& deviceName, DeviceDetails* screen,
                 QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_name(deviceName), m_screen(screen) {
    setObjectName(u"timeTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(14);

    auto* band1 = new QHBoxLayout;
    band1->setSpacing(14);
    m_clock = new ClockCard(this);
    m_price = new PriceCard(this);
    band1->addWidget(m_clock, 1);
    band1->addWidget(m_price, 1);

    auto* band2 = new QHBoxLayout;
    band2->setSpacing(14);
    m_people = new PeopleCard(this);
    band2->addWidget(m_people, 1);
    if (hasMode(deviceName)) {
        m_mode = new ModeCard(this);
        band2->addWidget(m_mode, 1);
    }

    auto* band3 = new QHBoxLayout;
    band3->setSpacing(14);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_startStop = sessionButton(u"startStopButton"_s, this);
    m_finalStop = sessionButton(u"finalStopButton"_s, this);
    m_finalStop->setText(u"إيقاف نهائي"_s);
    m_finalStop->setIcon(IconFont::icon(icons::Stop, Qt::white));
    setVariant(m_finalStop, u"warning"_s);
    pair->addWidget(m_startStop, 1);
    pair->addWidget(m_finalStop, 1);
    buttons->addLayout(pair, 1);
    m_prepaid = sessionButton(u"prepaidButton"_s, this);
    m_prepaid->setIcon(IconFont::icon(icons::HourglassEmpty, Qt::white));
    setVariant(m_prepaid, u"purple"_s);
    buttons->addWidget(m_prepaid, 1);
    if (m_mode) {
        m_modeSwitch = sessionButton(u"modeSwitchButton"_s, this);
        buttons->addWidget(m_modeSwitch, 1);
    }
    auto* notesCard = new Card(u"ملاحظات"_s, this);
    notesCard->setObjectName(u"notesCard"_s);
    m_notes = new QPlainTextEdit(notesCard);
    m_notes->setObjectName(u"notesField"_s);
    m_notes->setPlaceholderText(u"أدخل الملاحظات هنا..."_s);
    QTextOption rtl = m_notes->document()->defaultTextOption();
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setAlignment(Qt::AlignRight);
    m_notes->document()->setDefaultTextOption(rtl);
    notesCard->body()->addWidget(m_notes, 1);
    m_digitsHint = new QLabel(
        u"⚠️ الأرقام العربية (٢*٥٠٠) لا تُحسب في الحساب، اكتبها هكذا: 2*500"_s,
        notesCard);
    m_digitsHint->setObjectName(u"notesDigitsHint"_s);
    m_digitsHint->setWordWrap(true);
    m_digitsHint->setStyleSheet(
        QString(u"color: %1; font-size: 13px; font-weight: 700;"_s).arg(Theme::warning().name()));
    m_digitsHint->hide();
    notesCard->body()->addWidget(m_digitsHint);
    band3->addLayout(buttons, 3);
    band3->addWidget(notesCard, 2);

    layout->addLayout(band1, 4);
    layout->addLayout(band2, 2);
    layout->addLayout(band3, 3);

    connect(m_people, &PeopleCard::plusClicked, this, [this] {
        m_ctx.state.setCustomerCount(m_name, m_ctx.state.getCustomerCount(m_name) + 1);
    });
    connect(m_people, &PeopleCard::minusClicked, this, [this] {
        const qint64 count = m_ctx.state.getCustomerCount(m_name);
        if (count > 0)
            m_ctx.state.setCustomerCount(m_name, count - 1);
    });
    m_startStop->installEventFilter(new DoublePressGuard(m_startStop));
    connect(m_startStop, &QPushButton::clicked, this, &TimeTab::startStop);
    connect(m_finalStop, &QPushButton::clicked, this, &TimeTab::finalStop);
    if (m_modeSwitch)
        connect(m_modeSwitch, &QPushButton::clicked, this, &TimeTab::switchMode);
    connect(m_prepaid, &QPushButton::clicked, this, &TimeTab::sellPrepaid);
    refresh();
}

bool TimeTab::hasMode(const QString& deviceName) {
    const QString lower = deviceName.toLower();
    return !lower.startsWith(u"pc"_s) && !lower.startsWith(u"table"_s);
}

void TimeTab::refreshClock() {
    AppState& s = m_ctx.state;
    const auto elapsed = s.getElapsedTime(m_name);
    const std::optional<PrepaidTime> paid = s.prepaid(m_name);
    m_clock->displayPrepaid(elapsed, s.isRunning(m_name),
                            paid ? std::optional<qint64>(s.prepaidTimeLeft(m_name)) : std::nullopt,
                            paid ? paid->paidAmount : 0.0);
    m_price->display(s.sessionPrice(m_name));
}

void TimeTab::refresh() {
    AppState& s = m_ctx.state;
    const bool running = s.isRunning(m_name);
    const QString mode = s.getMode(m_name);
    refreshClock();
    m_people->display(s.getCustomerCount(m_name));
    // Time is sold on a free device, and added to time already paid; an
    // open session is billed at its end instead.
    const bool hasPaid = s.prepaid(m_name).has_value();
    const bool free = !running && s.getElapsedTime(m_name).count() == 0;
    m_prepaid->setVisible(hasPaid || free);
    m_prepaid->setText(hasPaid ? u"تمديد الوقت"_s : u"وقت مدفوع مسبقاً"_s);

    if (running) {
        m_startStop->setText(u"إيقاف"_s);
        m_startStop->setIcon(IconFont::icon(icons::Pause, Qt::white));
        setVariant(m_startStop, u"danger"_s);
    } else {
        m_startStop->setText(u"بدء"_s);
        m_startStop->setIcon(IconFont::icon(icons::PlayArrow, Qt::white));
        setVariant(m_startStop, u"success"_s);
    }
    if (m_mode) {
        const bool single = mode == u"single"_s;
        m_mode->display(mode);
        m_modeSwitch->setText(single ? u"تغيير إلى زوجي"_s : u"تغيير إلى فردي"_s);
        m_modeSwitch->setIcon(IconFont::icon(single ? icons::Group : icons::Person, Qt::white));
        setVariant(m_modeSwitch, single ? u"info"_s : u"purple"_s);
    }
}

void TimeTab::attachNotes() {
    if (m_notesAttached)
        return;
    m_notesAttached = true;
    m_notes->setPlainText(m_ctx.state.getNote(m_name));
    m_notes->moveCursor(QTextCursor::End);
    showDigitsHint();
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        m_ctx.state.setNote(m_name, m_notes->toPlainText());
        showDigitsHint();
    });
}

bool TimeTab::hasUnpricedDigits(const QString& note) {
    // A product the bill does not count: "٢*٥٠٠", "۳ * 1000", "2*٥٠٠".
    static const QRegularExpression product(
        u"[0-9\u0660-\u0669\u06f0-\u06f9]+\\s*\\*\\s*[0-9\u0660-\u0669\u06f0-\u06f9]+"_s);
    auto it = product.globalMatch(note);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        for (const QChar c : m)
            if (c.unicode() >= 0x0660)
                return true;
    }
    return false;
}

void TimeTab::showDigitsHint() {
    m_digitsHint->setVisible(hasUnpricedDigits(m_notes->toPlainText()));
}

void TimeTab::startStop() {
    if (m_ctx.state.isRunning(m_name))
        m_ctx.state.stopTimer(m_name);
    else
        m_ctx.state.startTimer(m_name);
}

void TimeTab::finalStop() {
    const QString question = u"هل أنت متأكد من إيقاف الوقت نهائياً؟"_s;
    const bool played = m_ctx.state.getElapsedTime(m_name).count() > 0;
    const bool confirmed = played
                               ? m_screen->confirmCharge(question, AmountDuePanel::Shows::PlayOnly)
                               : m_screen->_showConfirmDialog(question);
    if (!confirmed)
        return;
    // Dropping played time unbilled is the owner's to allow.
    std::optional<QString> owner = QString();
    if (played)
        owner = OwnerApprovalDialog::ask(this, m_ctx.auth, StaffAction::WipeTime);
    if (!owner)
        return;
    ApprovalScope approved(m_ctx.auth, *owner);
    if (const Recorded r = m_ctx.state.resetTimerOnly(m_name); !r)
        MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
}

void TimeTab::sellPrepaid() {
    AppState& s = m_ctx.state;
    const bool extension = s.prepaid(m_name).has_value();
    // Packages are sold as a session's start, on the days and hours they hold.
    const QList<PrepaidPackage> packages =
        extension ? QList<PrepaidPackage>()
                  : prepaidpackages::validFor(
                        prepaidpackages::fromText(prefkeys::prepaidPackages.read(m_ctx.prefs)),
                        m_name, s.getMode(m_name), m_ctx.clock.now());
    PrepaidDialog dialog(m_name, s.hourlyRate(m_name, s.getMode(m_name)), extension, packages,
                         this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Recorded r =
        extension ? s.extendPrepaid(m_name, dialog.seconds(), dialog.amount())
                  : s.startPrepaid(m_name, dialog.seconds(), dialog.amount(), dialog.package());
    if (!r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
        return;
    }
    MessageBar::show(this,
                     u"✅ تم دفع "_s +
                         PrepaidDialog::summaryText(dialog.seconds(), dialog.amount()) +
                         u" على "_s + m_name,
                     MessageBar::Kind::Success);
}

void TimeTab::switchMode() {
    const bool single = m_ctx.state.getMode(m_name) == u"single"_s;
    m_ctx.state.setMode(m_name, single ? u"multi"_s : u"single"_s);
}
