#include "ui/finance/completed_months_dialog.h"

#include "core/journal/journal_totals.h"
#include "core/state/app_state.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace financewidgets;

QString CompletedMonthsDialog::totalsText(const JournalEntry& month) {
    std::optional<JournalEntry> storage;
    const JournalEntry& m = JournalTotals::inWholeDinars(month, storage);
    QString text = u"الإيرادات: "_s + financetext::wholeDinars(m.revenues) + u" | المصروفات: "_s +
                   financetext::wholeDinars(m.expenses) + u" | الصافي: "_s +
                   financetext::wholeDinars(m.net);
    // Months closed before the takings were kept show the ledgers only.
    if (m.monthTakings)
        text += u"\nمبيعات الشهر من سجل المبيعات: "_s + financetext::wholeDinars(*m.monthTakings);
    return text;
}

CompletedMonthsDialog::CompletedMonthsDialog(AppState& state,
                                             const QList<JournalEntry>& monthCloses,
                                             QWidget* parent, const QString& deleteLocked)
    : QDialog(parent) {
    setObjectName(u"completedMonthsDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 560);
    const Theme& t = Theme::current();
    const QString title = u"الأشهر المكتملة"_s;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    addDialogHeader(this, layout, icons::History, Theme::purple(), title, u"completedMonthsTitle"_s,
                    u"completedMonthsClose"_s);

    const OrderedSet<QString> keys = state.completedMonths();
    if (keys.isEmpty()) {
        layout->addWidget(
            makeEmptyState(this, u"completedMonthsEmpty"_s, icons::History, 72,
                           {{u"completedMonthsEmptyText"_s, u"لا توجد أشهر مكتملة بعد"_s,
                             u"font-size: 17px;"_s, true},
                            {u"completedMonthsEmptyHint"_s,
                             u"اضغط على \"إضافة شهر جديد\" لبدء أول شهر مكتمل"_s,
                             {},
                             true}}),
            1);
        return;
    }

    auto* area = makeScrollArea(this, u"completedMonthsList"_s);
    auto* content = new QWidget(area);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 6, 0);
    list->setSpacing(8);
    int i = 0;
    for (const QString& key : keys) {
        const QString n = QString::number(i++);
        auto* card = new QFrame(content);
        card->setObjectName(u"monthCard_"_s + n);
        card->setStyleSheet(
            u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"_s.arg(
                card->objectName(), cssColor(t.surfaceAlt), cssColor(t.border)));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 10, 10);
        row->setSpacing(12);
        row->addWidget(IconFont::label(icons::Event, 26, Theme::purple(), card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* keyLabel = new QLabel(key, card);
        keyLabel->setObjectName(u"monthKey"_s);
        // Digits alone would read as a left-to-right line and sit on the left.
        keyLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        keyLabel->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
        texts->addWidget(keyLabel);
        auto* caption = new QLabel(u"شهر مكتمل"_s, card);
        caption->setObjectName(u"monthCaption"_s);
        caption->setProperty("role", u"muted"_s);
        texts->addWidget(caption);
        const JournalEntry* recorded = nullptr;
        for (const JournalEntry& m : monthCloses)
            if (m.month == key)
                recorded = &m; // the last closing of the month counts
        if (recorded) {
            auto* totals = new QLabel(totalsText(*recorded), card);
            totals->setObjectName(u"monthTotals"_s);
            totals->setWordWrap(true);
            texts->addWidget(totals);
        }
        row->addLayout(texts, 1);
        auto* remove =
            iconButton(icons::Close, Theme::danger(), u"monthDelete_"_s + n, u"حذف"_s, 30, card);
        if (!deleteLocked.isEmpty()) {
            remove->setEnabled(false);
            remove->setToolTip(deleteLocked);
        }
        row->addWidget(remove, 0, Qt::AlignTop);
        connect(remove, &QPushButton::clicked, this,
                [&state, key] { state.removeCompletedMonth(key); });
        list->addWidget(card);
    }
    list->addStretch(1);
    area->setWidget(content);
    layout->addWidget(area, 1);
}
