#include "ui/app/login_screen.h"

#include "core/auth/auth_service.h"
#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/soft_shadow.h"
#include "ui/common/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* errorLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setStyleSheet(u"color: #ef4444; font-size: 13px;"_s);
    l->hide();
    return l;
}

QLineEdit* field(const QString& name, const QString& hint, char16_t glyph, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(48);
    e->addAction(IconFont::icon(glyph, Theme::current().mutedText), QLineEdit::LeadingPosition);
    return e;
}

} // namespace

LoginScreen::LoginScreen(AuthService& auth, QWidget* parent) : GradientPage(parent), m_auth(auth) {
    setObjectName(u"loginScreen"_s);
    setColors(QColor(0x1e, 0x3a, 0x8a), QColor(0x3b, 0x82, 0xf6));

    auto* card = new Card(QString(), this);
    card->setObjectName(u"loginCard"_s);
    card->setFixedWidth(420);
    card->setRadius(24);
    m_card = card;

    auto* body = card->body();
    body->setContentsMargins(16, 16, 16, 8);
    body->setSpacing(10);
    auto* lock = IconFont::label(icons::Lock, 64, Theme::current().primary, card);
    body->addWidget(lock, 0, Qt::AlignHCenter);
    auto* title = new QLabel(u"تسجيل الدخول"_s, card);
    title->setObjectName(u"loginTitle"_s);
    title->setProperty("role", u"title"_s);
    title->setAlignment(Qt::AlignCenter);
    body->addWidget(title);
    body->addSpacing(12);

    // What happened to the files behind the login, said before anyone types.
    const QStringList notices = m_auth.notices();
    if (!notices.isEmpty()) {
        auto* notice = new QLabel(notices.join(u"\n\n"_s), card);
        notice->setObjectName(u"loginNotice"_s);
        notice->setWordWrap(true);
        notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notice->setStyleSheet(u"color: #b91c1c; background: #fee2e2; border-radius: 8px; "
                              "padding: 8px; font-size: 13px;"_s);
        body->addWidget(notice);
    }

    m_user = field(u"userField"_s, u"اسم المستخدم"_s, icons::Person, card);
    body->addWidget(m_user);
    m_userError = errorLabel(u"userError"_s, card);
    body->addWidget(m_userError);

    m_password = field(u"passwordField"_s, u"كلمة المرور"_s, icons::Lock, card);
    m_password->setEchoMode(QLineEdit::Password);
    m_eye = m_password->addAction(IconFont::icon(icons::Visibility, Theme::current().mutedText),
                                  QLineEdit::TrailingPosition);
    m_eye->setObjectName(u"passwordEye"_s);
    m_eye->setToolTip(u"إظهار كلمة المرور"_s);
    body->addWidget(m_password);
    m_passwordError = errorLabel(u"passwordError"_s, card);
    body->addWidget(m_passwordError);
    body->addSpacing(10);

    auto* submitButton = new QPushButton(u"دخول"_s, card);
    submitButton->setObjectName(u"loginButton"_s);
    submitButton->setProperty("variant", u"primary"_s);
    submitButton->setMinimumHeight(50);
    submitButton->setCursor(Qt::PointingHandCursor);
    body->addWidget(submitButton);

    // The card in a row of its own: its height is then asked for its own
    // width, not the screen's, so a wrapped notice gets every line it needs.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(submitButton, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(m_user, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_eye, &QAction::triggered, this, &LoginScreen::togglePasswordVisible);
}

void LoginScreen::togglePasswordVisible() {
    const bool hidden = m_password->echoMode() == QLineEdit::Password;
    m_password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(IconFont::icon(hidden ? icons::VisibilityOff : icons::Visibility,
                                  Theme::current().mutedText));
    m_eye->setToolTip(hidden ? u"إخفاء كلمة المرور"_s : u"إظهار كلمة المرور"_s);
}

void LoginScreen::submit() {
    // Only empty fields are refused here; blanks are trimmed away afterwards.
    const bool userEmpty = m_user->text().isEmpty();
    const bool passwordEmpty = m_password->text().isEmpty();
    m_userError->setText(u"الرجاء إدخال اسم المستخدم"_s);
    m_userError->setVisible(userEmpty);
    m_passwordError->setText(u"الرجاء إدخال كلمة المرور"_s);
    m_passwordError->setVisible(passwordEmpty);
    if (userEmpty || passwordEmpty)
        return;

    const QString user = m_user->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (!m_auth.validateUser(user, password)) {
        // With the accounts unreadable no password is wrong: say what is.
        if (!m_auth.accountsProblem().isEmpty())
            MessageBar::show(this, u"تعذر التحقق من الدخول: ملف الحسابات تالف أو غير مقروء"_s,
                             MessageBar::Kind::Error);
        else
            MessageBar::show(this, u"اسم المستخدم أو كلمة المرور غير صحيحة"_s,
                             MessageBar::Kind::Error);
        return;
    }
    m_auth.login(user);
    m_password->clear();
    Q_EMIT loggedIn();
}

void LoginScreen::paintEvent(QPaintEvent* event) {
    GradientPage::paintEvent(event);
    // The card's shadow, drawn on the page under it: 40 px soft, 12 px down.
    constexpr int kBlur = 40;
    QPainter p(this);
    SoftShadow::paint(p, m_card->geometry().translated(0, 12), 24, kBlur, QColor(0, 0, 0, 90));
}
