#include "ui/common/icon_tab_bar.h"

#include "ui/common/icon_font.h"
#include "ui/common/theme.h"

IconTabBar::IconTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setIconSize(QSize(20, 20));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabBar::currentChanged, this, &IconTabBar::recolor);
}

int IconTabBar::addIconTab(char16_t glyph, const QString& text) {
    m_glyphs.append(glyph);
    const int index = addTab(text);
    recolor();
    return index;
}

void IconTabBar::recolor() {
    for (int i = 0; i < count() && i < m_glyphs.size(); ++i)
        setTabIcon(i,
                   IconFont::icon(m_glyphs[i], i == currentIndex() ? QColor(Qt::white)
                                                                   : Theme::current().mutedText));
}
