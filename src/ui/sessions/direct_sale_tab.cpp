/*
 * Runs the walk-in sale page: the tile opens an order dialog, the basket it returns is added to
 * AppState under the pseudo-device's name, and the list is drawn again from there. The page keeps
 * no orders of its own, only a signature of the list it last drew, so unrelated changes cost no
 * rebuild. The sound, the cash drawer and the success message come after AppState has recorded the
 * sale. Deleting a line goes through the approval dialog and then reads the live list again.
 * Reprinting takes the last sale from the journal and not from the list.
 */
#include "ui/sessions/direct_sale_tab.h"
#include "core/auth/auth_service.h"
#include "ui/common/owner_approval_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/journal/day_close_report.h"
#include "core/journal/journal.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/printing/cash_drawer.h"
#include "ui/sessions/order_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Halves go up, towards the larger number: 2.5 gives 3 and -2.5 gives -2. An infinite or undefined
// value is shown as "0".
QString rounded(double value) {
    if (!std::isfinite(value))
        return u"0"_s;
    double r = std::floor(value + 0.5);
    if (r == 0.0)
        r = 0.0;
    // The 'f' format writes large amounts in full, so 1250000 stays "1250000" where the default
    // format would give "1.25e+06".
    return QString::number(r, 'f', 0);
}

// The direct-sale orders, without creating the pseudo-device by looking.
QList<OrderItem> saleOrders(const AppState& state) {
    // A null result means that nothing is stored under the name yet, which reads as an empty list.
    if (const DeviceData* d = state.data().devices.find(AppState::directSaleName()))
        return d->orders;
    return {};
}

// The control characters keep neighbouring fields apart, so price 1 with quantity 25 differs from
// price 12 with quantity 5. Seventeen significant digits tell any two doubles apart. Notes and
// times are left out because the list shows neither; a field newly shown in a row must be added
// here, or its changes would not be redrawn.
QString signature(const QList<OrderItem>& orders) {
    QString s;
    for (const OrderItem& o : orders)
        s += o.name + u'\x1f' + QString::number(o.price, 'g', 17) + u'\x1f' +
             QString::number(o.quantity) + u'\x1d';
    return s;
}

// A label lying on the tile would otherwise be the target of the mouse. Letting the events through
// makes a click on the icon or the text a click on the button beneath.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

