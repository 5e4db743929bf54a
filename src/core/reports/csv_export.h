#pragma once

#include "core/common/local_date_time.h"
#include "core/journal/journal_entry.h"
#include "core/stock/stock_book.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// Reports as CSV for a spreadsheet: UTF-8 with its byte-order mark (so a
// spreadsheet reads the Arabic headers as Arabic), comma-separated, each
// text quoted when it must be, numbers as plain numbers and times as
// "yyyy-MM-dd HH:mm:ss". A text that a spreadsheet would take for a formula
// (starting with = + - @ or a tab) gets a leading apostrophe: a name typed
// at the counter never runs as one.
namespace csvexport {

using Cell = std::variant<QString, qint64, double, LocalDateTime>;
using Row = QList<Cell>;

QByteArray table(const QStringList& headers, const QList<Row>& rows);

// The journal of a period, one row per sold line (sales, sessions' lines,
// voids, wipes' lines), then one per entry without lines that moved money
// (play, a note's price, ledger changes are left to their own exports).
QStringList journalHeaders();
QList<Row> journalRows(const QList<JournalEntry>& entries);

QStringList stockHeaders();
QList<Row> stockRows(const QList<StockReportRow>& report);

// "veltra-<what>-<period>.<extension>", with anything but letters, digits and
// "-" in what and period made "-", so the name is a plain file name.
QString fileName(const QString& what, const QString& period, const QString& extension);

} // namespace csvexport
