#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

// Bars of the income of each day of one month, painted by hand (no chart
// library for one small picture). In a right-to-left window day 1 stands at
// the right. The highest bar carries its amount; the marked day (today) is
// drawn in the accent colour.
class IncomeChart final : public QWidget {
    Q_OBJECT
public:
    explicit IncomeChart(QWidget* parent = nullptr);

    // perDay[i] is the income of day i + 1 of the month starting at `first`.
    void setIncome(QDate first, const QList<double>& perDay, int markedDay = 0);
    const QList<double>& income() const { return m_perDay; }
    // Where the bar of that day (1-based) is drawn, for tests and tooltips.
    QRectF barRect(int day) const;

    QSize sizeHint() const override { return {640, 240}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF plotArea() const;
    double scaleTop() const;

    QDate m_first;
    QList<double> m_perDay;
    int m_marked = 0;
};
