/*
 * Reads the journal entries of one day, narrows them by account and kind, and puts them in a table
 * from which one entry can be opened or all the rows shown exported. A change of day, account or
 * kind, and an entry appended to the journal, lead to refresh(), which rebuilds the account box,
 * m_shown and the table in that order. m_shown is what the methods share: table row n is
 * m_shown.at(n), and both _openEntry() and _exportTo() read the list and not the cells. The two
 * must therefore change together, and sorting the table on its own would open the wrong entry.
 */
#include "ui/journal/operations_record_screen.h"

#include "core/common/clock.h"
#include "core/journal/journal.h"
#include "core/journal/operations_record.h"
#include "core/storage/atomic_file.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OperationsRecordScreen::OperationsRecordScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"operationsRecordScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"سجل العمليات"_s, this);
    header->setTitleIcon(new GradientTile(icons::Analytics, t.primary, t.secondary, 40, header));
    layout->addWidget(header);

    auto* filters = new QHBoxLayout;
    m_day = new QDateEdit(m_ctx.clock.now().date(), this);
    m_day->setObjectName(u"recordDay"_s);
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(u"yyyy/MM/dd"_s);
    filters->addWidget(new QLabel(u"اليوم"_s, this));
    filters->addWidget(m_day);
    m_account = new QComboBox(this);
    m_account->setObjectName(u"recordAccount"_s);
    m_account->addItem(u"كل الحسابات"_s, QString());
    filters->addWidget(new QLabel(u"الحساب"_s, this));
    filters->addWidget(m_account, 1);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"recordKind"_s);
    // The item data is what refresh() reads: -1 means no filter by kind, any value from 0 up is
    // cast back to JournalEntry::Type.
    m_kind->addItem(u"كل الأنواع"_s, -1);
    for (JournalEntry::Type type : JournalEntry::allTypes)
        m_kind->addItem(operationsrecord::kindTitle(type), static_cast<int>(type));
    filters->addWidget(new QLabel(u"النوع"_s, this));
    filters->addWidget(m_kind, 1);
    auto* exportButton = new QPushButton(u"تصدير"_s, this);
    exportButton->setObjectName(u"recordExport"_s);
    exportButton->setProperty("variant", u"success"_s);
    filters->addWidget(exportButton);
    layout->addLayout(filters);

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(u"recordTable"_s);
    m_table->setHorizontalHeaderLabels(
        {u"الوقت"_s, u"النوع"_s, u"الحساب"_s, u"بموافقة"_s, u"الملخص"_s});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_table, 1);
    m_empty = new QLabel(u"لا توجد عمليات بهذا الاختيار"_s, this);
    m_empty->setObjectName(u"recordEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    // The filters are connected after they are filled, since the first item added to an empty
    // combo box changes its current index and would run refresh() too early. The first fill is the
    // direct call at the end.
    connect(header, &PageHeader::backClicked, this, &OperationsRecordScreen::closeScreen);
    connect(m_day, &QDateEdit::dateChanged, this, &OperationsRecordScreen::refresh);
    connect(m_account, &QComboBox::currentIndexChanged, this, &OperationsRecordScreen::refresh);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &OperationsRecordScreen::refresh);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { _openEntry(row); });
    connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) { _openEntry(row); });
    connect(exportButton, &QPushButton::clicked, this, &OperationsRecordScreen::exportChosen);
    if (m_ctx.journal)
        connect(m_ctx.journal, &Journal::appended, this, &OperationsRecordScreen::refresh);
    refresh();
}

