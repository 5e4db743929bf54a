#pragma once

#include <QColor>
#include <QFrame>

#include <optional>

class QLabel;
class QVBoxLayout;

// A rounded card in the theme's surface colour with a faint border and an
// optional caption at the top. Put content into body().
//   auto* c = new Card(u"السعر الحالي"_s);  c->body()->addWidget(...);
// setAccent() tints the card with a colour (status cards: green, red, blue).
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(const QString& caption = {}, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QLabel* captionLabel() const { return m_caption; }
    void setAccent(const std::optional<QColor>& accent);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body = nullptr;
    QLabel* m_caption = nullptr;
    std::optional<QColor> m_accent;
    int m_radius = 18;
};
