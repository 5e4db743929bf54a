#include "ui/common/icon_tab_bar.h"

#include "ui/common/icon_font.h"
#include "ui/common/theme.h"

#include <QEvent>

IconTabBar::IconTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setIconSize(QSize(20, 20));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabBar::currentChanged, this, &IconTabBar::recolor);
}

int IconTabBar::addIconTab(char16_t glyph, const QString& text) {
    m_glyphs.append(glyph);
    // Adding the first tab selects it, which colours it through currentChanged.
    const int index = addTab(text);
    if (index != currentIndex())
        paintIcon(index);
    return index;
}

QSize IconTabBar::tabSizeHint(int index) const {
    // What the style's size depends on besides the font and the style: the
    // text, whether the tab is selected, and whether it is first or last.
    const QString key = tabText(index) + u'\n' + QChar(u'0' + (index == currentIndex())) +
                        QChar(u'0' + (index == 0)) + QChar(u'0' + (index == count() - 1));
    auto it = m_sizes.constFind(key);
    if (it == m_sizes.constEnd())
        it = m_sizes.insert(key, QTabBar::tabSizeHint(index));
    return *it;
}

void IconTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        m_sizes.clear();
    QTabBar::changeEvent(event);
}

void IconTabBar::recolor(int current) {
    // Only the tab left and the tab chosen change colour.
    if (m_coloured != current)
        paintIcon(m_coloured);
    paintIcon(current);
    m_coloured = current;
}

void IconTabBar::paintIcon(int index) {
    if (index < 0 || index >= count() || index >= m_glyphs.size())
        return;
    // Drawn at the size the tab shows, not shrunk from a large glyph.
    setTabIcon(index, IconFont::icon(m_glyphs[index],
                                     index == currentIndex() ? QColor(Qt::white)
                                                             : Theme::current().mutedText,
                                     iconSize().height()));
}
