#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;
struct JournalEntry;

// "سجل العمليات", the owner's record of who did what: the journal's entries of
// one day, filtered by account and kind, each row with its time, kind,
// account, approving owner and summary; a double click (or Enter) opens the
// entry whole; "تصدير" writes the rows shown as CSV.
//
// Controls: "recordDay", "recordAccount" (first item "كل الحسابات"),
// "recordKind" (first item "كل الأنواع"), "recordTable", "recordEmpty",
// "recordExport"; the entry dialog "recordEntryDialog" with "recordEntryText".
class OperationsRecordScreen final : public GradientPage {
    Q_OBJECT
public:
    // ctx.journal must be set.
    explicit OperationsRecordScreen(const AppContext& ctx, QWidget* parent = nullptr);

    const QList<JournalEntry>& shown() const { return m_shown; }
    void refresh();
    // Writes the rows shown to path; empty on success, else why.
    QString _exportTo(const QString& path);
    void _openEntry(int row);

private:
    void exportChosen();
    void closeScreen();

    AppContext m_ctx;
    QDateEdit* m_day = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_kind = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_empty = nullptr;
    QList<JournalEntry> m_shown;
};
