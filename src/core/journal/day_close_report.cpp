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

OrderItem row(const QString& name, qint64 count, double amount, const QString& detail,
              const LocalDateTime& at) {
    return OrderItem{name,  amount,
                     count, at,
                     at,    detail.isEmpty() ? std::nullopt : std::optional<QString>(detail)};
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
                        u"الساعات: "_s + hoursText(s.seconds), closedAt));
    }
    // Paid up front: apart from the open play above, and added to the takings once.
    for (const auto& [kind, s] : d.sessionsByKind) {
        if (s.prepaidCount == 0)
            continue;
        rows.append(row(u"وقت مدفوع مسبقاً - "_s + kindName(kind), s.prepaidCount, s.prepaidIncome,
                        u"الساعات: "_s + hoursText(s.prepaidBoughtSeconds), closedAt));
    }
    if (d.sessions.noteIncome != 0.0)
        rows.append(row(u"ملاحظات مسعّرة"_s, 0, d.sessions.noteIncome, QString(), closedAt));
    for (const CategoryTotals& c : d.ordersByCategory)
        rows.append(row(c.category.isEmpty() ? u"بدون قسم"_s : c.category, c.quantity, c.amount,
                        QString(), closedAt));
    rows.append(row(u"البيع المباشر"_s, d.walkInCount, d.walkInAmount, QString(), closedAt));
    rows.append(row(u"المحذوفات"_s, d.voidCount, d.voidAmount,
                    u"منها من البيع المباشر: "_s + amount(d.walkInVoidAmount), closedAt));
    if (d.orderEditCount > 0)
        rows.append(row(u"تعديلات الطلبات"_s, d.orderEditCount, d.orderEditAmount,
                        u"منها من البيع المباشر: "_s + amount(d.walkInEditAmount), closedAt));
    if (d.cleanupCount > 0)
        rows.append(row(u"تنظيف قائمة البيع المباشر"_s, d.cleanupCount, d.cleanupAmount,
                        u"بلا أثر على المبلغ"_s, closedAt));
    rows.append(row(u"الممسوح"_s, d.wipedCount, d.wipedAmount,
                    u"الساعات: "_s + hoursText(d.wipedSeconds), closedAt));
    if (d.sessions.discountCount > 0)
        rows.append(row(u"الخصومات"_s, d.sessions.discountCount, -d.sessions.discounts, QString(),
                        closedAt));
    if (d.sessions.rounding != 0.0)
        rows.append(row(u"تقريب الفواتير"_s, 0, d.sessions.rounding, QString(), closedAt));
    if (d.closedTimeCount > 0)
        rows.append(row(u"وقت الإغلاق المضاف"_s, d.closedTimeCount, 0.0,
                        u"الساعات: "_s + hoursText(d.closedTimeAddedSeconds), closedAt));
    rows.append(row(u"إجمالي المبيعات"_s, 0, d.takings(), QString(), closedAt));
    rows.append(
        row(u"المصروفات من الصندوق"_s, day.expenseCount, -day.expenses, QString(), closedAt));
    if (d.elsewhereExpenseCount > 0)
        rows.append(row(u"مصروفات من خارج الصندوق"_s, d.elsewhereExpenseCount, d.elsewhereExpenses,
                        u"لا تُحسب في الصندوق"_s, closedAt));
    if (d.revenueCount > 0)
        rows.append(row(u"الإيرادات اليدوية"_s, d.revenueCount, d.revenues, u"لا تُحسب في الصندوق"_s,
                        closedAt));
    rows.append(row(u"ديون مُنحت"_s, d.debtsGivenCount, -d.debtsGiven, QString(), closedAt));
    rows.append(row(u"ديون سُدّدت"_s, d.debtsRepaidCount, d.debtsRepaid, QString(), closedAt));
    rows.append(row(u"المتوقع في الصندوق"_s, 0, day.expectedCash(), QString(), closedAt));
    rows.append(row(u"النقد المعدود"_s, 0, countedCash, QString(), closedAt));
    rows.append(row(u"الفرق"_s, 0, countedCash - day.expectedCash(), QString(), closedAt));
    return rows;
}
