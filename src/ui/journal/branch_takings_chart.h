#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

// Takings per branch per day: for each day a group of bars, one per branch
// in a colour of its own, with a legend. Painted by hand, as the lounge's
// other charts are. In a right-to-left window the first day stands at the
// right.
class BranchTakingsChart final : public QWidget {
    Q_OBJECT
public:
    explicit BranchTakingsChart(QWidget* parent = nullptr);

    // values[b][d]: takings of branches[b] on day from + d.
    void setData(const QStringList& branches, QDate from, const QList<QList<double>>& values);
    const QStringList& branches() const { return m_branches; }
    const QList<QList<double>>& values() const { return m_values; }
    // Where the bar of branch b on day d is drawn (tests).
    QRectF barRect(int b, int d) const;

    QSize sizeHint() const override { return {720, 280}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF plotArea() const;
    double top() const;

    QStringList m_branches;
    QDate m_from;
    QList<QList<double>> m_values;
};
