#include "ui/finance/monthly_entries_dialog.h"

#include "core/state/app_state.h"
#include "core/state/monthly_figures.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/expense_dialog.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace financewidgets;

MonthlyEntriesDialog::MonthlyEntriesDialog(Kind kind, AppState& state, int year, int month,
                                           QWidget* parent, QString deleteLocked)
    : QDialog(parent), m_kind(kind), m_state(state), m_year(year), m_month(month),
      m_deleteLocked(std::move(deleteLocked)) {
    const bool expenses = kind == Kind::Expenses;
    setObjectName(expenses ? u"monthlyExpensesDialog"_s : u"monthlyRevenueDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 640);
    const Theme& t = Theme::current();
    const QColor tone = expenses ? Theme::danger() : Theme::success();
    const QString monthYear = financetext::monthName(month) + u' ' + QString::number(year);
    const QString title =
        (expenses ? u"المصروفات الشهرية - "_s : u"الإيرادات الشهرية - "_s) + monthYear;
    const QString addText = expenses ? u"إضافة مصروف"_s : u"إضافة إيراد"_s;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(
        IconFont::label(expenses ? icons::Receipt : icons::AttachMoney, 28, tone, this));
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"monthlyTitle"_s);
    titleLabel->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    header->addWidget(titleLabel, 1);
    auto* add = iconButton(icons::Add, tone, u"monthlyAdd"_s, addText, 38, this);
    header->addWidget(add);
    auto* close = iconButton(icons::Close, t.mutedText, u"monthlyClose"_s, {}, 38, this);
    header->addWidget(close);
    layout->addLayout(header);

    m_body = new QWidget(this);
    m_body->setObjectName(u"monthlyBody"_s);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName(u"monthlyFooter"_s);
    QColor fill = tone;
    fill.setAlpha(t.dark ? 40 : 26);
    footer->setStyleSheet(
        u"QFrame#monthlyFooter { background: %1; border-radius: 14px; }"_s.arg(cssColor(fill)));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 10, 16, 12);
    footerLayout->setSpacing(2);
    auto* caption = new QLabel(
        (expenses ? u"إجمالي المصروفات لشهر "_s : u"إجمالي الإيرادات لشهر "_s) + monthYear, footer);
    caption->setObjectName(u"monthlyTotalCaption"_s);
    caption->setAlignment(Qt::AlignCenter);
    caption->setProperty("role", u"caption"_s);
    footerLayout->addWidget(caption);
    m_total = new QLabel(footer);
    m_total->setObjectName(u"monthlyTotal"_s);
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    toned(m_total, tone);
    footerLayout->addWidget(m_total);
    layout->addWidget(footer);

    connect(add, &QPushButton::clicked, this, &MonthlyEntriesDialog::addRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // What was just added, edited or deleted shows here at once: a dialog
    // still saying "none this month" invites the same entry a second time.
    connect(&state, &AppState::changed, this, &MonthlyEntriesDialog::refresh);
    refresh();
}

