#pragma once

#include <QWidget>

// One line of text cut with an ellipsis when it does not fit. The layout may
// squeeze it to any width; text() is always the whole text. Colour and font
// follow the palette and style sheet like a label's.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignVCenter | Qt::AlignLeading;
};
