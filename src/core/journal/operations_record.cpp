/*
 * Turns journal entries into what an owner can read on screen or export. read fetches one calendar
 * day and drops the entries that fail the filter; the resulting list can then go to accounts, for
 * the names in it, and to csv. For each entry csv builds a row from kindTitle, summary and the
 * stored text, and passes the values through cell for quoting. Nothing here keeps state between
 * calls or writes to the journal.
 */
#include "core/journal/operations_record.h"

#include "core/journal/journal.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace operationsrecord {

QString kindTitle(JournalEntry::Type type) {
    using Type = JournalEntry::Type;
    switch (type) {
    case Type::Session:
        return u"جلسة"_s;
    case Type::Sale:
        return u"بيع مباشر"_s;
    case Type::Void:
        return u"حذف طلب"_s;
    case Type::Transfer:
        return u"نقل جلسة"_s;
    case Type::Close:
        return u"إغلاق اليوم"_s;
    case Type::Cleanup:
        return u"تنظيف قائمة"_s;
    case Type::Wipe:
        return u"مسح وقت أو حساب"_s;
    case Type::OrderEdit:
        return u"تعديل طلب"_s;
    case Type::Expense:
        return u"مصروف"_s;
    case Type::Revenue:
        return u"إيراد"_s;
    case Type::Debt:
        return u"دين"_s;
    case Type::Month:
        return u"إغلاق الشهر"_s;
    case Type::ClosedTime:
        return u"وقت أثناء الإغلاق"_s;
    case Type::Prepaid:
        return u"وقت مدفوع مسبقاً"_s;
    case Type::Change:
        return u"تغيير إعدادات"_s;
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // without a title. A value outside the enum gets a null string.
    return {};
}

namespace {

QString dinars(double amount) {
    // llround rounds halves away from zero, so 1250.5 shows as 1251.
    return QString::number(static_cast<qint64>(std::llround(amount))) + u" د.ع"_s;
}

QString ledgerAction(const QString& action) {
    if (action == u"added")
        return u"إضافة"_s;
    if (action == u"edited")
        return u"تعديل"_s;
    // Any action other than the two above reads as a deletion, an empty one included.
    return u"حذف"_s;
}

} // namespace

QString summary(const JournalEntry& e) {
    using Type = JournalEntry::Type;
    QStringList parts;
    // An empty device is left out rather than added, since join would otherwise start the line
    // with a separator.
    if (!e.device.isEmpty())
        parts << e.device;
    switch (e.type) {
    case Type::Void:
    case Type::Sale:
    case Type::Cleanup:
        // Two lines and a total of 3000 give "Tea × 2 · Cola × 1 · 3000 د.ع", after the device if
        // there is one.
        for (const JournalLine& l : e.lines)
            parts << u"%1 × %2"_s.arg(l.name).arg(l.quantity);
        parts << dinars(e.total);
        break;
    case Type::Transfer:
        parts << u"إلى "_s + e.target;
        break;
    case Type::Close:
        parts << u"النقد المتوقع "_s + dinars(e.expectedCash)
              << u"المعدود "_s + dinars(e.countedCash);
        break;
    case Type::Wipe:
        parts << dinars(e.total);
        break;
    case Type::OrderEdit:
        // Both sides must be present before they are dereferenced; otherwise the summary is the
        // device alone, or empty.
        if (e.lineBefore && e.lineAfter)
            parts << u"%1 × %2 ← %3 × %4"_s.arg(e.lineAfter->name)
                         .arg(e.lineAfter->quantity)
                         .arg(e.lineBefore->name)
                         .arg(e.lineBefore->quantity);
        break;
    case Type::Expense:
    case Type::Revenue:
    case Type::Debt:
        parts << ledgerAction(e.action);
        break;
    case Type::Month:
        parts << e.month << u"الصافي "_s + dinars(e.net);
        break;
    case Type::ClosedTime:
        parts << (e.closedTimeAdded ? u"أضيف"_s : u"لم يُضف"_s);
        break;
    case Type::Change:
        parts << e.area << e.subject;
        break;
    case Type::Session:
    case Type::Prepaid:
        parts << dinars(e.total);
        break;
    }
    return parts.join(u" · "_s);
}

QList<JournalEntry> read(const Journal& journal, const Filter& filter) {
    const LocalDateTime from(filter.day.year(), filter.day.month(), filter.day.day());
    // Stepping by calendar date carries over month and year ends: 31 January gives 1 February.
    const QDate next = filter.day.addDays(1);
    const LocalDateTime to(next.year(), next.month(), next.day());
    QList<JournalEntry> out;
    for (JournalEntry& e : journal.between(from, to)) {
        if (!filter.account.isEmpty() && e.by != filter.account)
            continue;
        if (filter.type && e.type != *filter.type)
            continue;
        // The entry is moved out of the fetched list, so both filter checks have to come before
        // this.
        out.append(std::move(e));
    }
    return out;
}

QStringList accounts(const QList<JournalEntry>& entries) {
    QStringList out;
    for (const JournalEntry& e : entries)
        if (!e.by.isEmpty() && !out.contains(e.by))
            out << e.by;
    return out;
}

namespace {

// The order matters: the apostrophe goes first, then inner quotes are doubled, then the outer
// quotes are added, which doubling would otherwise hit too. The text =1+"a" becomes "'=1+""a""" in
// the file. A value such as -5 also gets the apostrophe and so is read as text.
QString cell(QString text) {
    // A spreadsheet runs a cell that starts so as a formula.
    if (!text.isEmpty() && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
                            text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r'))
        text.prepend(u'\'');
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

} // namespace

QByteArray csv(const QList<JournalEntry>& entries) {
    QString out =
        u"\"الرقم\",\"الوقت\",\"النوع\",\"الحساب\",\"بموافقة\",\"الملخص\",\"القيد\"\r\n"_s;
    for (const JournalEntry& e : entries) {
        // The seven values must stay in the order of the header's titles above.
        const QStringList row{QString::number(e.number),
                              e.time.toString(),
                              kindTitle(e.type),
                              e.by,
                              e.approvedBy,
                              summary(e),
                              e.toText()};
        QStringList cells;
        for (const QString& c : row)
            cells << cell(c);
        out += cells.join(u',') + u"\r\n"_s;
    }
    // With a byte order mark, so a spreadsheet reads the Arabic as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace operationsrecord
