#include "ui/app/home_header.h"

#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The buttons' icons are drawn at the size they are shown, not shrunk from a
// large glyph.
constexpr int kIconSize = 22;

// The status chip: a green dot and "Online". It reflects nothing.
// Plain text with the dot painted in the room its padding leaves: as rich
// text it would lay out a whole document and look up a fallback font for
// the dot, on the start's path.
class OnlineChip final : public QLabel {
public:
    explicit OnlineChip(QWidget* parent) : QLabel(u"Online"_s, parent) {
        setObjectName(u"onlineChip"_s);
        setTextFormat(Qt::PlainText);
        // Latin, left to right like its text: the padding that holds the dot
        // stays on the left.
        setLayoutDirection(Qt::LeftToRight);
        setStyleSheet(u"QLabel#onlineChip { color: #10b981; font-weight: 600;"
                      u" padding: 6px 14px 6px %1px; border-radius: 15px;"
                      u" background: rgba(16,185,129,0.14);"
                      u" border: 1px solid rgba(16,185,129,0.45); }"_s.arg(kTextLeft));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0xb9, 0x81));
        p.drawEllipse(QRectF(kDotLeft, height() / 2.0 - kDot / 2.0 + 1.5, kDot, kDot));
    }

private:
    static constexpr qreal kDotLeft = 19.8;
    static constexpr qreal kDot = 11;
    static constexpr int kTextLeft = 34;
};

QWidget* onlineChip(QWidget* parent) {
    return new OnlineChip(parent);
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

    // Icon only: the header must still fit the smallest screens.
    auto* drawer = new QPushButton(IconFont::icon(icons::Payments, Theme::success(), kIconSize),
                                   QString(), this);
    drawer->setObjectName(u"cashDrawerButton"_s);
    drawer->setToolTip(u"فتح درج النقود (F9)"_s);
    drawer->setIconSize(QSize(kIconSize, kIconSize));
    drawer->setCursor(Qt::PointingHandCursor);
    drawer->setFocusPolicy(Qt::NoFocus);
    row->addWidget(drawer, 0, Qt::AlignVCenter);

    // Full screen inside, settings at the far end: that corner is where the
    // pages opened from here have their back arrow, and one click too many
    // there must not take the window full screen.
    m_fullScreen = new QPushButton(this);
    m_fullScreen->setObjectName(u"fullScreenButton"_s);
    m_fullScreen->setIconSize(QSize(kIconSize, kIconSize));
    m_fullScreen->setCursor(Qt::PointingHandCursor);
    m_fullScreen->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_fullScreen, 0, Qt::AlignVCenter);
    setFullScreen(false);

    auto* settings =
        new QPushButton(IconFont::icon(icons::Settings, t.primary, kIconSize), u"إعدادات"_s, this);
    settings->setObjectName(u"settingsButton"_s);
    settings->setToolTip(u"الإعدادات"_s);
    settings->setIconSize(QSize(kIconSize, kIconSize));
    settings->setCursor(Qt::PointingHandCursor);
    settings->setFocusPolicy(Qt::NoFocus);
    row->addWidget(settings, 0, Qt::AlignVCenter);

    connect(settings, &QPushButton::clicked, this, &HomeHeader::settingsClicked);
    connect(drawer, &QPushButton::clicked, this, &HomeHeader::cashDrawerClicked);
    connect(m_fullScreen, &QPushButton::clicked, this, &HomeHeader::fullScreenClicked);
}

void HomeHeader::setFullScreen(bool fullScreen) {
    if (fullScreen) {
        m_fullScreen->setText(u"خروج"_s);
        m_fullScreen->setToolTip(u"الخروج من الشاشة الكاملة (F11)"_s);
        m_fullScreen->setIcon(IconFont::icon(icons::FullscreenExit, Theme::warning(), kIconSize));
    } else {
        m_fullScreen->setText(u"ملء الشاشة"_s);
        m_fullScreen->setToolTip(u"الشاشة الكاملة (F11)"_s);
        m_fullScreen->setIcon(IconFont::icon(icons::Fullscreen, Theme::info(), kIconSize));
    }
}
