#include "ui/finance/debts_screen.h"

#include "core/auth/auth_service.h"
#include "core/preferences/preferences.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/amount_field.h"
#include "ui/finance/debt_dialog.h"
#include "ui/finance/debt_phones.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/ledger_edit.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using financewidgets::iconButton;
using financewidgets::toned;

namespace {

// Entries never change in place (an edit is a new entry), so the same
// entries in the same places mean the same list.
bool sameEntries(const QList<LedgerEntry>& a, const QList<LedgerEntry>& b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const LedgerEntry& x, const LedgerEntry& y) { return x.isSameEntry(y); });
}

// An icon on a rounded coloured square or circle.
QWidget* badge(char16_t glyph, int glyphSize, const QColor& glyphColor, const QColor& fill,
               int side, int radius, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(u"badge"_s);
    box->setFixedSize(side, side);
    box->setStyleSheet(
        u"QFrame#badge { background: %1; border-radius: %2px; }"_s.arg(cssColor(fill)).arg(radius));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(IconFont::label(glyph, glyphSize, glyphColor, box), 0, Qt::AlignCenter);
    return box;
}

QString quoted(const QString& name) {
    return u"\""_s + name + u"\""_s;
}

} // namespace

DebtsScreen::DebtsScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"debtsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(12);

    // Built left to right: the back arrow on the left, the add button on the right.
    auto* headerBox = new QWidget(this);
    headerBox->setLayoutDirection(Qt::LeftToRight);
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    auto* back = new QPushButton(IconFont::text(icons::ArrowBack), headerBox);
    back->setObjectName(u"backButton"_s);
    back->setToolTip(u"رجوع"_s);
    back->setFixedSize(44, 44);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(u"QPushButton { font-family: '%1'; font-size: 24px; padding: 0;"
                        u" background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
                            IconFont::family(), t.surfaceAlt.name(), cssColor(t.border)));
    header->addWidget(back);
    header->addStretch(1);
    auto* titleBox = new QWidget(headerBox);
    titleBox->setLayoutDirection(Qt::RightToLeft);
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(
        badge(icons::AccountBalanceWallet, 24, Qt::white, t.secondary, 42, 12, titleBox));
    auto* title = new QLabel(u"إدارة الديون"_s, titleBox);
    title->setObjectName(u"screenTitle"_s);
    title->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    titleRow->addWidget(title);
    header->addWidget(titleBox);
    header->addStretch(1);
    auto* add = new QPushButton(u"إضافة"_s, headerBox);
    add->setObjectName(u"addDebtButton"_s);
    add->setIcon(IconFont::icon(icons::Add, Qt::white));
    add->setProperty("variant", u"success"_s);
    add->setMinimumHeight(44);
    add->setCursor(Qt::PointingHandCursor);
    add->setLayoutDirection(Qt::RightToLeft);
    header->addWidget(add);
    layout->addWidget(headerBox);

    m_body = makeScrollArea(this, u"debtsBody"_s);
    layout->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, &DebtsScreen::closeScreen);
    connect(add, &QPushButton::clicked, this, &DebtsScreen::_showAddDebtDialog);
    connect(&m_ctx.state, &AppState::changed, this, &DebtsScreen::refresh);
    refresh();
}

void DebtsScreen::refresh() {
    const QList<LedgerEntry> debts = m_ctx.state.debts();
    // The session clocks notify every second; redraw on every change of the
    // ledger, an edit to the same name and amount included: the cards hold
    // the entries their buttons act on.
    if (m_built && sameEntries(debts, m_shown))
        return;
    m_built = true;
    m_shown = debts;
    replaceScrollContent(m_body, buildList(debts));
}

QWidget* DebtsScreen::buildList(const QList<LedgerEntry>& debts) {
    if (debts.isEmpty())
        return makeEmptyState(
            nullptr, u"debtsEmpty"_s, icons::AccountBalanceWallet, 96,
            {{u"debtsEmptyText"_s, u"لا توجد ديون مسجلة"_s, u"font-size: 19px; font-weight: 600;"_s,
              true},
             {u"debtsEmptyHint"_s, u"اضغط على زر \"إضافة\" لإضافة دين جديد"_s, {}, true}});

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 6, 4);
    layout->setSpacing(10);
    layout->addWidget(buildSummary(debts, content));
    layout->addSpacing(4);
    for (qsizetype i = 0; i < debts.size(); ++i)
        layout->addWidget(buildDebtCard(i, debts.at(i), content));
    layout->addStretch(1);
    return content;
}

