#pragma once

#include <QAbstractButton>
#include <QColor>

// A sliding on/off switch (a checkable button). Clicks and the space key
// toggle it; toggled(bool) reports the new state.
class OnOffSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnOffSwitch(QWidget* parent = nullptr);

    // The track colour while on (off is always grey).
    void setOnColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_onColor;
};
