#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A page whose background is a diagonal gradient: the current theme's page
// gradient by default, or two fixed colours (the login page's blue).
class GradientPage : public QWidget {
    Q_OBJECT
public:
    explicit GradientPage(QWidget* parent = nullptr);
    void setColors(const QColor& from, const QColor& to);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::pair<QColor, QColor>> m_fixed;
};
