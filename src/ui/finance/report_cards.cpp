#include "ui/finance/report_cards.h"

#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/tap_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using financewidgets::toned;

namespace {

// One line, cut with an ellipsis when the card is too narrow; text() keeps
// the whole line.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        style()->drawItemText(&p, rect(), int(alignment()) | Qt::TextSingleLine, palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

QLabel* label(const QString& text, const QString& name, const QString& css, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (!css.isEmpty())
        l->setStyleSheet(css);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel* iconLabel(char16_t glyph, int size, const QColor& color, const QString& name,
                  QWidget* parent) {
    auto* l = IconFont::label(glyph, size, color, parent);
    l->setObjectName(name);
    l->setProperty("glyph", static_cast<int>(glyph));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QHBoxLayout* headingRow(char16_t glyph, const QColor& color, QLabel* text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(iconLabel(glyph, 24, color, {}, text->parentWidget()));
    text->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    row->addWidget(text, 1);
    return row;
}

QWidget* summaryItem(char16_t glyph, const QString& caption, double value, const QColor& color,
                     const QString& valueName, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(iconLabel(glyph, 26, color, {}, box), 0, Qt::AlignHCenter);
    auto* c = label(caption, {}, {}, box);
    c->setAlignment(Qt::AlignCenter);
    c->setProperty("role", u"caption"_s);
    column->addWidget(c);
    auto* v = toned(
        label(financetext::dinars(value), valueName, u"font-size: 18px; font-weight: 700;"_s, box),
        color);
    v->setAlignment(Qt::AlignCenter);
    column->addWidget(v);
    return box;
}

// The money cards that open a monthly dialog when tapped.
TapCard* tapFigureCard(char16_t glyph, const QString& title, double value, const QColor& color,
                       const QString& cardName, const QString& valueName, QWidget* parent) {
    auto* card = new TapCard(parent);
    card->setObjectName(cardName);
    card->setAccent(color);
    auto* body = card->body();
    body->addLayout(headingRow(glyph, color, label(title, {}, {}, card)));
    body->addStretch(1);
    auto* v = toned(
        label(financetext::dinars(value), valueName, u"font-size: 30px; font-weight: 700;"_s, card),
        color);
    v->setAlignment(Qt::AlignCenter);
    body->addWidget(v);
    auto* hint = label(u"اضغط للتفاصيل"_s, {}, u"font-size: 12px;"_s, card);
    hint->setProperty("role", u"muted"_s);
    hint->setAlignment(Qt::AlignCenter);
    body->addWidget(hint);
    body->addStretch(1);
    return card;
}

} // namespace

namespace reportcards {

QWidget* buildFinancialSummary(const ReportFigures& f, QWidget* parent) {
    auto* card = new Card({}, parent);
    card->setObjectName(u"summaryCard"_s);
    auto* body = card->body();
    auto* title = new ElidedLabel(u"الملخص المالي - "_s + f.monthYear(), card);
    title->setObjectName(u"summaryTitle"_s);
    body->addLayout(headingRow(icons::Analytics, Theme::current().primary, title));

    auto* items = new QHBoxLayout;
    items->addWidget(summaryItem(icons::TrendingUp, u"الإيرادات"_s, f.revenue, Theme::success(),
                                 u"summaryRevenue"_s, card),
                     1);
    items->addWidget(summaryItem(icons::TrendingDown, u"المصروفات"_s, f.expenses, Theme::danger(),
                                 u"summaryExpenses"_s, card),
                     1);
    body->addLayout(items);

    const double net = f.net();
    const QColor netColor = net >= 0 ? Theme::success() : Theme::danger();
    auto* netRow = new QHBoxLayout;
    auto* caption = label(u"صافي الربح"_s, {}, u"font-weight: 600;"_s, card);
    netRow->addWidget(caption);
    netRow->addStretch(1);
    netRow->addWidget(toned(label(financetext::signedDinars(net), u"summaryNet"_s,
                                  u"font-size: 18px; font-weight: 700;"_s, card),
                            netColor));
    auto* netBox = new QFrame(card);
    netBox->setObjectName(u"summaryNetBox"_s);
    QColor fill = netColor;
    fill.setAlpha(Theme::current().dark ? 36 : 24);
    netBox->setStyleSheet(
        u"QFrame#summaryNetBox { background: %1; border-radius: 12px; }"_s.arg(cssColor(fill)));
    netRow->setContentsMargins(14, 8, 14, 8);
    netBox->setLayout(netRow);
    body->addWidget(netBox);
    return card;
}

TapCard* buildMonthlyRevenue(const ReportFigures& f, QWidget* parent) {
    return tapFigureCard(icons::AttachMoney, u"الإيرادات الشهرية"_s, f.revenue, Theme::success(),
                         u"monthlyRevenueCard"_s, u"monthlyRevenueValue"_s, parent);
}

QWidget* buildNetProfitSection(const ReportFigures& f, QWidget* parent) {
    const double net = f.net();
    const bool profit = net >= 0;
    const QColor color = profit ? Theme::success() : Theme::danger();
    auto* card = new Card({}, parent);
    card->setObjectName(u"netProfitCard"_s);
    card->setAccent(color);
    auto* body = card->body();

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(iconLabel(profit ? icons::TrendingUp : icons::TrendingDown, 26, color,
                             u"netProfitIcon"_s, card));
    top->addWidget(toned(label(profit ? u"ربح"_s : u"خسارة"_s, u"netProfitWord"_s,
                               u"font-size: 16px; font-weight: 700;"_s, card),
                         color));
    top->addStretch(1);
    auto* heading = label(u"صافي الربح الشهري"_s, u"netProfitHeading"_s, {}, card);
    heading->setProperty("role", u"caption"_s);
    top->addWidget(heading);
    body->addLayout(top);
    body->addStretch(1);

    auto* value = toned(label(financetext::dinars(std::abs(net)), u"netProfitValue"_s,
                              u"font-size: 30px; font-weight: 700;"_s, card),
                        color);
    value->setAlignment(Qt::AlignCenter);
    body->addWidget(value);
    body->addStretch(1);

    auto* band = label(u"الإيرادات: "_s + financetext::amount(f.revenue) + u" - المصروفات: "_s +
                           financetext::amount(f.expenses),
                       u"netProfitBand"_s, {}, card);
    band->setAlignment(Qt::AlignCenter);
    QColor fill = color;
    fill.setAlpha(Theme::current().dark ? 40 : 26);
    band->setStyleSheet(
        u"QLabel#netProfitBand { background: %1; border-radius: 10px; padding: 6px 12px;"
        u" font-weight: 600; }"_s.arg(cssColor(fill)));
    body->addWidget(band);
    return card;
}

TapCard* buildExpensesSection(const ReportFigures& f, QWidget* parent) {
    return tapFigureCard(icons::Receipt, u"المصروفات الشهرية"_s, f.expenses, Theme::danger(),
                         u"monthlyExpensesCard"_s, u"monthlyExpensesValue"_s, parent);
}

TapCard* buildCompletedMonthsButton(const ReportFigures& f, QWidget* parent) {
    auto* card = new TapCard(parent);
    card->setObjectName(u"completedMonthsButton"_s);
    card->setAccent(Theme::purple());
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(iconLabel(icons::History, 30, Theme::purple(), {}, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"عرض الأشهر المكتملة"_s, u"completedMonthsTitle"_s,
                           u"font-size: 17px; font-weight: 700;"_s, card));
    const QString count = f.closedMonths == 0 ? u"لا توجد أشهر مكتملة بعد"_s
                                              : QString::number(f.closedMonths) + u" شهر مكتمل"_s;
    auto* countLabel = label(count, u"completedMonthsCount"_s, {}, card);
    countLabel->setProperty("role", u"muted"_s);
    texts->addWidget(countLabel);
    row->addLayout(texts, 1);
    // The forward arrow of a right-to-left page points left.
    row->addWidget(iconLabel(icons::ChevronLeft, 28, Theme::current().mutedText, {}, card));
    card->body()->addLayout(row);
    return card;
}

QWidget* buildMonthTakings(const MonthTakings& t, QWidget* parent) {
    auto* card = new Card({}, parent);
    card->setObjectName(u"monthTakingsCard"_s);
    card->setAccent(Theme::info());
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(iconLabel(icons::PointOfSale, 30, Theme::info(), {}, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"مبيعات الشهر من سجل المبيعات"_s, u"monthTakingsTitle"_s,
                           u"font-size: 17px; font-weight: 700;"_s, card));
    QStringList parts{u"اللعب: "_s + financetext::wholeDinars(t.play),
                      u"الطلبات: "_s + financetext::wholeDinars(t.orders),
                      u"البيع المباشر: "_s + financetext::wholeDinars(t.walkIn)};
    if (t.prepaid != 0.0)
        parts.insert(1, u"الوقت المدفوع مسبقاً: "_s + financetext::wholeDinars(t.prepaid));
    if (t.adjustments != 0.0)
        parts.append(u"الخصومات والتقريب: "_s + financetext::wholeDinars(t.adjustments));
    auto* detail = label(parts.join(u" | "_s), u"monthTakingsDetail"_s, {}, card);
    detail->setProperty("role", u"muted"_s);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    auto* value = toned(label(financetext::wholeDinars(t.total), u"monthTakingsValue"_s,
                              u"font-size: 20px; font-weight: 700;"_s, card),
                        Theme::info());
    row->addWidget(value);
    card->body()->addLayout(row);
    return card;
}

} // namespace reportcards
