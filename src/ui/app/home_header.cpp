#include "ui/app/home_header.h"

#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The status chip: a green dot and "Online". It reflects nothing.
QWidget* onlineChip(QWidget* parent) {
    auto* chip = new QLabel(parent);
    chip->setObjectName(u"onlineChip"_s);
    chip->setText(u"<span style='color:#10b981; font-size:14px;'>●</span>&nbsp; Online"_s);
    chip->setTextFormat(Qt::RichText);
    chip->setStyleSheet(u"QLabel#onlineChip { color: #10b981; font-weight: 600; padding: 6px 14px;"
                        u" border-radius: 15px; background: rgba(16,185,129,0.14);"
                        u" border: 1px solid rgba(16,185,129,0.45); }"_s);
    return chip;
}

} // namespace

HomeHeader::HomeHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(u"homeHeader"_s);
    const Theme& t = Theme::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 8);
    row->setSpacing(14);

    row->addWidget(new GradientTile(icons::SportsEsports, t.primary, t.secondary, 52, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(u"VELTRA GAMING"_s, this);
    title->setObjectName(u"homeTitle"_s);
    title->setStyleSheet(u"font-size: 24px; font-weight: 700; letter-spacing: 1px;"_s);
    auto* subtitle = new QLabel(u"Gaming Cafe Manager"_s, this);
    subtitle->setObjectName(u"homeSubtitle"_s);
    subtitle->setProperty("role", u"subtitle"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(onlineChip(this), 0, Qt::AlignVCenter);

    auto* settings =
        new QPushButton(IconFont::icon(icons::Settings, t.primary), u"إعدادات"_s, this);
    settings->setObjectName(u"settingsButton"_s);
    settings->setToolTip(u"الإعدادات"_s);
    settings->setIconSize(QSize(22, 22));
    settings->setCursor(Qt::PointingHandCursor);
    settings->setFocusPolicy(Qt::NoFocus);
    row->addWidget(settings, 0, Qt::AlignVCenter);

    m_fullScreen = new QPushButton(this);
    m_fullScreen->setObjectName(u"fullScreenButton"_s);
    m_fullScreen->setIconSize(QSize(22, 22));
    m_fullScreen->setCursor(Qt::PointingHandCursor);
    m_fullScreen->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_fullScreen, 0, Qt::AlignVCenter);
    setFullScreen(false);

    connect(settings, &QPushButton::clicked, this, &HomeHeader::settingsClicked);
    connect(m_fullScreen, &QPushButton::clicked, this, &HomeHeader::fullScreenClicked);
}

void HomeHeader::setFullScreen(bool fullScreen) {
    if (fullScreen) {
        m_fullScreen->setText(u"خروج"_s);
        m_fullScreen->setToolTip(u"الخروج من الشاشة الكاملة (F11)"_s);
        m_fullScreen->setIcon(IconFont::icon(icons::FullscreenExit, Theme::warning()));
    } else {
        m_fullScreen->setText(u"ملء الشاشة"_s);
        m_fullScreen->setToolTip(u"الشاشة الكاملة (F11)"_s);
        m_fullScreen->setIcon(IconFont::icon(icons::Fullscreen, Theme::info()));
    }
}
