#include "ui/settings/head_office_screen.h"

#include "core/branches/head_office.h"
#include "ui/common/card.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icons.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct TlsChoice {
    const char16_t* mode;
    const char16_t* text;
};

constexpr TlsChoice kTlsChoices[] = {
    {u"prefer", u"تشفير عند توفره (prefer)"},
    {u"require", u"تشفير مطلوب (require)"},
    {u"verify-ca", u"تشفير مع التحقق من الشهادة (verify-ca)"},
    {u"verify-full", u"تشفير مع التحقق من الشهادة واسم الخادم (verify-full)"},
    {u"disable", u"بدون تشفير (disable)"},
};

QString timeText(const QDateTime& t) {
    return QLocale(QLocale::English).toString(t, u"yyyy/MM/dd hh:mm:ss"_s);
}

} // namespace

HeadOfficeStatusText HeadOfficeStatusText::of(HeadOffice& headOffice) {
    HeadOffice* office = &headOffice;
    if (!office->settings().hasServer())
        return {u"غير مفعّل"_s, false};
    BranchSender* sender = office->sender();
    if (!sender || !office->settings().canSend())
        return {u"لا يُرسل هذا الجهاز: أكمل بيانات الخادم واسم الفرع"_s, false};
    const BranchSender::Status& s = sender->status();
    if (s.error)
        return {pgErrorText(s.error), true};
    if (s.waiting > 0)
        return {u"قيود بانتظار الإرسال: %1"_s.arg(s.waiting), false};
    // "All sent" only on the server's word about this journal as it is now.
    if (!s.confirmed)
        return {u"جارٍ الاتصال بالخادم"_s, false};
    if (s.lastSent.isValid())
        return {u"تم إرسال كل القيود"_s, false};
    // Connected to a server that holds nothing of this branch yet, with
    // nothing to send: no longer "connecting".
    return {s.connected ? u"متصل بالخادم، لا قيود لإرسالها بعد"_s : u"جارٍ الاتصال بالخادم"_s,
            false};
}

