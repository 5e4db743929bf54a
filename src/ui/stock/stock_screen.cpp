#include "ui/stock/stock_screen.h"

#include "core/common/typed_number.h"
#include "core/reports/csv_export.h"
#include "core/state/app_state.h"
#include "ui/common/gradient_page.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/amount_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QStringList catalogueItems(const AppState& state) {
    QStringList names;
    const OrderedMap<QString, QStringList> categories = state.customCategories();
    for (auto it = categories.begin(); it != categories.end(); ++it)
        for (const QString& n : it->second)
            if (!names.contains(n))
                names.append(n);
    return names;
}

QLineEdit* countField(const QString& objectName, const QString& text, QWidget* parent) {
    auto* f = new AmountField(AmountField::Mode::Digits, parent);
    f->setObjectName(objectName);
    f->setText(text);
    f->setFixedWidth(90);
    f->setAlignment(Qt::AlignCenter);
    return f;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QString dinarsText(qint64 v) {
    return typednumber::groupedWhole(double(v)) + u" د.ع"_s;
}

} // namespace

std::optional<qint64> StockScreen::wholeCount(const QString& text) {
    const std::optional<double> v = typednumber::parse(text);
    if (!v || *v < 0 || *v > 1e9 || std::floor(*v) != *v)
        return std::nullopt;
    return static_cast<qint64>(*v);
}

std::pair<LocalDateTime, LocalDateTime> StockScreen::periodOf(Period period,
                                                              const LocalDateTime& now) {
    const QDate today = now.date();
    switch (period) {
    case Period::Today:
        return {LocalDateTime(today.year(), today.month(), today.day()),
                LocalDateTime(today.year(), today.month(), today.day() + 1)};
    case Period::ThisMonth:
        return {LocalDateTime(today.year(), today.month(), 1),
                LocalDateTime(today.year(), today.month() + 1, 1)};
    case Period::LastMonth:
        return {LocalDateTime(today.year(), today.month() - 1, 1),
                LocalDateTime(today.year(), today.month(), 1)};
    }
    return {now, now};
}

StockScreen::StockScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"stockScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new GradientPage(this);
    outer->addWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"المخزون"_s, page);
    layout->addWidget(header);
    connect(header, &PageHeader::backClicked, this, [this] {
        if (PageStack* stack = PageStack::of(this))
            stack->pop(this);
    });

    m_refuse = new QCheckBox(u"رفض البيع عند نفاد المخزون (الافتراضي: يُسمح مع تنبيه)"_s, page);
    m_refuse->setObjectName(u"stockRefuseBelowZero"_s);
    layout->addWidget(m_refuse);

    auto* actions = new QHBoxLayout;
    auto* receive = button(u"استلام بضاعة"_s, u"stockReceive"_s, page);
    auto* count = button(u"جرد المخزون"_s, u"stockCount"_s, page);
    actions->addWidget(receive);
    actions->addWidget(count);
    actions->addStretch(1);
    layout->addLayout(actions);
    connect(receive, &QPushButton::clicked, this, &StockScreen::openReceive);
    connect(count, &QPushButton::clicked, this, &StockScreen::openCount);

    m_itemsArea = makeScrollArea(page, u"stockItems"_s);
    layout->addWidget(m_itemsArea, 3);

    auto* reportRow = new QHBoxLayout;
    auto* reportTitle = new QLabel(u"تقرير المخزون"_s, page);
    reportTitle->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    reportRow->addWidget(reportTitle);
    m_period = new QComboBox(page);
    m_period->setObjectName(u"stockPeriod"_s);
    m_period->addItems({u"اليوم"_s, u"هذا الشهر"_s, u"الشهر الماضي"_s});
    m_period->setCurrentIndex(1);
    reportRow->addWidget(m_period);
    auto* exportButton = button(u"تصدير CSV"_s, u"stockExport"_s, page);
    reportRow->addWidget(exportButton);
    connect(exportButton, &QPushButton::clicked, this, &StockScreen::exportCsv);
    reportRow->addStretch(1);
    layout->addLayout(reportRow);
    m_report = new QTableWidget(page);
    m_report->setObjectName(u"stockReport"_s);
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report->verticalHeader()->hide();
    m_report->setColumnCount(9);
    m_report->setHorizontalHeaderLabels({u"الصنف"_s, u"في البداية"_s, u"المباع"_s, u"قيمة المباع"_s,
                                         u"المستلم"_s, u"المدفوع"_s, u"المفقود"_s,
                                         u"قيمة المفقود"_s, u"المتبقي"_s});
    m_report->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_report, 2);
    connect(m_period, &QComboBox::currentIndexChanged, this, &StockScreen::rebuildReport);

    if (m_ctx.stock) {
        m_refuse->setChecked(m_ctx.stock->refusesBelowZero());
        connect(m_refuse, &QCheckBox::toggled, this, [this](bool on) {
            if (const Result<void> r = m_ctx.stock->setRefusesBelowZero(on); !r)
                MessageBar::show(this, r.error(), MessageBar::Kind::Error);
        });
        connect(m_ctx.stock, &StockBook::changed, this, &StockScreen::rebuild);
    }
    connect(&m_ctx.state, &AppState::changed, this, &StockScreen::rebuild);
    rebuild();
}