void OperationsRecordScreen::refresh() {
    if (!m_ctx.journal)
        return;
    // Only the day goes into the read. Account and kind are applied further down, so the account
    // box can be built from the whole day and not just from the rows that pass the filters.
    operationsrecord::Filter filter;
    filter.day = m_day->date();
    const QList<JournalEntry> day = operationsrecord::read(*m_ctx.journal, filter);
    // The accounts of the day, keeping the one chosen even when it made nothing.
    const QString chosen = m_account->currentData().toString();
    {
        // Removing and adding items moves the current index, which is connected to this method;
        // without the blocker refresh() would call itself halfway through the rebuild.
        const QSignalBlocker quiet(m_account);
        QStringList names = operationsrecord::accounts(day);
        if (!chosen.isEmpty() && !names.contains(chosen))
            names << chosen;
        // Item 0, all accounts, stays; the names after it are replaced.
        while (m_account->count() > 1)
            m_account->removeItem(1);
        for (const QString& name : names)
            m_account->addItem(name, name);
        // findData() gives -1 when nothing matches, and max() turns that into item 0, so the box
        // is never left without a choice.
        m_account->setCurrentIndex(std::max(0, m_account->findData(chosen)));
    }
    filter.account = chosen;
    // With -1 chosen filter.type stays unset, and the loop below lets every kind through.
    if (const int kind = m_kind->currentData().toInt(); kind >= 0)
        filter.type = static_cast<JournalEntry::Type>(kind);
    m_shown.clear();
    for (const JournalEntry& e : day)
        if ((filter.account.isEmpty() || e.by == filter.account) &&
            (!filter.type || e.type == *filter.type))
            m_shown.append(e);

    // Set to the size of m_shown, so surplus rows of a longer earlier list go away. setItem() then
    // replaces the cells of the rows that stay; the table owns its items and deletes the old ones.
    m_table->setRowCount(static_cast<int>(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const JournalEntry& e = m_shown.at(row);
        // The order here must match the header labels set in the constructor.
        const QStringList cells{e.time.toQDateTime().toString(u"HH:mm:ss"_s),
                                operationsrecord::kindTitle(e.type), e.by, e.approvedBy,
                                operationsrecord::summary(e)};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_empty->setVisible(m_shown.isEmpty());
    m_table->setVisible(!m_shown.isEmpty());
}

// Shows the entry behind a table row as indented JSON. A row outside m_shown is ignored. The entry
// is used by reference, so its texts are copied into the widgets before control returns to the
// event loop, where a refresh() may rebuild m_shown.
void OperationsRecordScreen::_openEntry(int row) {
    if (row < 0 || row >= m_shown.size())
        return;
    const JournalEntry& e = m_shown.at(row);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"recordEntryDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"القيد رقم %1"_s.arg(e.number));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->resize(560, 460);
    auto* layout = new QVBoxLayout(dialog);
    // The first arg() fills %1, the second fills %2 and %3 in one pass, so a percent sign inside
    // the kind's title is not taken for a place marker.
    auto* head = new QLabel(u"القيد رقم %1 · %2 · %3"_s.arg(e.number).arg(
                                operationsrecord::kindTitle(e.type), e.time.toString()),
                            dialog);
    head->setStyleSheet(u"font-weight: 700;"_s);
    layout->addWidget(head);
    auto* who = new QLabel(dialog);
    who->setText(u"الحساب: "_s + (e.by.isEmpty() ? u"-"_s : e.by) +
                 (e.approvedBy.isEmpty() ? QString() : u"  ·  بموافقة: "_s + e.approvedBy));
    layout->addWidget(who);
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(u"recordEntryText"_s);
    text->setReadOnly(true);
    // JSON reads from left to right, even inside this right-to-left dialog.
    text->setLayoutDirection(Qt::LeftToRight);
    text->setPlainText(QString::fromStdString(e.toJson().dump(2)));
    layout->addWidget(text, 1);
    auto* close = new QPushButton(u"إغلاق"_s, dialog);
    close->setObjectName(u"recordEntryClose"_s);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the dialog must live on the heap; WA_DeleteOnClose frees it when
    // it is closed.
    dialog->open();
}

// An empty result means success to the caller, so a failed write that gives no reason still has to
// return some text; otherwise exportChosen() would announce a success.
QString OperationsRecordScreen::_exportTo(const QString& path) {
    QString error;
    if (!atomicfile::writeFile(path, operationsrecord::csv(m_shown), &error))
        return error.isEmpty() ? u"تعذر الكتابة"_s : error;
    return {};
}

// The suggested name uses dashes because the slashes of the day field's format cannot stand in a
// file name. A cancelled dialog gives an empty path and ends here without a message. The rows are
// taken after the dialog closes, so entries appended meanwhile are included if they pass the
// filters.
void OperationsRecordScreen::exportChosen() {
    const QString suggested = u"operations-%1.csv"_s.arg(m_day->date().toString(u"yyyy-MM-dd"_s));
    const QString path =
        QFileDialog::getSaveFileName(this, u"تصدير سجل العمليات"_s, suggested, u"CSV (*.csv)"_s);
    if (path.isEmpty())
        return;
    if (const QString why = _exportTo(path); !why.isEmpty())
        MessageBar::show(this, u"❌ تعذر التصدير: "_s + why, MessageBar::Kind::Error);
    else
        MessageBar::show(this, u"✅ صُدّر سجل العمليات إلى: "_s + path, MessageBar::Kind::Success);
}

// Outside a page stack the screen deletes itself, but later: the call comes from a signal of its
// own header, which must finish before it is destroyed.
void OperationsRecordScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
