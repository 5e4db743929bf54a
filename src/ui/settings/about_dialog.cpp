#include "ui/settings/about_dialog.h"

#include "core/common/log.h"
#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/settings/url_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* detailLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

AboutDialog::AboutDialog(const DeveloperInfo& info, UrlOpener& opener, QWidget* parent)
    : QDialog(parent), m_info(info), m_opener(opener) {
    setObjectName(u"aboutDialog"_s);
    setWindowTitle(u"حول التطبيق"_s);
    setLayoutDirection(Qt::RightToLeft);
    if (parent) {
        const QSize window = parent->window()->size();
        setFixedSize(qRound(window.width() * 0.42), qRound(window.height() * 0.60));
    }
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 12);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(IconFont::label(icons::Info, 26, t.primary, this));
    auto* title = new QLabel(u"حول التطبيق"_s, this);
    title->setObjectName(u"aboutTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    header->addWidget(title, 1);
    auto* close = new QPushButton(IconFont::text(icons::Close), this);
    close->setObjectName(u"aboutCloseIcon"_s);
    close->setToolTip(u"إغلاق"_s);
    close->setFont(IconFont::font(20));
    close->setFixedSize(36, 36);
    close->setStyleSheet(u"QPushButton { background: transparent; border: none; padding: 0; }"_s);
    header->addWidget(close);
    layout->addLayout(header);

    // The middle scrolls when the window is too small for it.
    auto* scroll = makeScrollArea(this, u"aboutScroll"_s);
    auto* middle = new QWidget;
    auto* mid = new QVBoxLayout(middle);
    mid->setContentsMargins(0, 0, 0, 0);
    mid->setSpacing(4);
    scroll->setWidget(middle);
    layout->addWidget(scroll, 1);

    // The program's mark beside its name and version, to leave the details room.
    auto* identity = new QHBoxLayout;
    identity->addStretch(1);
    identity->addWidget(IconFont::label(icons::PointOfSale, 48, t.primary, middle));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* appName = new QLabel(u"تطبيق الكاشير"_s, middle);
    appName->setObjectName(u"aboutAppName"_s);
    appName->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    names->addWidget(appName);
    auto* version = new QLabel(u"الإصدار 1.0.0"_s, middle);
    version->setObjectName(u"aboutVersion"_s);
    version->setProperty("role", u"muted"_s);
    names->addWidget(version);
    identity->addLayout(names);
    identity->addStretch(1);
    mid->addLayout(identity);

    auto* developer = new Card(u"معلومات المطور"_s, middle);
    developer->setObjectName(u"aboutDeveloper"_s);
    developer->captionLabel()->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    developer->body()->setSpacing(0);
    developer->body()->addWidget(
        detailLabel(u"المطور: "_s + m_info.name, u"aboutDeveloperName"_s, developer));
    developer->body()->addWidget(
        detailLabel(u"البريد: "_s + m_info.email, u"aboutDeveloperEmail"_s, developer));
    auto* handleRow = new QHBoxLayout;
    handleRow->addWidget(new QLabel(u"إنستغرام: "_s, developer));
    auto* chip = new QPushButton(m_info.handle, developer);
    chip->setObjectName(u"profileChip"_s);
    chip->setToolTip(u"فتح في نافذة جديدة"_s);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setIcon(IconFont::icon(icons::OpenInNew, t.primary));
    chip->setLayoutDirection(Qt::LeftToRight);
    chip->setStyleSheet(
        QString(u"QPushButton { background: %1; color: %2; border: 1px solid %2;"
                u" border-radius: 14px; padding: 4px 12px; }"_s)
            .arg(cssColor(QColor(t.primary.red(), t.primary.green(), t.primary.blue(), 36)),
                 t.primary.name()));
    handleRow->addWidget(chip);
    handleRow->addStretch(1);
    developer->body()->addLayout(handleRow);
    mid->addWidget(developer);

    auto* footer = new Card({}, middle);
    footer->setObjectName(u"aboutFooter"_s);
    auto* notice = new QLabel(
        m_info.rightsNotice + u"\n"_s + u"تم تطوير هذا التطبيق لإدارة أنظمة نقاط البيع"_s, footer);
    notice->setObjectName(u"aboutNotice"_s);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setProperty("role", u"muted"_s);
    footer->body()->addWidget(notice);
    mid->addWidget(footer);
    mid->addStretch(1);

    auto* done = new QPushButton(u"إغلاق"_s, this);
    done->setObjectName(u"aboutClose"_s);
    done->setProperty("variant", u"primary"_s);
    layout->addWidget(done);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(chip, &QPushButton::clicked, this, &AboutDialog::openProfile);
}

void AboutDialog::openProfile() {
    // The message belongs to the window below the dialog, whose bottom edge
    // stays visible.
    QWidget* barHost = parentWidget() ? parentWidget() : this;
    auto copyHandle = [this, barHost](MessageBar::Kind kind) {
        QGuiApplication::clipboard()->setText(m_info.handle);
        MessageBar::show(barHost, u"تم نسخ اسم المستخدم إلى الحافظة: "_s + m_info.handle, kind);
    };
    try {
        const QUrl url(m_info.profileUrl);
        if (!m_opener.canOpen(url)) {
            copyHandle(MessageBar::Kind::Info);
            return;
        }
        if (!m_opener.open(url)) {
            qCWarning(lcUi).noquote()
                << "⚠️ the profile page did not open:" << m_info.profileUrl;
            copyHandle(MessageBar::Kind::Warning);
        }
    } catch (const std::exception& e) {
        qCWarning(lcUi).noquote() << "❌ opening the profile page failed:" << e.what();
        copyHandle(MessageBar::Kind::Warning);
    }
}
