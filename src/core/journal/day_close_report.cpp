#include "core/journal/day_close_report.h"

using namespace Qt::StringLiterals;

QString DayCloseReport::kindName(const QString& kindPrefix) {
    if (kindPrefix == u"Pc"_s)
        return u"PC"_s;
    if (kindPrefix == u"Arabia"_s)
        return u"بلايستيشن"_s;
    if (kindPrefix == u"Table"_s)
        return u"طاولات"_s;
    return u"أجهزة أخرى"_s;
}

QString DayCloseReport::hoursText(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    return u"%1:%2"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DayCloseReport::timeText(const LocalDateTime& t) {
    return t.toQDateTime().toString(u"yyyy/MM/dd - HH:mm"_s);
}

QString DayCloseReport::title(const std::optional<LocalDateTime>& dayStart,
                              const LocalDateTime& closedAt, bool copy) {
    QString text = u"تقرير إغلاق اليوم"_s;
    if (copy)
        text += u" (نسخة)"_s;
    // One time a line: a date and a time side by side wrap badly right to left.
    if (dayStart)
        text += u"\nمن "_s + timeText(*dayStart);
    text += u"\nإلى "_s + timeText(closedAt);
    return text;
}

namespace {

// One row whose amount column shows exactly `amount`: the quantity column
// shows the count when the unit price multiplies back to the amount exactly,
// else 1 (the count is in the note either way).
OrderItem row(const QString& name, qint64 count, double amount, const QString& note,
              const LocalDateTime& at) {
    qint64 quantity = 1;
    double price = amount;
    if (count > 1) {
        const double unit = amount / static_cast<double>(count);
        if (unit * static_cast<double>(count) == amount) {
            quantity = count;
            price = unit;
        }
    }
    return OrderItem{name, price, quantity,
                     at,   at,    note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
}

QString amount(double v) {
    return QString::number(v, 'f', 0);
}

} // namespace

QList<OrderItem> DayCloseReport::lines(const DayCloseFigures& day, double countedCash,
                                       const LocalDateTime& closedAt) {
    const DayTotals& d = day.totals;
    QList<OrderItem> rows;
    for (const auto& [kind, s] : d.sessionsByKind) {
        if (kind.isEmpty() && s.count == 0)
            continue;
        rows.append(row(kindName(kind), s.count, s.playIncome,
                        u"الجلسات: "_s + QString::number(s.count) + u" | الساعات: "_s +
                            hoursText(s.seconds),
                        closedAt));
    }
    if (d.sessions.noteIncome != 0.0)
        rows.append(row(u"ملاحظات مسعّرة"_s, 1, d.sessions.noteIncome, QString(), closedAt));
    for (const CategoryTotals& c : d.ordersByCategory)
        rows.append(row(c.category.isEmpty() ? u"بدون قسم"_s : c.category, c.quantity, c.amount,
                        u"الطلبات: "_s + QString::number(c.quantity), closedAt));
    rows.append(row(u"إجمالي المبيعات"_s, 1, d.takings(),
                    u"البيع المباشر: "_s + QString::number(d.walkInCount) + u" بقيمة "_s +
                        amount(d.walkInAmount) + u" | المحذوفات: "_s +
                        QString::number(d.voidCount) + u" بقيمة "_s + amount(d.voidAmount),
                    closedAt));
    rows.append(row(u"المصروفات"_s, 1, -day.expenses,
                    u"عدد المصروفات: "_s + QString::number(day.expenseCount), closedAt));
    rows.append(row(u"المتوقع في الصندوق"_s, 1, day.expectedCash(), QString(), closedAt));
    rows.append(row(u"النقد المعدود"_s, 1, countedCash, QString(), closedAt));
    rows.append(row(u"الفرق"_s, 1, countedCash - day.expectedCash(), QString(), closedAt));
    return rows;
}
