#pragma once

#include <QColor>
#include <QWidget>

// A rounded square (or circle) with a two-colour gradient and a white icon
// glyph in the middle: the kind tiles of headers and cards.
class GradientTile final : public QWidget {
    Q_OBJECT
public:
    GradientTile(char16_t glyph, const QColor& from, const QColor& to, int size,
                 QWidget* parent = nullptr);
    void setRound(bool round);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    QColor m_from;
    QColor m_to;
    bool m_round = false;
};
