#include "core/branches/owner_figures.h"

using namespace Qt::StringLiterals;

double OwnerFigures::takings() const {
    double sum = 0.0;
    for (const BranchTotal& b : branches)
        sum += b.takings;
    return sum;
}

double OwnerFigures::takingsOf(const QString& branch) const {
    for (const BranchTotal& b : branches)
        if (b.branch == branch)
            return b.takings;
    return 0.0;
}

std::pair<QDate, QDate> OwnerFigures::spanOf(Span span, const QDate& date) {
    switch (span) {
    case Span::Day:
        break;
    case Span::Week: {
        // Weeks start on Saturday, as the lounge's statistics count them.
        const QDate start = date.addDays(-((date.dayOfWeek() + 1) % 7));
        return {start, start.addDays(6)};
    }
    case Span::Month: {
        const QDate start(date.year(), date.month(), 1);
        return {start, start.addMonths(1).addDays(-1)};
    }
    }
    return {date, date};
}

namespace {

// A server that answers with other columns than asked (another version, or
// not the head office at all) is refused, not read past its rows' ends.
bool answersInShape(const QList<PgRow>& rows, qsizetype columns, PgError* error) {
    for (const PgRow& r : rows) {
        if (r.size() != columns) {
            if (error)
                *error =
                    PgError{PgError::Kind::Schema,
                            QStringLiteral("the server answered %1 columns where %2 were asked")
                                .arg(r.size())
                                .arg(columns),
                            {}};
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<OwnerFigures> OwnerFigures::load(PgSession& owner, const QDate& from, const QDate& to,
                                               PgError* error) {
    OwnerFigures f;
    f.from = from;
    f.to = to;
    const QStringList span{from.toString(Qt::ISODate), to.toString(Qt::ISODate)};

    // The daily sums: a few rows per branch and day, read by the primary key.
    // A branch is its login, under the name the login has now.
    const auto sums = owner.exec(
        u"SELECT n.name, d.dim, d.key, d.day, sum(d.quantity), sum(d.amount) FROM veltra.daily d"
        u" LEFT JOIN veltra.branch_logins b ON b.login = d.login"
        u" CROSS JOIN LATERAL (SELECT coalesce(b.branch, d.branch) AS name) n"
        u" WHERE d.day BETWEEN $1::date AND $2::date"
        u" GROUP BY GROUPING SETS ((d.login, n.name, d.dim, d.key),"
        u" (d.login, n.name, d.dim, d.key, d.day))"
        u" ORDER BY n.name, d.dim, d.key, d.day"_s,
        span, error);
    if (!sums || !answersInShape(*sums, 6, error))
        return std::nullopt;
    for (const PgRow& r : *sums) {
        const QString& branch = r.at(0);
        const QString& dim = r.at(1);
        const QString& key = r.at(2);
        const bool perDay = !r.at(3).isNull();
        const qint64 quantity = r.at(4).toLongLong();
        const double amount = r.at(5).toDouble();
        if (dim == u"takings"_s) {
            if (perDay)
                f.perDay.append({branch, QDate::fromString(r.at(3), Qt::ISODate), amount});
            else
                f.branches.append({branch, amount});
        } else if (!perDay && dim == u"kind"_s) {
            f.byKind.append({branch, key, quantity, amount});
        } else if (!perDay && dim == u"category"_s) {
            f.byCategory.append({branch, key, quantity, amount});
        }
    }
    std::stable_sort(f.perDay.begin(), f.perDay.end(), [](const DayPoint& a, const DayPoint& b) {
        return a.day != b.day ? a.day < b.day : a.branch < b.branch;
    });

    const auto closes =
        owner.exec(u"SELECT coalesce(b.branch, e.branch) AS name, e.number, e.day,"
                   u" to_char(e.time, 'YYYY-MM-DD\"T\"HH24:MI:SS'), e.day_takings,"
                   u" (e.entry->>'expenses')::numeric, e.expected, e.counted FROM veltra.entries e"
                   u" LEFT JOIN veltra.branch_logins b ON b.login = e.login"
                   u" WHERE e.type = 'close' AND e.day BETWEEN $1::date AND $2::date"
                   u" ORDER BY e.day, name, e.number, e.received"_s,
                   span, error);
    if (!closes || !answersInShape(*closes, 8, error))
        return std::nullopt;
    for (const PgRow& r : *closes) {
        Close c;
        c.branch = r.at(0);
        c.number = r.at(1).toLongLong();
        c.day = QDate::fromString(r.at(2), Qt::ISODate);
        c.time = QDateTime::fromString(r.at(3), Qt::ISODate);
        c.takings = r.at(4).toDouble();
        c.expenses = r.at(5).toDouble();
        c.expected = r.at(6).toDouble();
        c.counted = r.at(7).toDouble();
        f.closes.append(c);
    }

    const auto silent =
        owner.exec(u"SELECT coalesce(b.branch, min(e.branch)),"
                   u" floor(extract(epoch FROM now() - max(e.received)))::bigint"
                   u" FROM veltra.entries e LEFT JOIN veltra.branch_logins b ON b.login = e.login"
                   u" GROUP BY e.login, b.branch ORDER BY 1"_s,
                   {}, error);
    if (!silent || !answersInShape(*silent, 2, error))
        return std::nullopt;
    for (const PgRow& r : *silent)
        f.silences.append({r.at(0), std::max<qint64>(0, r.at(1).toLongLong())});

    // Where a branch's chain breaks: an entry whose entry before is not on
    // the server, or two entries after the same one (a journal that started
    // again). The first such number per branch.
    const auto breaks = owner.exec(
        u"SELECT coalesce(b.branch, c.login), min(c.number), count(*)"
        u" FROM veltra.chain_breaks c LEFT JOIN veltra.branch_logins b ON b.login = c.login"
        u" GROUP BY c.login, b.branch ORDER BY 1"_s,
        {}, error);
    if (!breaks || !answersInShape(*breaks, 3, error))
        return std::nullopt;
    for (const PgRow& r : *breaks)
        f.chainBreaks.append({r.at(0), r.at(1).toLongLong(), r.at(2).toLongLong()});
    return f;
}
