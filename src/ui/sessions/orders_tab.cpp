#include "ui/sessions/orders_tab.h"
#include "core/auth/auth_service.h"
#include "ui/common/icon_button.h"
#include "ui/common/owner_approval_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/printing/receipt_layout.h"
#include "core/state/app_state.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/sessions/order_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One line of text cut with an ellipsis when it does not fit.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {20, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), int(Qt::AlignVCenter | Qt::AlignRight), shown);
    }
};

QPushButton* iconButton(char16_t glyph, const QColor& color, const QString& name,
                        const QString& tip, QWidget* parent) {
    IconButtonLook look;
    look.size = 40;
    look.glyphPixels = 22;
    look.color = color;
    look.background = color;
    look.background.setAlpha(38);
    return makeIconButton(glyph, name, look, parent, tip);
}

QString amount(double value) {
    return ReceiptLayout::amountText(value);
}

QString signature(const QList<OrderItem>& orders) {
    QString s;
    for (const OrderItem& o : orders)
        s += o.name + u'\x1f' + QString::number(o.price, 'g', 17) + u'\x1f' +
             QString::number(o.quantity) + u'\x1f' + o.notes.value_or(u"\x1e"_s) + u'\x1d';
    return s;
}

} // namespace

OrdersTab::OrdersTab(const AppContext& ctx, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_deviceName(deviceName) {
    setObjectName(u"ordersTab"_s);
    const Theme& t = Theme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(12);

    m_summary = new QFrame(this);
    m_summary->setObjectName(u"ordersSummary"_s);
    m_summary->setStyleSheet(
        QString(
            u"QFrame#ordersSummary { background: %1; border: 1px solid %2; border-radius: 14px; }"_s)
            .arg(cssColor(t.surface), cssColor(t.border)));
    auto* summaryLayout = new QHBoxLayout(m_summary);
    summaryLayout->setContentsMargins(18, 10, 18, 10);
    m_count = new QLabel(m_summary);
    m_count->setObjectName(u"ordersCount"_s);
    m_count->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
    m_total = new QLabel(m_summary);
    m_total->setObjectName(u"ordersTotal"_s);
    m_total->setStyleSheet(
        QString(u"font-size: 16px; font-weight: 700; color: %1;"_s).arg(Theme::success().name()));
    summaryLayout->addWidget(m_count);
    summaryLayout->addStretch(1);
    summaryLayout->addWidget(m_total);
    layout->addWidget(m_summary);

    auto* add = new QPushButton(u"إضافة طلب جديد"_s, this);
    add->setObjectName(u"addOrderButton"_s);
    add->setIcon(IconFont::icon(icons::Add, Qt::white));
    add->setProperty("variant", u"primary"_s);
    add->setMinimumHeight(48);
    add->setCursor(Qt::PointingHandCursor);
    layout->addWidget(add);

    m_list = makeScrollArea(this, u"ordersList"_s);
    layout->addWidget(m_list, 1);

    connect(add, &QPushButton::clicked, this, &OrdersTab::addOrder);
    connect(&m_ctx.state, &AppState::changed, this, &OrdersTab::refresh);
    refresh();
}

void OrdersTab::refresh() {
    if (!m_ctx.state.tickingDevice().isEmpty())
        return; // play time is not shown here
    const QList<OrderItem>& orders = m_ctx.state.getOrders(m_deviceName);
    const QString shown = signature(orders);
    if (m_built && shown == m_shown)
        return;
    m_built = true;
    m_shown = shown;

    double sum = 0.0;
    for (const OrderItem& o : orders)
        sum += o.price * static_cast<double>(o.quantity);
    m_summary->setVisible(!orders.isEmpty());
    m_count->setText(u"إجمالي الطلبات: "_s + QString::number(orders.size()));
    m_total->setText(u"المجموع: "_s + amount(sum) + u" دينار"_s);

    replaceScrollContent(m_list, buildLines());
}

QWidget* OrdersTab::buildLines() {
    const Theme& t = Theme::current();
    const QList<OrderItem>& orders = m_ctx.state.getOrders(m_deviceName);
    auto* content = new QWidget;
    content->setObjectName(u"ordersContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    if (orders.isEmpty()) {
        auto* empty = makeEmptyState(
            content, u"ordersEmpty"_s, icons::RestaurantMenu, 96,
            {{u"ordersEmptyTitle"_s, u"لا توجد طلبات"_s, u"font-size: 20px; font-weight: 700;"_s},
             {u"ordersEmptyHint"_s, u"اضغط على \"إضافة طلب جديد\" لبدء الطلب"_s, {}, true}},
            10);
        layout->addWidget(empty, 1);
        return content;
    }

    for (qsizetype i = 0; i < orders.size(); ++i) {
        const OrderItem& o = orders.at(i);
        const QString index = QString::number(i);
        auto* line = new QFrame(content);
        line->setObjectName(u"orderLine_"_s + index);
        line->setStyleSheet(
            QString(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"_s)
                .arg(line->objectName(), cssColor(t.surface), cssColor(t.border)));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(16, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(IconFont::label(icons::RestaurantMenu, 26, t.primary, line));

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(o.name, line);
        name->setObjectName(u"orderName"_s);
        name->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
        texts->addWidget(name);
        auto* details = new QLabel(u"الكمية: "_s + QString::number(o.quantity) + u" - السعر: "_s +
                                       amount(o.price) + u" دينار"_s,
                                   line);
        details->setObjectName(u"orderDetails"_s);
        details->setProperty("role", u"muted"_s);
        texts->addWidget(details);
        if (o.notes && !o.notes->isEmpty()) {
            auto* note = new ElidedLabel(u"ملاحظة: "_s + *o.notes, line);
            note->setObjectName(u"orderNote"_s);
            note->setStyleSheet(QString(u"color: %1;"_s).arg(Theme::warning().name()));
            texts->addWidget(note);
        }
        row->addLayout(texts, 1);

        auto* lineAmount =
            new QLabel(amount(o.price * static_cast<double>(o.quantity)) + u" دينار"_s, line);
        lineAmount->setObjectName(u"orderAmount"_s);
        lineAmount->setStyleSheet(QString(u"font-size: 17px; font-weight: 700; color: %1;"_s)
                                      .arg(Theme::success().name()));
        row->addWidget(lineAmount);
        auto* edit =
            iconButton(icons::Edit, Theme::info(), u"orderEdit_"_s + index, u"تعديل"_s, line);
        auto* remove =
            iconButton(icons::Delete, Theme::danger(), u"orderDelete_"_s + index, u"حذف"_s, line);
        row->addWidget(edit);
        row->addWidget(remove);
        connect(edit, &QPushButton::clicked, this, [this, i] { editOrder(i); });
        connect(remove, &QPushButton::clicked, this, [this, i] { deleteOrder(i); });
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return content;
}

void OrdersTab::addOrder() {
    auto* dialog = new OrderDialog(m_ctx, std::nullopt, false, m_deviceName, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const auto result = dialog->result();
        dialog->deleteLater();
        if (result && !result->isEmpty())
            m_ctx.state.addOrders(m_deviceName, *result);
    });
    dialog->open();
}

void OrdersTab::editOrder(qsizetype index) {
    const QList<OrderItem>& orders = m_ctx.state.getOrders(m_deviceName);
    if (index < 0 || index >= orders.size())
        return;
    auto* dialog =
        new OrderDialog(m_ctx, QList<OrderItem>{orders.at(index)}, true, m_deviceName, this);
    connect(dialog, &QDialog::finished, this, [this, dialog, index] {
        const auto result = dialog->result();
        dialog->deleteLater();
        // The first returned line replaces the edited order; the lines added
        // in the dialog are ordered as from the add button, which merges them
        // by name and saves.
        if (!result || result->isEmpty())
            return;
        if (!m_ctx.state.editOrder(m_deviceName, index, result->first())) {
            MessageBar::show(this, u"تعذر تعديل الطلب: لم يُسجَّل في سجل المبيعات"_s,
                             MessageBar::Kind::Error);
            return;
        }
        if (result->size() > 1)
            m_ctx.state.addOrders(m_deviceName, result->mid(1));
    });
    dialog->open();
}

void OrdersTab::deleteOrder(qsizetype index) {
    const QList<OrderItem>& orders = m_ctx.state.getOrders(m_deviceName);
    if (index < 0 || index >= orders.size())
        return;
    ConfirmDialog::Options options;
    options.title = u"حذف الطلب"_s;
    options.message = u"هل أنت متأكد من حذف طلب \""_s + orders.at(index).name + u"\"؟"_s;
    options.icon = icons::Delete;
    options.iconColor = Theme::danger();
    options.cancelText = u"إلغاء"_s;
    options.confirmText = u"حذف"_s;
    options.destructive = true;
    if (!ConfirmDialog::ask(this, options))
        return;
    // A saved line deleted is money gone: a cashier needs the owner for it.
    const auto owner = OwnerApprovalDialog::ask(this, m_ctx.auth, StaffAction::VoidLine);
    if (!owner || index >= m_ctx.state.getOrders(m_deviceName).size())
        return;
    ApprovalScope approved(m_ctx.auth, *owner);
    if (const Recorded r = m_ctx.state.removeOrderByIndex(m_deviceName, index); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
        return;
    }
    MessageBar::show(this, u"🗑️ تم حذف الطلب بنجاح"_s, MessageBar::Kind::Error);
}
