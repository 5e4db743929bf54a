#include "core/reports/csv_export.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace csvexport {

namespace {

QString quoted(QString text) {
    if (!text.isEmpty() && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
                            text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r'))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + text.replace(u"\""_s, u"\"\""_s) + u'"';
    return text;
}

QString cellText(const Cell& cell) {
    if (const auto* t = std::get_if<QString>(&cell))
        return quoted(*t);
    if (const auto* n = std::get_if<qint64>(&cell))
        return QString::number(*n);
    if (const auto* d = std::get_if<double>(&cell))
        return std::isfinite(*d) ? QString::number(*d, 'f', *d == std::floor(*d) ? 0 : 2)
                                 : QString();
    return std::get<LocalDateTime>(cell).toQDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString line(const QList<QString>& cells) {
    return cells.join(u',') + u"\r\n"_s;
}

} // namespace

QByteArray table(const QStringList& headers, const QList<Row>& rows) {
    QString text;
    QList<QString> head;
    for (const QString& h : headers)
        head.append(quoted(h));
    text += line(head);
    for (const Row& row : rows) {
        QList<QString> cells;
        for (const Cell& c : row)
            cells.append(cellText(c));
        text += line(cells);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QStringList journalHeaders() {
    return {u"رقم القيد"_s, u"الوقت"_s, u"النوع"_s,  u"الجهاز"_s, u"الصنف"_s,
            u"القسم"_s,     u"السعر"_s, u"الكمية"_s, u"المبلغ"_s, u"المستخدم"_s};
}

QList<Row> journalRows(const QList<JournalEntry>& entries) {
    QList<Row> rows;
    for (const JournalEntry& e : entries) {
        const QString type = JournalEntry::typeText(e.type);
        // A void takes its line's worth back: negative in the sheet.
        const double sign = e.type == JournalEntry::Type::Void ? -1.0 : 1.0;
        if (e.type == JournalEntry::Type::OrderEdit && e.lineBefore && e.lineAfter) {
            // The line as it was taken back, the line as it is now added.
            const JournalLine& b = *e.lineBefore;
            const JournalLine& a = *e.lineAfter;
            rows.append({e.number, e.time, type, e.device, b.name, b.category, b.price, -b.quantity,
                         -b.amount(), e.by});
            rows.append({e.number, e.time, type, e.device, a.name, a.category, a.price, a.quantity,
                         a.amount(), e.by});
            continue;
        }
        if (e.type == JournalEntry::Type::Cleanup)
            continue; // no money moved
        for (const JournalLine& l : e.lines)
            rows.append({e.number, e.time, type, e.device, l.name, l.category, l.price,
                         qint64(sign) * l.quantity, sign * l.amount(), e.by});
        if ((e.type == JournalEntry::Type::Session || e.type == JournalEntry::Type::Wipe) &&
            e.playPrice != 0.0)
            rows.append({e.number, e.time, type, e.device, u"وقت اللعب"_s, QString(), e.playPrice,
                         qint64(1), e.playPrice, e.by});
        if ((e.type == JournalEntry::Type::Session || e.type == JournalEntry::Type::Wipe) &&
            e.notePrice != 0.0)
            rows.append({e.number, e.time, type, e.device, u"ملاحظات مسعّرة"_s, QString(),
                         e.notePrice, qint64(1), e.notePrice, e.by});
    }
    return rows;
}

QStringList stockHeaders() {
    return {u"الصنف"_s,   u"في البداية"_s,   u"المباع"_s,  u"قيمة المباع"_s,
            u"المستلم"_s, u"المدفوع"_s,      u"المفقود"_s, u"قيمة المفقود"_s,
            u"الزيادة"_s, u"قيمة الزيادة"_s, u"المتبقي"_s, u"قيمة المتبقي"_s};
}

QList<Row> stockRows(const QList<StockReportRow>& report) {
    QList<Row> rows;
    for (const StockReportRow& r : report)
        rows.append({r.item, r.atStart + r.opened, r.sold, r.soldValue, r.received, r.receivedPaid,
                     r.lost, r.lostValue, r.gained, r.gainedValue, r.atEnd, r.endValue});
    return rows;
}

QString fileName(const QString& what, const QString& period, const QString& extension) {
    const auto plain = [](QString s) {
        for (QChar& c : s)
            if (!c.isLetterOrNumber() && c != u'-')
                c = u'-';
        return s;
    };
    return u"veltra-"_s + plain(what) + u'-' + plain(period) + u'.' + plain(extension);
}

} // namespace csvexport