QWidget* DebtsScreen::buildSummary(const QList<LedgerEntry>& debts, QWidget* parent) {
    auto* card = new Card({}, parent);
    card->setObjectName(u"debtsSummary"_s);
    card->setAccent(Theme::current().secondary);
    auto* row = new QHBoxLayout;
    auto half = [card](const QString& caption, const QString& value, const QString& name) {
        auto* box = new QWidget(card);
        auto* column = new QVBoxLayout(box);
        column->setSpacing(4);
        auto* c = new QLabel(caption, box);
        c->setProperty("role", u"caption"_s);
        c->setAlignment(Qt::AlignCenter);
        column->addWidget(c);
        auto* v = new QLabel(value, box);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignCenter);
        v->setStyleSheet(u"font-size: 26px; font-weight: 700;"_s);
        column->addWidget(v);
        return box;
    };
    row->addWidget(half(u"عدد الديون"_s, QString::number(debts.size()), u"debtsCount"_s), 1);
    auto* line = new QFrame(card);
    line->setFixedWidth(1);
    line->setStyleSheet(u"background: %1;"_s.arg(cssColor(Theme::current().border)));
    row->addWidget(line);
    row->addWidget(half(u"إجمالي المبلغ"_s,
                        financetext::rounded(m_ctx.state.getTotalDebts()) + u" د.ع"_s,
                        u"debtsTotal"_s),
                   1);
    card->body()->addLayout(row);
    return card;
}

