#include "ui/common/page_header.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

PageHeader::PageHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(u"pageHeader"_s);
    // The back arrow belongs on the left whatever the text direction, as on
    // the device screen, so the row is laid out left to right.
    setLayoutDirection(Qt::LeftToRight);
    const Theme& t = Theme::current();
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);

    m_back = new QPushButton(IconFont::text(icons::ArrowBack), this);
    m_back->setObjectName(u"backButton"_s);
    m_back->setToolTip(u"رجوع"_s);
    m_back->setFont(IconFont::font(22));
    m_back->setFixedSize(44, 44);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QString(u"QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                  u" border-radius: 12px; padding: 0; }"_s)
                              .arg(t.text.name(), t.surfaceAlt.name(), cssColor(t.border)));
    m_row->addWidget(m_back);

    auto* titleBox = new QWidget(this);
    titleBox->setLayoutDirection(Qt::RightToLeft);
    m_titleRow = new QHBoxLayout(titleBox);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(10);
    m_titleRow->addStretch(1);
    m_title = new QLabel(title, titleBox);
    m_title->setObjectName(u"pageTitle"_s);
    m_title->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
    m_row->addWidget(titleBox, 1);

    m_trailing = new QWidget(this);
    m_trailing->setFixedSize(44, 44);
    m_row->addWidget(m_trailing);

    connect(m_back, &QPushButton::clicked, this, &PageHeader::backClicked);
}

void PageHeader::setTrailing(QWidget* w) {
    w->setParent(this);
    // The layout hands back the old widget's item, which is the caller's.
    delete m_row->replaceWidget(m_trailing, w);
    delete m_trailing;
    m_trailing = w;
}

void PageHeader::setTitleIcon(QWidget* w) {
    m_titleRow->insertWidget(1, w);
}