void StockScreen::rebuild() {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 4, 6, 4);
    v->setSpacing(6);
    m_fields.clear();
    const QStringList names = catalogueItems(m_ctx.state);
    if (names.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد أصناف في قائمة الطلبات"_s, content);
        empty->setObjectName(u"stockEmpty"_s);
        v->addWidget(empty);
    }
    for (const QString& name : names)
        v->addWidget(itemRow(name, m_ctx.stock ? m_ctx.stock->item(name) : std::nullopt));
    v->addStretch(1);
    replaceScrollContent(m_itemsArea, content);
    rebuildReport();
}

QWidget* StockScreen::itemRow(const QString& name, const std::optional<StockItem>& item) {
    const Theme& t = Theme::current();
    auto* row = new QFrame;
    row->setObjectName(u"stockRow_"_s + name);
    row->setStyleSheet(QString(u"QFrame#%1 { background: %2; border: 1px solid %3; "
                               u"border-radius: 10px; }"_s)
                           .arg(row->objectName(), cssColor(t.surface), cssColor(t.border)));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    Fields f;
    const bool counted = item && item->counted;
    f.counted = new QCheckBox(name, row);
    f.counted->setObjectName(u"stockCounted_"_s + name);
    f.counted->setChecked(counted);
    f.counted->setToolTip(u"صنف معدود في المخزون"_s);
    h->addWidget(f.counted, 1);
    if (counted) {
        auto* left = new QLabel(u"المتبقي: "_s + QString::number(item->count), row);
        left->setObjectName(u"stockLeft_"_s + name);
        const bool low = item->count <= 0 || item->isLow();
        left->setProperty("stockLow", low);
        if (low)
            left->setStyleSheet(
                QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name()));
        h->addWidget(left);
    } else {
        h->addWidget(new QLabel(u"العدد:"_s, row));
        f.opening = countField(u"stockOpening_"_s + name, u"0"_s, row);
        h->addWidget(f.opening);
    }
    h->addWidget(new QLabel(u"حد التنبيه:"_s, row));
    f.lowMark =
        countField(u"stockLowMark_"_s + name,
                   item && item->lowMark ? QString::number(*item->lowMark) : QString(), row);
    h->addWidget(f.lowMark);
    h->addWidget(new QLabel(u"تكلفة الواحدة:"_s, row));
    f.cost =
        countField(u"stockCost_"_s + name, item ? QString::number(item->valueOf(1)) : u"0"_s, row);
    f.cost->setEnabled(!counted);
    h->addWidget(f.cost);
    auto* save = button(u"حفظ"_s, u"stockSave_"_s + name, row);
    h->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this, name] { this->save(name); });
    m_fields.insert(name, f);
    return row;
}

void StockScreen::save(const QString& name) {
    if (!m_ctx.stock)
        return;
    const Fields f = m_fields.value(name);
    const std::optional<StockItem> item = m_ctx.stock->item(name);
    const bool wasCounted = item && item->counted;
    std::optional<qint64> lowMark;
    if (!f.lowMark->text().trimmed().isEmpty()) {
        lowMark = wholeCount(f.lowMark->text());
        if (!lowMark) {
            MessageBar::show(this, u"يرجى إدخال حد تنبيه صحيح"_s, MessageBar::Kind::Error);
            return;
        }
    }
    Result<void> r;
    if (!f.counted->isChecked()) {
        if (!wasCounted)
            return;
        r = m_ctx.stock->setUncounted(name);
    } else if (wasCounted) {
        r = m_ctx.stock->setLowMark(name, lowMark);
    } else {
        const std::optional<qint64> opening = wholeCount(f.opening->text());
        const std::optional<qint64> cost = wholeCount(f.cost->text());
        if (!opening || !cost) {
            MessageBar::show(this, u"يرجى إدخال عدد وتكلفة صحيحين"_s, MessageBar::Kind::Error);
            return;
        }
        r = m_ctx.stock->setCounted(name, *opening, lowMark, *cost);
    }
    if (!r) {
        MessageBar::show(this, r.error(), MessageBar::Kind::Error);
        return;
    }
    MessageBar::show(this, u"✅ تم حفظ المخزون: "_s + name, MessageBar::Kind::Success);
    rebuild();
}