QWidget* DebtsScreen::buildDebtCard(qsizetype index, const LedgerEntry& entry, QWidget* parent) {
    const Theme& t = Theme::current();
    const QString n = QString::number(index);
    auto* card = new Card({}, parent);
    card->setObjectName(u"debtCard_"_s + n);
    card->setRadius(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QColor fill = t.secondary;
    fill.setAlpha(t.dark ? 46 : 30);
    row->addWidget(badge(icons::Person, 26, t.secondary, fill, 44, 22, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(entry.text("name"), card);
    name->setObjectName(u"debtCardName"_s);
    name->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    texts->addWidget(name);
    auto* amount = new QLabel(financetext::rounded(entry.amount()) + u" دينار عراقي"_s, card);
    amount->setObjectName(u"debtCardAmount"_s);
    amount->setStyleSheet(u"font-size: 15px; font-weight: 600;"_s);
    toned(amount, Theme::danger());
    texts->addWidget(amount);
    if (const QString phone = debtphones::of(m_ctx.prefs, entry); !phone.isEmpty()) {
        // The digits read left to right inside the right-to-left line.
        auto* tel = new QLabel(u"📞 "_s + QChar(0x2066) + phone + QChar(0x2069), card);
        tel->setObjectName(u"debtCardPhone"_s);
        tel->setProperty("role", u"muted"_s);
        // Under the name, at the reading start, whatever the digits' direction.
        tel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        texts->addWidget(tel);
    }
    row->addLayout(texts, 1);
    auto* repay =
        iconButton(icons::Payments, Theme::success(), u"debtRepay_"_s + n, u"تسديد"_s, 40, card);
    row->addWidget(repay);
    connect(repay, &QPushButton::clicked, this,
            [this, index, entry] { _showRepayDialog(index, entry); });
    auto* edit = iconButton(icons::Edit, Theme::info(), u"debtEdit_"_s + n, u"تعديل"_s, 40, card);
    auto* remove =
        iconButton(icons::Delete, Theme::danger(), u"debtDelete_"_s + n, u"حذف"_s, 40, card);
    // A cashier takes repayments but does not strike a debt off.
    if (!m_ctx.auth.may(StaffAction::DeleteLedgerEntry)) {
        remove->setEnabled(false);
        remove->setToolTip(staffrole::ownerOnlyReason());
    }
    row->addWidget(edit);
    row->addWidget(remove);
    card->body()->addLayout(row);
    connect(edit, &QPushButton::clicked, this,
            [this, index, entry] { _showEditDebtDialog(index, entry); });
    connect(remove, &QPushButton::clicked, this,
            [this, index, entry] { _showDeleteDebtDialog(index, entry); });
    return card;
}

void DebtsScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
}

void DebtsScreen::_showAddDebtDialog() {
    auto* dialog = new DebtDialog(m_ctx, this, -1, std::nullopt, this);
    // The phone is kept beside the ledger after the debt itself: drawn again
    // once both are in.
    connect(dialog, &QDialog::accepted, this, [this] {
        m_built = false;
        refresh();
    });
    dialog->open();
}

void DebtsScreen::_showEditDebtDialog(qsizetype index, const LedgerEntry& entry) {
    auto* dialog = new DebtDialog(m_ctx, this, index, entry, this);
    connect(dialog, &QDialog::accepted, this, [this] {
        m_built = false;
        refresh();
    });
    dialog->open();
}

void DebtsScreen::_showDeleteDebtDialog(qsizetype index, const LedgerEntry& entry) {
    if (!m_ctx.auth.may(StaffAction::DeleteLedgerEntry)) {
        MessageBar::show(this, staffrole::ownerOnlyReason(), MessageBar::Kind::Error);
        return;
    }
    const QString name = entry.text("name");
    ConfirmDialog::Options o;
    o.title = u"تأكيد الحذف"_s;
    o.message = u"هل أنت متأكد من حذف دين "_s + quoted(name) + u" بمبلغ "_s +
                financetext::rounded(entry.amount()) + u" دينار؟"_s;
    o.icon = icons::Warning;
    o.iconColor = Theme::danger();
    o.cancelText = u"إلغاء"_s;
    o.confirmText = u"حذف"_s;
    o.destructive = true;
    if (!ConfirmDialog::ask(this, o))
        return;
    // Only the debt that was asked about, should the list have moved meanwhile.
    const QList<LedgerEntry> debts = m_ctx.state.debts();
    if (index < 0 || index >= debts.size() || !debts.at(index).isSameEntry(entry)) {
        MessageBar::show(this, staleDebtMessage(), MessageBar::Kind::Warning);
        return;
    }
    if (const Recorded r = m_ctx.state.removeDebt(index); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    showWhenSaved(m_ctx, this, u"تم حذف دين "_s + quoted(name) + u" بنجاح"_s,
                  MessageBar::Kind::Warning);
}

void DebtsScreen::_showRepayDialog(qsizetype index, const LedgerEntry& entry) {
    const QString name = entry.text("name");
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"debtRepayDialog"_s);
    dialog->setModal(true);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(420);
    dialog->setWindowTitle(u"تسديد دين"_s);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(8);
    financewidgets::addDialogHeader(dialog, layout, icons::Payments, Theme::success(),
                                    u"تسديد دين "_s + quoted(name), u"debtRepayTitle"_s, {},
                                    Theme::success());
    auto* owed = new QLabel(
        u"المبلغ المستحق: "_s + financetext::rounded(entry.amount()) + u" دينار عراقي"_s, dialog);
    owed->setObjectName(u"debtRepayOwed"_s);
    layout->addWidget(owed);
    layout->addWidget(financewidgets::fieldLabel(u"المبلغ المسدد (دينار عراقي)"_s, dialog));
    auto* paid = new AmountField(AmountField::Mode::Decimal, dialog);
    paid->setObjectName(u"debtRepayAmount"_s);
    paid->setText(ledgeredit::amountText(entry, u"0"_s));
    paid->selectAll();
    layout->addWidget(paid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel =
        financewidgets::actionButton(u"إلغاء"_s, u"ghost"_s, u"debtRepayCancel"_s, dialog);
    auto* confirm =
        financewidgets::actionButton(u"تسديد"_s, u"success"_s, u"debtRepayConfirm"_s, dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const auto submit = [this, dialog, paid, index, entry, name] {
        const std::optional<double> amount = paid->amount();
        const double owes = entry.amount();
        if (!amount) {
            MessageBar::show(dialog, u"يرجى إدخال مبلغ صحيح"_s, MessageBar::Kind::Error);
            return;
        }
        if (*amount > owes) {
            MessageBar::show(dialog, u"المبلغ المسدد أكبر من الدين"_s, MessageBar::Kind::Error);
            return;
        }
        const QList<LedgerEntry> debts = m_ctx.state.debts();
        if (index < 0 || index >= debts.size() || !debts.at(index).isSameEntry(entry)) {
            dialog->reject();
            MessageBar::show(this, staleDebtMessage(), MessageBar::Kind::Warning);
            return;
        }
        // Paid in full, the debt goes; in part, it stays at its place and
        // date with what is left. Either way the journal has the repayment.
        const double left = owes - *amount;
        const Recorded r =
            left > 0.0 ? m_ctx.state.updateDebt(index, name, left) : m_ctx.state.removeDebt(index);
        if (!r) {
            MessageBar::show(dialog, r.message(), MessageBar::Kind::Error);
            return;
        }
        dialog->accept();
        const QString done =
            left > 0.0
                ? QString(u"تم تسديد "_s + financetext::rounded(*amount) + u" د.ع من دين "_s +
                          quoted(name) + u"، المتبقي "_s + financetext::rounded(left) + u" د.ع"_s)
                : QString(u"تم تسديد دين "_s + quoted(name) + u" بالكامل"_s);
        showWhenSaved(m_ctx, this, done, MessageBar::Kind::Success);
    };
    connect(confirm, &QPushButton::clicked, dialog, submit);
    connect(paid, &QLineEdit::returnPressed, dialog, submit);
    dialog->open();
    paid->setFocus();
}

QString DebtsScreen::staleDebtMessage() {
    return u"تغيرت قائمة الديون، يرجى المحاولة مرة أخرى"_s;
}