void MonthlyEntriesDialog::refresh() {
    const bool expenses = m_kind == Kind::Expenses;
    const QList<LedgerEntry> ledger = expenses ? m_state.todayExpenses() : m_state.manualRevenues();
    const QList<LedgerEntry> entries = MonthlyFigures::entriesOfMonth(ledger, m_year, m_month);
    // Entries never change in place: the same ones in the same order show
    // the same list (the session clocks notify every second).
    const bool same =
        m_built && std::equal(entries.cbegin(), entries.cend(), m_shown.cbegin(), m_shown.cend(),
                              [](const auto& a, const auto& b) { return a.isSameEntry(b); });
    if (same)
        return;
    m_built = true;
    m_shown = entries;
    m_total->setText(financetext::amount(MonthlyFigures::sumOfMonth(ledger, m_year, m_month)) +
                     u" دينار عراقي"_s);

    auto* bodyLayout = static_cast<QVBoxLayout*>(m_body->layout());
    while (QLayoutItem* old = bodyLayout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            // The clicked button may live in it: detached now, deleted later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete old;
    }
    const QString addText = expenses ? u"إضافة مصروف"_s : u"إضافة إيراد"_s;
    if (entries.isEmpty()) {
        QWidget* empty = makeEmptyState(
            m_body, u"monthlyEmpty"_s, expenses ? icons::Receipt : icons::AttachMoney, 72,
            {{u"monthlyEmptyText"_s,
              expenses ? u"لا توجد مصروفات هذا الشهر"_s : u"لا توجد إيرادات هذا الشهر"_s,
              u"font-size: 17px;"_s, true}});
        auto* emptyAdd = actionButton(addText, expenses ? u"danger"_s : u"success"_s,
                                      u"monthlyEmptyAdd"_s, empty);
        emptyAdd->setIcon(IconFont::icon(icons::Add, Qt::white));
        auto* emptyLayout = static_cast<QVBoxLayout*>(empty->layout());
        emptyLayout->insertWidget(emptyLayout->count() - 1, emptyAdd, 0, Qt::AlignHCenter);
        bodyLayout->addWidget(empty, 1);
        connect(emptyAdd, &QPushButton::clicked, this, &MonthlyEntriesDialog::addRequested);
        return;
    }
    auto* area = makeScrollArea(m_body, u"monthlyList"_s);
    auto* content = new QWidget(area);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 6, 0);
    list->setSpacing(8);
    for (int i = 0; i < entries.size(); ++i)
        list->addWidget(buildItem(entries.at(i), i, content));
    list->addStretch(1);
    area->setWidget(content);
    bodyLayout->addWidget(area, 1);
}

QString MonthlyEntriesDialog::dayAndMonth(const LedgerEntry& entry) {
    const auto date = entry.date();
    if (!date)
        return {};
    return QString::number(date->day()) + u'/' + QString::number(date->month());
}

QWidget* MonthlyEntriesDialog::buildItem(const LedgerEntry& entry, int index, QWidget* parent) {
    const Theme& t = Theme::current();
    const bool expenses = m_kind == Kind::Expenses;
    const QString prefix = expenses ? u"expense"_s : u"revenue"_s;
    const QString n = QString::number(index);
    const QColor tone = expenses ? Theme::danger() : Theme::success();

    auto* item = new QFrame(parent);
    item->setObjectName(prefix + u"Item_"_s + n);
    item->setStyleSheet(
        u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"_s.arg(
            item->objectName(), cssColor(t.surfaceAlt), cssColor(t.border)));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);

    const char16_t glyph =
        expenses ? ExpenseDialog::_getExpenseIcon(entry.text("type")) : icons::AttachMoney;
    auto* icon = IconFont::label(glyph, 26, tone, item);
    icon->setObjectName(u"entryIcon"_s);
    icon->setProperty("glyph", static_cast<int>(glyph));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString titleText = expenses ? entry.text("type") : entry.text("description");
    if (!expenses && !entry.has("description"))
        titleText = u"إيراد يومي"_s;
    auto* title = new QLabel(titleText, item);
    title->setObjectName(u"entryTitle"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
    texts->addWidget(title);
    const QString subtitleText = expenses ? entry.text("description") : dayAndMonth(entry);
    if (!subtitleText.isEmpty()) {
        auto* subtitle = new QLabel(subtitleText, item);
        subtitle->setObjectName(u"entrySubtitle"_s);
        // A date alone ("7/3") would otherwise read left to right and sit on the left.
        subtitle->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        subtitle->setProperty("role", u"muted"_s);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);

    auto* amount = new QLabel(financetext::dinars(entry.amount()), item);
    amount->setObjectName(u"entryAmount"_s);
    amount->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    toned(amount, tone);
    row->addWidget(amount);

    auto* edit =
        iconButton(icons::Edit, Theme::info(), prefix + u"Edit_"_s + n, u"تعديل"_s, 36, item);
    auto* remove =
        iconButton(icons::Delete, Theme::danger(), prefix + u"Delete_"_s + n, u"حذف"_s, 36, item);
    if (!m_deleteLocked.isEmpty()) {
        remove->setEnabled(false);
        remove->setToolTip(m_deleteLocked);
    }
    row->addWidget(edit);
    row->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, [this, entry] { Q_EMIT editRequested(entry); });
    connect(remove, &QPushButton::clicked, this, [this, entry] { Q_EMIT deleteRequested(entry); });
    return item;
}
