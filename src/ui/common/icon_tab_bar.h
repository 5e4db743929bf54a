#pragma once

#include <QList>
#include <QTabBar>

// A tab bar whose tabs carry an icon glyph: white on the selected tab, muted
// on the others. Styled by the theme (rounded, gradient for the selection).
class IconTabBar final : public QTabBar {
    Q_OBJECT
public:
    explicit IconTabBar(QWidget* parent = nullptr);
    int addIconTab(char16_t glyph, const QString& text);

private:
    void recolor(int current);
    void paintIcon(int index);

    QList<char16_t> m_glyphs;
    int m_coloured = -1; // the tab drawn as selected
};