void StockScreen::rebuildReport() {
    m_report->setRowCount(0);
    if (!m_ctx.stock)
        return;
    const auto [from, to] =
        periodOf(static_cast<Period>(m_period->currentIndex()), m_ctx.clock.now());
    const QList<StockReportRow> rows = m_ctx.stock->report(from, to);
    StockReportRow total;
    total.item = u"المجموع"_s;
    const auto put = [this](int r, const StockReportRow& row) {
        const QStringList cells{row.item,
                                QString::number(row.atStart + row.opened),
                                QString::number(row.sold),
                                dinarsText(row.soldValue),
                                QString::number(row.received),
                                dinarsText(row.receivedPaid),
                                QString::number(row.lost - row.gained),
                                dinarsText(row.lostValue - row.gainedValue),
                                QString::number(row.atEnd) + u" ("_s + dinarsText(row.endValue) +
                                    u')'};
        for (int c = 0; c < cells.size(); ++c)
            m_report->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    };
    m_report->setRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const StockReportRow& row = rows.at(i);
        put(i, row);
        total.atStart += row.atStart + row.opened;
        total.sold += row.sold;
        total.soldValue += row.soldValue;
        total.received += row.received;
        total.receivedPaid += row.receivedPaid;
        total.lost += row.lost;
        total.gained += row.gained;
        total.lostValue += row.lostValue;
        total.gainedValue += row.gainedValue;
        total.atEnd += row.atEnd;
        total.endValue += row.endValue;
    }
    put(int(rows.size()), total);
}

void StockScreen::openReceive() {
    if (!m_ctx.stock)
        return;
    auto* d = new StockReceiveDialog(m_ctx, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

void StockScreen::openCount() {
    if (!m_ctx.stock)
        return;
    auto* d = new StockCountDialog(m_ctx, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

void StockScreen::exportCsv() {
    if (!m_ctx.stock)
        return;
    const auto period = static_cast<Period>(m_period->currentIndex());
    const auto [from, to] = periodOf(period, m_ctx.clock.now());
    const QString periodText =
        from.toQDateTime().toString(period == Period::Today ? u"yyyy-MM-dd"_s : u"yyyy-MM"_s);
    const QByteArray bytes = csvexport::table(csvexport::stockHeaders(),
                                              csvexport::stockRows(m_ctx.stock->report(from, to)));
    auto* dialog = new QFileDialog(this, u"تصدير تقرير المخزون"_s);
    dialog->setObjectName(u"stockExportDialog"_s);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(u"CSV (*.csv)"_s);
    dialog->setDefaultSuffix(u"csv"_s);
    dialog->selectFile(csvexport::fileName(u"stock"_s, periodText, u"csv"_s));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this, bytes](const QString& path) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            MessageBar::show(this, u"❌ تعذر حفظ الملف: "_s + file.errorString(),
                             MessageBar::Kind::Error);
            return;
        }
        MessageBar::show(this, u"✅ تم التصدير: "_s + path, MessageBar::Kind::Success);
    });
    dialog->open();
}

namespace {

QList<StockItem> countedItems(const StockBook& book) {
    QList<StockItem> list;
    for (const StockItem& i : book.items())
        if (i.counted)
            list.append(i);
    return list;
}

} // namespace