DirectSaleTab::DirectSaleTab(const AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"directSaleTab"_s);
    const Theme& t = Theme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(16);

    auto* header = new QFrame(this);
    header->setObjectName(u"directSaleHeader"_s);
    header->setStyleSheet(
        QString(
            u"QFrame#directSaleHeader { background: %1; border: 1px solid %2; border-radius: 18px; }"_s)
            .arg(cssColor(t.surface), cssColor(t.border)));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 12, 18, 12);
    headerRow->setSpacing(14);
    headerRow->addWidget(new GradientTile(icons::PointOfSale, Theme::success(),
                                          QColor(0x05, 0x96, 0x69), 52, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(u"البيع المباشر"_s, header);
    title->setProperty("role", u"title"_s);
    auto* subtitle = new QLabel(u"إضافة طلبات البيع المباشر"_s, header);
    subtitle->setProperty("role", u"subtitle"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    headerRow->addLayout(titles, 1);
    layout->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    auto* tile = new QPushButton(this);
    tile->setObjectName(u"directSaleTile"_s);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tile->setStyleSheet(u"QPushButton#directSaleTile { border: none; border-radius: 24px;"
                        u" background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                        u" stop:0 #10b981, stop:1 #047857); }"
                        u"QPushButton#directSaleTile:hover { background: qlineargradient(x1:0,"
                        u" y1:0, x2:1, y2:1, stop:0 #34d399, stop:1 #059669); }"_s);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setSpacing(8);
    tileLayout->addStretch(1);
    auto* cart = passive(IconFont::label(icons::AddShoppingCart, 84, Qt::white, tile));
    cart->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(cart, 0, Qt::AlignHCenter);
    auto* english = passive(new QLabel(u"Direct Sale"_s, tile));
    english->setAlignment(Qt::AlignCenter);
    english->setStyleSheet(u"color: white; font-size: 26px; font-weight: 700;"_s);
    tileLayout->addWidget(english);
    auto* arabic = passive(new QLabel(u"بيع مباشر"_s, tile));
    arabic->setAlignment(Qt::AlignCenter);
    arabic->setStyleSheet(u"color: rgba(255,255,255,0.85); font-size: 18px;"_s);
    tileLayout->addWidget(arabic);
    tileLayout->addStretch(1);
    body->addWidget(tile, 1);

    auto* panel = new Card(QString(), this);
    panel->setObjectName(u"directSalePanel"_s);
    auto* panelTitle = new QHBoxLayout;
    panelTitle->addWidget(IconFont::label(icons::Receipt, 26, t.primary, panel));
    auto* panelCaption = new QLabel(u"طلبات البيع المباشر"_s, panel);
    panelCaption->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    panelTitle->addWidget(panelCaption, 1);
    m_reprint = new QPushButton(u"إعادة طباعة آخر إيصال"_s, panel);
    m_reprint->setObjectName(u"reprintSaleButton"_s);
    m_reprint->setIcon(IconFont::icon(icons::ReceiptLong, Theme::info()));
    m_reprint->setProperty("variant", u"ghost"_s);
    m_reprint->setCursor(Qt::PointingHandCursor);
    panelTitle->addWidget(m_reprint);
    panel->body()->addLayout(panelTitle);
    m_list = makeScrollArea(panel, u"directSaleList"_s);
    panel->body()->addWidget(m_list, 1);
    body->addWidget(panel, 2);
    layout->addLayout(body, 1);

    connect(tile, &QPushButton::clicked, this, &DirectSaleTab::_showDirectSaleDialog);
    connect(m_reprint, &QPushButton::clicked, this, &DirectSaleTab::_reprintLastSale);
    // The journal is optional. Without one there is nothing to listen to, and refreshReprint()
    // keeps the button hidden.
    if (m_ctx.journal)
        connect(m_ctx.journal, &Journal::appended, this, &DirectSaleTab::refreshReprint);
    refreshReprint();
    connect(&m_ctx.state, &AppState::changed, this, &DirectSaleTab::refresh);
    refresh();
}

// Runs once while the page is built and again after each journal entry, so the button appears as
// soon as there is a sale to repeat.
void DirectSaleTab::refreshReprint() {
    m_reprint->setVisible(m_ctx.journal && m_ctx.journal->lastSale());
}

void DirectSaleTab::_reprintLastSale() {
    // The journal is asked again at the click, and the method returns quietly if it is absent or
    // holds no sale.
    const std::optional<JournalEntry> sale =
        m_ctx.journal ? m_ctx.journal->lastSale() : std::nullopt;
    if (!sale)
        return;
    QList<OrderItem> items;
    // A journalled sale has one time, which fills both the first and the last order time of each
    // rebuilt item.
    for (const JournalLine& l : sale->lines)
        items.append(OrderItem{l.name, l.price, l.quantity, sale->time, sale->time, l.notes});
    PrinterService& printer = m_ctx.printer;
    // Printing ends later, when the window may already be gone. The QPointer turns null in that
    // case and the message is dropped.
    QPointer<QWidget> window = this->window();
    // A failed print skips the then step and arrives at onFailed, so only one of the two messages
    // appears. Both are bound to this page and run in its thread.
    printer
        .printCashierReceipt(items, printer.loadLogoFromAssets(), AppState::directSaleName(),
                             u"البيع المباشر (نسخة)\n"_s + DayCloseReport::timeText(sale->time),
                             true)
        .then(this,
              [window] {
                  if (window)
                      MessageBar::show(window, u"✅ تمت إعادة طباعة آخر إيصال"_s,
                                       MessageBar::Kind::Success, 2000);
              })
        .onFailed(this, [window](const PrintError& e) {
            if (window)
                MessageBar::show(window, u"تعذرت إعادة الطباعة: "_s + e.message(),
                                 MessageBar::Kind::Error);
        });
}

QString DirectSaleTab::lineText(double price, qint64 quantity) {
    return u"الكمية: "_s + QString::number(quantity) + u" × "_s + rounded(price) + u" = "_s +
           rounded(price * static_cast<double>(quantity)) + u" د.ع"_s;
}

void DirectSaleTab::refresh() {
    if (!m_ctx.state.tickingDevice().isEmpty())
        return; // a clock's tick changes no sale
    const QString shown = signature(saleOrders(m_ctx.state));
    // m_built is needed because an empty list has an empty signature, the same as the initial
    // m_shown. Without the flag the first call would return here and the notice for an empty list
    // would never be drawn.
    if (m_built && shown == m_shown)
        return;
    m_built = true;
    m_shown = shown;
    replaceScrollContent(m_list, _buildDirectSaleOrdersList());
}

QWidget* DirectSaleTab::_buildDirectSaleOrdersList() {
    const Theme& t = Theme::current();
    const QList<OrderItem> orders = saleOrders(m_ctx.state);
    // Created without a parent, as the caller passes it on to the scroll area.
    auto* content = new QWidget;
    content->setObjectName(u"directSaleContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    if (orders.isEmpty()) {
        auto* empty =
            makeEmptyState(content, u"directSaleEmpty"_s, icons::ShoppingCart, 80,
                           {{u"directSaleEmptyText"_s, u"لا توجد طلبات بيع مباشر حتى الآن"_s,
                             u"font-size: 16px;"_s, true}});
        layout->addWidget(empty, 1);
        return content;
    }
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const OrderItem& o = orders.at(i);
        // The position names the row's widgets and is also what the delete button remembers. A
        // list that changes gets new rows with new positions through refresh().
        const QString index = QString::number(i);
        auto* line = new QFrame(content);
        line->setObjectName(u"saleLine_"_s + index);
        line->setStyleSheet(QString(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s)
                                .arg(line->objectName(), cssColor(t.surfaceAlt)));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(14, 8, 10, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(o.name, line);
        name->setObjectName(u"saleName"_s);
        name->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
        texts->addWidget(name);
        auto* details = new QLabel(lineText(o.price, o.quantity), line);
        details->setObjectName(u"saleDetails"_s);
        details->setProperty("role", u"muted"_s);
        texts->addWidget(details);
        row->addLayout(texts, 1);
        auto* remove = new QPushButton(IconFont::text(icons::Delete), line);
        remove->setObjectName(u"saleDelete_"_s + index);
        remove->setToolTip(u"حذف الطلب"_s);
        remove->setFont(IconFont::font(22));
        remove->setFixedSize(40, 40);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setStyleSheet(
            QString(
                u"QPushButton { color: %1; background: transparent; border: none; padding: 0; }"_s)
                .arg(Theme::danger().name()));
        // Removes that very line of the live list, at once.
        connect(remove, &QPushButton::clicked, this, [this, i] {
            // A nullopt means that the approval was not given, and the line stays.
            const auto owner = OwnerApprovalDialog::ask(this, m_ctx.auth, StaffAction::VoidLine);
            if (!owner)
                return;
            // Has to stay alive until removeOrder has run, so that the removal happens under this
            // approval.
            ApprovalScope approved(m_ctx.auth, *owner);
            // Read after the approval: the list may have moved meanwhile.
            const QList<OrderItem>& live = m_ctx.state.getOrders(AppState::directSaleName());
            // The list can be shorter by now. With two lines left, position 2 lies past the end
            // and there is nothing to remove.
            if (i >= live.size())
                return;
            // Copied before the removal: live refers to AppState's own list, so the entry can no
            // longer be read from it afterwards.
            const QString name = live.at(i).name;
            if (const Recorded r = m_ctx.state.removeOrder(live.at(i)); !r) {
                MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
                return;
            }
            // Said, so that a line gone by a stray click is noticed.
            MessageBar::show(this, u"🗑️ تم حذف الطلب: "_s + name,
                             MessageBar::Kind::Error);
        });
        row->addWidget(remove);
        layout->addWidget(line);
    }
    // What the list comes to, as its lines show it (each rounded).
    double sum = 0.0;
    for (const OrderItem& o : orders)
        sum += o.price * static_cast<double>(o.quantity);
    auto* total = new QLabel(u"المجموع: "_s + rounded(sum) + u" د.ع"_s, content);
    total->setObjectName(u"directSaleTotal"_s);
    total->setStyleSheet(
        QString(u"font-size: 18px; font-weight: 700; color: %1; padding: 6px 4px;"_s)
            .arg(Theme::success().name()));
    layout->addWidget(total, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return content;
}

void DirectSaleTab::_showDirectSaleDialog() {
    m_ctx.sound.playClick();
    openBasket(std::nullopt);
}

// Returns while the dialog is still open; the rest happens in the finished handler. nullopt starts
// with an empty basket.
void DirectSaleTab::openBasket(const std::optional<QList<OrderItem>>& basket) {
    auto* dialog = new OrderDialog(m_ctx, basket, false, AppState::directSaleName(), this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // The result is copied before the dialog is given up. deleteLater is needed instead of
        // delete because OrderDialog still runs code of its own after emitting finished, such as
        // showing its print report.
        const auto result = dialog->result();
        dialog->deleteLater();
        // No result means that the dialog was cancelled. An empty basket is treated alike, so
        // neither rings the till nor opens the drawer.
        if (!result || result->isEmpty())
            return;
        if (const Recorded r = m_ctx.state.addOrders(AppState::directSaleName(), *result); !r) {
            // Not recorded, not sold: the basket stays open for another try.
            MessageBar::show(this, r.message(), MessageBar::Kind::Error, 8000);
            // A new dialog takes over the unrecorded basket, and the return keeps the sound and
            // the drawer for a sale that was stored.
            openBasket(*result);
            return;
        }
        m_ctx.sound.playCashRegister();
        CashDrawer::openForWalkIn(m_ctx.printer, window());
        MessageBar::show(
            this, u"تم إضافة "_s + QString::number(result->size()) + u" عنصر للبيع المباشر"_s,
            MessageBar::Kind::Success, 2000);
    });
    // open() shows the dialog as modal without a nested event loop, so the handler above must be
    // connected before it can finish.
    dialog->open();
}
