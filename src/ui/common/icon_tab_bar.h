#pragma once

#include <QHash>
#include <QList>
#include <QTabBar>

// A tab bar whose tabs carry an icon glyph: white on the selected tab, muted
// on the others. Styled by the theme (rounded, gradient for the selection).
class IconTabBar final : public QTabBar {
    Q_OBJECT
public:
    explicit IconTabBar(QWidget* parent = nullptr);
    int addIconTab(char16_t glyph, const QString& text);

protected:
    // Qt lays out every tab again on each tab added and on each hover, and
    // measures each tab's text each time: a tab's size is kept per text and
    // state until the font or the style changes.
    QSize tabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;

private:
    void recolor(int current);
    void paintIcon(int index);

    QList<char16_t> m_glyphs;
    int m_coloured = -1; // the tab drawn as selected
    mutable QHash<QString, QSize> m_sizes;
};