StockReceiveDialog::StockReceiveDialog(const AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(u"stockReceiveDialog"_s);
    setWindowTitle(u"استلام بضاعة"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    for (const StockItem& i : countedItems(*ctx.stock)) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(i.name, this), 1);
        h->addWidget(new QLabel(u"الكمية:"_s, this));
        QLineEdit* q = countField(u"receiveQuantity_"_s + i.name, QString(), this);
        h->addWidget(q);
        h->addWidget(new QLabel(u"المدفوع (د.ع):"_s, this));
        QLineEdit* p = countField(u"receivePaid_"_s + i.name, QString(), this);
        p->setFixedWidth(120);
        h->addWidget(p);
        v->addLayout(h);
        m_lines.insert(i.name, {q, p});
    }
    m_paidFrom = new QComboBox(this);
    m_paidFrom->setObjectName(u"receivePaidFrom"_s);
    m_paidFrom->addItems({u"من الصندوق"_s, u"مدفوع من خارج الصندوق"_s});
    v->addWidget(captioned(u"طريقة الدفع"_s, m_paidFrom, this));
    m_note = new QLineEdit(this);
    m_note->setObjectName(u"receiveNote"_s);
    v->addWidget(captioned(u"ملاحظة (اختياري)"_s, m_note, this));
    auto* buttons = new QHBoxLayout;
    auto* cancel = button(u"إلغاء"_s, u"receiveCancel"_s, this);
    auto* save = button(u"حفظ الاستلام"_s, u"receiveSave"_s, this);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &StockReceiveDialog::save);
}

void StockReceiveDialog::save() {
    QList<StockReceipt> lines;
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        const QString q = it.value().first->text().trimmed();
        const QString p = it.value().second->text().trimmed();
        if (q.isEmpty() && p.isEmpty())
            continue;
        const std::optional<qint64> quantity = StockScreen::wholeCount(q);
        const std::optional<qint64> paid = StockScreen::wholeCount(p.isEmpty() ? u"0"_s : p);
        if (!quantity || *quantity == 0 || !paid) {
            MessageBar::show(this, u"يرجى إدخال كمية ومبلغ صحيحين: "_s + it.key(),
                             MessageBar::Kind::Error);
            return;
        }
        lines.append({it.key(), *quantity, *paid});
    }
    if (lines.isEmpty()) {
        MessageBar::show(this, u"لا توجد أصناف للاستلام"_s, MessageBar::Kind::Error);
        return;
    }
    const Result<void> r =
        m_ctx.stock->receive(m_ctx.state, lines, m_paidFrom->currentIndex() == 1, m_note->text());
    if (!r) {
        MessageBar::show(this, r.error(), MessageBar::Kind::Error);
        return;
    }
    MessageBar::show(parentWidget() ? parentWidget() : this, u"✅ تم استلام البضاعة"_s,
                     MessageBar::Kind::Success);
    accept();
}

StockCountDialog::StockCountDialog(const AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(u"stockCountDialog"_s);
    setWindowTitle(u"جرد المخزون"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(u"اكتب ما على الرف من كل صنف:"_s, this));
    for (const StockItem& i : countedItems(*ctx.stock)) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(i.name, this), 1);
        QLineEdit* f = countField(u"countShelf_"_s + i.name,
                                  QString::number(std::max<qint64>(i.count, 0)), this);
        h->addWidget(f);
        v->addLayout(h);
        m_shelf.insert(i.name, f);
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel = button(u"إلغاء"_s, u"countCancel"_s, this);
    auto* save = button(u"حفظ الجرد"_s, u"countSave"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &StockCountDialog::save);
}

void StockCountDialog::save() {
    QMap<QString, qint64> shelf;
    for (auto it = m_shelf.cbegin(); it != m_shelf.cend(); ++it) {
        const std::optional<qint64> n = StockScreen::wholeCount(it.value()->text());
        if (!n) {
            MessageBar::show(this, u"يرجى إدخال عدد صحيح: "_s + it.key(), MessageBar::Kind::Error);
            return;
        }
        shelf.insert(it.key(), *n);
    }
    const Result<QList<StockDifference>> r = m_ctx.stock->count(shelf);
    if (!r) {
        MessageBar::show(this, r.error(), MessageBar::Kind::Error);
        return;
    }
    qint64 value = 0;
    for (const StockDifference& d : r.value())
        value += d.value;
    const QString told =
        r.value().isEmpty()
            ? u"✅ الجرد مطابق للمخزون"_s
            : u"✅ تم حفظ الجرد: "_s + QString::number(r.value().size()) + u" صنف بفرق "_s +
                  (value < 0 ? u"خسارة "_s + dinarsText(-value) : u"زيادة "_s + dinarsText(value));
    MessageBar::show(parentWidget() ? parentWidget() : this, told,
                     value < 0 ? MessageBar::Kind::Warning : MessageBar::Kind::Success);
    accept();
}