HeadOfficeScreen::HeadOfficeScreen(const AppContext& ctx, HeadOffice& office, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx), m_office(office) {
    setObjectName(u"headOfficeScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"المكتب الرئيسي"_s, this);
    header->setTitleIcon(new GradientTile(icons::Lan, t.primary, t.secondary, 40, header));
    layout->addWidget(header);

    auto* scroll = makeScrollArea(this, u"headOfficeBody"_s);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    m_status = new Card(u"حالة الإرسال"_s, body);
    m_status->setObjectName(u"headOfficeStatusCard"_s);
    auto label = [&](const QString& name) {
        auto* l = new QLabel(m_status);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setStyleSheet(u"font-size: 15px;"_s);
        m_status->body()->addWidget(l);
        return l;
    };
    m_state = label(u"headOfficeState"_s);
    m_lastSent = label(u"headOfficeLastSent"_s);
    m_waiting = label(u"headOfficeWaiting"_s);
    m_error = label(u"headOfficeError"_s);
    m_error->setStyleSheet(
        QString(u"font-size: 15px; font-weight: 700; color: %1;"_s).arg(Theme::danger().name()));
    column->addWidget(m_status);

    auto* form = new Card(u"خادم المكتب الرئيسي (PostgreSQL)"_s, body);
    form->setObjectName(u"headOfficeForm"_s);
    auto* grid = new QFormLayout;
    grid->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setSpacing(10);
    auto field = [&](const QString& name, const QString& placeholder) {
        auto* e = new QLineEdit(form);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        e->setMinimumHeight(38);
        return e;
    };
    m_host = field(u"headOfficeHost"_s, u"مثال: office.example.com"_s);
    m_host->setLayoutDirection(Qt::LeftToRight);
    grid->addRow(u"الخادم"_s, m_host);
    m_port = new QSpinBox(form);
    m_port->setObjectName(u"headOfficePort"_s);
    m_port->setRange(1, 65535);
    m_port->setMinimumHeight(38);
    // A port is typed, never stepped: arrows only crowd the field.
    m_port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_port->setLayoutDirection(Qt::LeftToRight);
    grid->addRow(u"المنفذ"_s, m_port);
    m_database = field(u"headOfficeDatabase"_s, u"اسم قاعدة البيانات"_s);
    m_database->setLayoutDirection(Qt::LeftToRight);
    grid->addRow(u"قاعدة البيانات"_s, m_database);
    m_user = field(u"headOfficeUser"_s, u"حساب دخول هذا الفرع"_s);
    m_user->setLayoutDirection(Qt::LeftToRight);
    grid->addRow(u"اسم المستخدم"_s, m_user);
    auto* passwordRow = new QHBoxLayout;
    m_password = field(u"headOfficePassword"_s, QString());
    m_password->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(m_password, 1);
    m_forget = new QPushButton(u"حذف كلمة المرور المحفوظة"_s, form);
    m_forget->setObjectName(u"headOfficeForgetPassword"_s);
    m_forget->setCheckable(true);
    passwordRow->addWidget(m_forget);
    grid->addRow(u"كلمة المرور"_s, passwordRow);
    m_tls = new DirectionalComboBox(form);
    m_tls->setObjectName(u"headOfficeTls"_s);
    for (const TlsChoice& c : kTlsChoices)
        m_tls->addItem(QString::fromUtf16(c.text), QString::fromUtf16(c.mode));
    m_tls->setMinimumHeight(38);
    grid->addRow(u"الاتصال الآمن (TLS)"_s, m_tls);
    m_rootCert = field(u"headOfficeRootCert"_s, u"ملف شهادة الجذر (اختياري، للتحقق)"_s);
    m_rootCert->setLayoutDirection(Qt::LeftToRight);
    grid->addRow(u"شهادة الجذر"_s, m_rootCert);
    m_branch = field(u"headOfficeBranch"_s, u"مثال: فرع الكرادة"_s);
    grid->addRow(u"اسم الفرع"_s, m_branch);
    form->body()->addLayout(grid);

    auto* actions = new QHBoxLayout;
    m_message = new QLabel(form);
    m_message->setObjectName(u"headOfficeMessage"_s);
    m_message->setWordWrap(true);
    actions->addWidget(m_message, 1);
    auto* save = new QPushButton(u"حفظ"_s, form);
    save->setObjectName(u"headOfficeSave"_s);
    save->setProperty("variant", u"success"_s);
    save->setMinimumHeight(42);
    save->setMinimumWidth(140);
    save->setCursor(Qt::PointingHandCursor);
    actions->addWidget(save);
    form->body()->addLayout(actions);
    column->addWidget(form);
    column->addStretch(1);

    load();
    refreshStatus();
    connect(header, &PageHeader::backClicked, this, &HeadOfficeScreen::closeScreen);
    connect(save, &QPushButton::clicked, this, &HeadOfficeScreen::_save);
    connect(m_forget, &QPushButton::toggled, this, [this](bool on) {
        m_forgetPassword = on;
        m_password->setEnabled(!on);
    });
    if (m_office.sender())
        connect(m_office.sender(), &BranchSender::statusChanged, this,
                &HeadOfficeScreen::refreshStatus);
}

void HeadOfficeScreen::load() {
    const HeadOfficeSettings& s = m_office.settings();
    m_host->setText(s.server.host);
    m_port->setValue(s.server.port);
    m_database->setText(s.server.database);
    m_user->setText(s.server.user);
    m_rootCert->setText(s.server.rootCertificate);
    m_branch->setText(s.branch);
    m_tls->setCurrentIndex(std::max(0, m_tls->findData(s.server.tlsMode)));
    const bool stored = m_office.hasPassword();
    m_password->clear();
    m_password->setPlaceholderText(stored ? u"محفوظة — اتركها فارغة للإبقاء عليها"_s
                                          : u"كلمة مرور حساب الدخول"_s);
    m_forget->setVisible(stored);
    m_forget->setChecked(false);
}

void HeadOfficeScreen::_save() {
    HeadOfficeSettings s;
    s.server.host = m_host->text().trimmed();
    s.server.port = m_port->value();
    s.server.database = m_database->text().trimmed();
    s.server.user = m_user->text().trimmed();
    s.server.tlsMode = m_tls->currentData().toString();
    s.server.rootCertificate = m_rootCert->text().trimmed();
    s.branch = m_branch->text().trimmed();
    const auto fail = [this](const QString& text) {
        m_message->setStyleSheet(
            QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name()));
        m_message->setText(text);
    };
    if (s.hasServer() && (s.server.database.isEmpty() || s.server.user.isEmpty())) {
        fail(u"أدخل اسم قاعدة البيانات واسم المستخدم"_s);
        return;
    }
    std::optional<QString> password;
    if (m_forgetPassword)
        password = QString();
    else if (!m_password->text().isEmpty())
        password = m_password->text();
    if (const Result<void> saved = m_office.save(s, password); !saved) {
        fail(u"تعذر الحفظ: "_s + saved.error());
        return;
    }
    m_message->setStyleSheet(
        QString(u"color: %1; font-weight: 700;"_s).arg(Theme::success().name()));
    m_message->setText(u"تم حفظ إعدادات المكتب الرئيسي"_s);
    load();
    refreshStatus();
}

void HeadOfficeScreen::refreshStatus() {
    const HeadOfficeStatusText line = HeadOfficeStatusText::of(m_office);
    BranchSender* sender = m_office.sender();
    const bool sending = sender && m_office.settings().canSend();
    m_state->setText(line.failure ? u"متوقف: يُعاد المحاولة تلقائياً"_s : line.text);
    m_error->setVisible(line.failure);
    m_error->setText(line.failure ? line.text : QString());
    m_status->setAccent(line.failure ? std::optional<QColor>(Theme::danger()) : std::nullopt);
    m_lastSent->setVisible(sending);
    m_waiting->setVisible(sending);
    if (!sending)
        return;
    const BranchSender::Status& s = sender->status();
    m_lastSent->setText(s.lastSent.isValid() ? u"آخر إرسال ناجح: "_s + timeText(s.lastSent)
                                             : u"آخر إرسال ناجح: لا يوجد بعد"_s);
    m_waiting->setText(u"قيود بانتظار الإرسال: %1"_s.arg(s.waiting));
}

void HeadOfficeScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
