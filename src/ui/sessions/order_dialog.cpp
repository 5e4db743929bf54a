/*
 * Lets the user pick priced items into a basket and hands the basket to the caller, who stores it;
 * the dialog writes nothing to AppState. Picks pass through _addOrUpdateOrder and _removeOrder,
 * which change m_basket and then call rebuild() to draw basket, total and item rows anew. The
 * buttons and Escape all leave through _safePop, which closes once and sets the result before
 * finished is emitted. During printing m_printing blocks editing and leaving, and the printed
 * basket is returned when the print report arrives. Failed printers are reported on the parent
 * after the dialog has closed.
 */
#include "ui/sessions/order_dialog.h"
#include "ui/common/icon_button.h"
#include "ui/common/widget_helpers.h"

#include "core/common/clock.h"
#include "core/common/log.h"
#include "core/common/number_text.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/printing/receipt_layout.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/stock/stock_book.h"
#include "ui/common/barista_brown.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/printing/print_report_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

const QColor kGrey(0x9e, 0x9e, 0x9e);

struct PrinterBadge {
    QString tooltip;
    QColor color;
};

// An item without a printer gives an empty key, which matches no branch and ends at the grey
// "unassigned" badge, as does a key not listed here.
PrinterBadge badgeFor(const std::optional<QString>& printer) {
    const QString key = printer.value_or(QString());
    if (key == u"kitchen"_s)
        return {u"طابعة المطبخ"_s, QColor(0xff, 0x98, 0x00)};
    if (key == u"barista"_s)
        return {u"طابعة الباريستا"_s, baristaBrown()};
    if (key == u"shisha"_s)
        return {u"طابعة الأراكيل"_s, Theme::purple()};
    if (key == u"backup"_s)
        return {u"طابعة احتياطية"_s, kGrey};
    if (key == u"cashier"_s)
        return {u"طابعة الكاشير"_s, Theme::success()};
    return {u"غير مخصص لطابعة"_s, kGrey};
}

QPushButton* roundButton(char16_t glyph, const QColor& color, const QString& name, int size,
                         QWidget* parent) {
    IconButtonLook look;
    look.size = size;
    look.color = Qt::white;
    look.background = color;
    look.hover = color.lighter(115);
    return makeIconButton(glyph, name, look, parent);
}

QPushButton* footerButton(const QString& text, char16_t glyph, const QString& variant,
                          const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A glyph of 0 means a button without an icon, as the cancel button asks for.
    if (glyph)
        b->setIcon(IconFont::icon(glyph, Qt::white));
    b->setProperty("variant", variant);
    b->setMinimumHeight(44);
    b->setMinimumWidth(130);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Uses the receipt's own formatting, so an amount reads the same in the dialog and on paper.
QString amount(double value) {
    return ReceiptLayout::amountText(value);
}

} // namespace

// m_opened keeps the basket as it was at the start, for the unsaved question in reject() and for
// the stock arithmetic. It is copied from m_basket, and members are initialised in the order the
// class declares them, so m_basket must be declared ahead of it.
OrderDialog::OrderDialog(const AppContext& ctx, const std::optional<QList<OrderItem>>& orders,
                         bool isEdit, const QString& deviceName, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_isEdit(isEdit), m_deviceName(deviceName),
      m_basket(orders.value_or(QList<OrderItem>())), m_opened(m_basket) {
    setObjectName(u"orderDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(800, 600);
    const QString title = isEdit ? u"تعديل الطلبات"_s : u"إضافة طلبات"_s;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(IconFont::label(icons::RestaurantMenu, 26, Theme::current().primary, this));
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"orderTitle"_s);
    titleLabel->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    header->addWidget(titleLabel, 1);
    auto* close = new QPushButton(IconFont::text(icons::Close), this);
    close->setObjectName(u"orderClose"_s);
    close->setFont(IconFont::font(22));
    close->setFixedSize(38, 38);
    close->setProperty("variant", u"flat"_s);
    // The theme's button font would otherwise shrink the glyph.
    close->setStyleSheet(
        QString(u"font-family: '%1'; font-size: 24px; padding: 0;"_s).arg(IconFont::family()));
    close->setCursor(Qt::PointingHandCursor);
    header->addWidget(close);
    layout->addLayout(header);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"orderCategoryTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    // The tabs are filled before currentChanged is connected further down. Adding the first tab
    // already emits that signal, and rebuild() would then run before the scroll areas and the
    // total exist.
    const Catalogue catalogue = categories(m_ctx.state);
    for (const auto& [category, items] : catalogue)
        m_tabs->addTab(category);
    layout->addWidget(m_tabs);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    auto* basketPanel = new QFrame(this);
    basketPanel->setObjectName(u"basketPanel"_s);
    basketPanel->setFixedWidth(270);
    basketPanel->setStyleSheet(
        QString(
            u"QFrame#basketPanel { background: %1; border: 1px solid %2; border-radius: 14px; }"_s)
            .arg(cssColor(Theme::current().surface), cssColor(Theme::current().border)));
    auto* basketLayout = new QVBoxLayout(basketPanel);
    basketLayout->setContentsMargins(12, 12, 12, 12);
    auto* basketTitle = new QLabel(u"الطلبات المختارة"_s, basketPanel);
    basketTitle->setProperty("role", u"caption"_s);
    basketTitle->setAlignment(Qt::AlignCenter);
    basketLayout->addWidget(basketTitle);
    auto* basketArea = makeScrollArea(basketPanel);
    basketArea->setObjectName(u"basketArea"_s);
    basketLayout->addWidget(basketArea, 1);
    // The total sits under the list, not in it, so a long basket never
    // scrolls it out of sight.
    m_totalRow = new QWidget(basketPanel);
    m_totalRow->setObjectName(u"basketTotalRow"_s);
    auto* totalRow = new QHBoxLayout(m_totalRow);
    totalRow->setContentsMargins(0, 6, 0, 0);
    auto* totalCaption = new QLabel(u"الإجمالي:"_s, m_totalRow);
    totalCaption->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    m_total = new QLabel(m_totalRow);
    m_total->setObjectName(u"basketTotal"_s);
    m_total->setStyleSheet(
        QString(u"font-size: 16px; font-weight: 700; color: %1;"_s).arg(Theme::success().name()));
    totalRow->addWidget(m_total);
    basketLayout->addWidget(m_totalRow);
    body->addWidget(basketPanel);

    auto* itemsArea = makeScrollArea(this);
    itemsArea->setObjectName(u"itemsArea"_s);
    body->addWidget(itemsArea, 1);
    layout->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch(1);
    auto* cancel = footerButton(u"إلغاء"_s, 0, u"ghost"_s, u"orderCancel"_s, this);
    auto* save =
        footerButton(isEdit ? u"حفظ التعديل"_s : u"حفظ"_s, isEdit ? icons::Edit : icons::Save,
                     u"success"_s, u"orderSave"_s, this);
    auto* savePrint =
        footerButton(u"حفظ وطباعة"_s, icons::Print, u"primary"_s, u"orderSaveAndPrint"_s, this);
    footer->addWidget(cancel);
    footer->addWidget(save);
    footer->addWidget(savePrint);
    // Kept as members so that _saveAndPrint can disable them while the receipts print.
    m_save = save;
    m_savePrint = savePrint;
    m_cancel = cancel;
    m_close = close;
    layout->addLayout(footer);

    connect(close, &QPushButton::clicked, this, [this] { _safePop(std::nullopt); });
    connect(cancel, &QPushButton::clicked, this, [this] { _safePop(std::nullopt); });
    connect(save, &QPushButton::clicked, this, &OrderDialog::_saveOnly);
    connect(savePrint, &QPushButton::clicked, this, &OrderDialog::_saveAndPrint);
    connect(m_tabs, &QTabBar::currentChanged, this, &OrderDialog::rebuild);
    // The clock of a running session notifies every second; only a changed
    // catalogue needs a new item list.
    connect(&m_ctx.state, &AppState::changed, this, [this] {
        if (categories(m_ctx.state) != m_shownCatalogue)
            rebuild();
    });

    // Both areas must be set before the first rebuild(), which puts content into each of them.
    m_basketArea = basketArea;
    m_itemsArea = itemsArea;
    rebuild();
}

// Builds the view that the tabs and the item rows share. An item priced at zero or less cannot be
// ordered and is left out: of two items priced 0 and 500 only the second is listed.
OrderDialog::Catalogue OrderDialog::categories(const AppState& state) {
    Catalogue view;
    for (const auto& [category, items] : state.customCategories()) {
        QList<CatalogueEntry> priced;
        for (const QString& item : items) {
            const double price = state.getOrderPrice(item);
            if (price > 0)
                priced.append({item, price});
        }
        // A category whose items were all left out is dropped too, so no tab opens on an empty
        // page.
        if (!priced.isEmpty())
            view.insert(category, priced);
    }
    return view;
}

PrinterService& OrderDialog::printer() const {
    return m_ctx.printer;
}

// The pointer leads into m_basket and holds only until the basket changes. The click handlers
// below therefore look the line up again and do not keep the pointer.
const OrderItem* OrderDialog::inBasket(const QString& name) const {
    for (const OrderItem& line : m_basket)
        if (line.name == name)
            return &line;
    return nullptr;
}

// An item listed in several categories belongs to the first one in stored order. That category
// decides its printer badge and the category it is printed under.
std::optional<QString> OrderDialog::categoryOf(const QString& item) const {
    for (const auto& [category, items] : m_ctx.state.customCategories())
        if (items.contains(item))
            return category;
    return std::nullopt;
}

// Opened with 2 and now at 5 gives 3 more to take from the shelf. Reduced from 2 to 1 it gives -1,
// a unit that would go back. For a new order m_opened is empty and the result is the whole
// quantity.
qint64 OrderDialog::pickedBeyondOpened(const QString& name) const {
    const auto quantityIn = [&name](const QList<OrderItem>& lines) {
        qint64 q = 0;
        for (const OrderItem& l : lines)
            if (l.name == name)
                q += l.quantity;
        return q;
    };
    // What the dialog opened with (an edited line) is already off the shelf.
    return quantityIn(m_basket) - quantityIn(m_opened);
}

// quantity is the line's new total and not an increment. The stock check comes before all changes,
// so a refused pick leaves the basket, the sound and the rows as they were.
void OrderDialog::_addOrUpdateOrder(const QString& name, qint64 quantity, double price) {
    if (m_ctx.stock) {
        const OrderItem* current = inBasket(name);
        const qint64 more = quantity - (current ? current->quantity : 0);
        // Only an increase is checked, so a line can be reduced however short the stock is. Take a
        // dialog opened with 2, a basket at 3 and a click to 4: more is 1, one was picked before,
        // and the stock is asked about 2.
        if (more > 0) {
            const StockBook::Shortage shortage =
                m_ctx.stock->shortage(name, pickedBeyondOpened(name) + more);
            // A refused shortage ends the pick here. One that is not refused only shows a warning,
            // and the item is still added.
            if (shortage.refused) {
                MessageBar::show(this, shortage.message, MessageBar::Kind::Error);
                return;
            }
            if (!shortage.isEmpty())
                MessageBar::show(this, shortage.message, MessageBar::Kind::Warning);
        }
    }
    m_ctx.sound.playClick();
    const LocalDateTime now = m_ctx.clock.now();
    auto it = std::find_if(m_basket.begin(), m_basket.end(),
                           [&](const OrderItem& line) { return line.name == name; });
    // An existing line is changed in place, so it keeps its position and its first order time and
    // only the last order time moves on. This also keeps the basket to one line per picked name.
    if (it != m_basket.end()) {
        it->quantity = quantity;
        it->price = price;
        it->lastOrderTime = now;
    } else {
        OrderItem line;
        line.name = name;
        line.price = price;
        line.quantity = quantity;
        line.firstOrderTime = now;
        line.lastOrderTime = now;
        m_basket.append(line);
    }
    rebuild();
}

void OrderDialog::_removeOrder(const QString& name) {
    m_ctx.sound.playClick();
    m_basket.removeIf([&](const OrderItem& line) { return line.name == name; });
    rebuild();
}

// An empty basket is refused with a message and the dialog stays open, also when editing.
// Otherwise the basket goes to the caller, and nothing is stored here.
void OrderDialog::_saveOnly() {
    if (m_basket.isEmpty()) {
        m_ctx.sound.playError();
        MessageBar::show(this, u"يرجى اختيار عنصر واحد على الأقل"_s, MessageBar::Kind::Error, 4000);
        return;
    }
    m_ctx.sound.playSuccess();
    _safePop(m_basket);
}

void OrderDialog::_saveAndPrint() {
    // A second request while the receipts are on their way would print them twice.
    if (m_printing)
        return;
    if (m_basket.isEmpty()) {
        m_ctx.sound.playError();
        MessageBar::show(this, u"يرجى اختيار عنصر واحد على الأقل"_s, MessageBar::Kind::Error, 4000);
        return;
    }
    m_ctx.sound.playPrint();
    // The category tells the print service where an item belongs. An item found in no category is
    // printed under the general one, "عام".
    QHash<QString, QString> itemCategories;
    for (const OrderItem& line : m_basket)
        itemCategories.insert(line.name, categoryOf(line.name).value_or(u"عام"_s));
    PrinterService& service = printer();
    const std::optional<QImage> logo = service.loadLogoFromAssets();
    // One copy serves both as the printed list and as the returned result, so the two cannot
    // differ.
    const QList<OrderItem> printed = m_basket;
    m_printing = true;
    // The basket printed is the basket stored: nothing in the dialog changes
    // or closes it until the receipts are through.
    for (QWidget* w : std::initializer_list<QWidget*>{m_save, m_savePrint, m_cancel, m_close,
                                                      m_tabs, m_itemsArea, m_basketArea})
        if (w)
            w->setEnabled(false);
    // Neither the text nor the disabled widgets are restored later, because the dialog closes when
    // printing is through, whatever the outcome.
    m_savePrint->setText(u"جارٍ الطباعة…"_s);
    // Every printer gets its receipt whatever became of the others, and once
    // all are through the basket is returned, so it is stored once: printers
    // that printed are already making the order. What did not print is told
    // in the window's bar once the dialog has closed, with a retry of the
    // failed printers only.
    service.printOrders(printed, itemCategories, logo, m_deviceName)
        .then(this, [this, printed](const PrintReport& report) {
            // Must be cleared before _safePop, which returns at once while m_printing is set and
            // would leave the dialog open for good.
            m_printing = false;
            // The report is only stored here. _safePop shows it after closing, so it must be set
            // before that call.
            if (!report.allPrinted()) {
                m_ctx.sound.playError();
                m_failedPrint = report;
            }
            _safePop(printed);
        });
}

void OrderDialog::_safePop(const std::optional<QList<OrderItem>>& result) {
    // The basket being printed is returned once the receipts are through.
    if (m_closing || m_printing)
        return;
    // Set at once, although the closing itself waits for the event loop. A second click in between
    // is ignored and the first result stands.
    m_closing = true;
    // Waiting one turn of the event loop lets the click handler that led here finish before the
    // dialog goes. The timer is bound to the dialog and dies with it.
    QTimer::singleShot(0, this, [this, result] {
        // If something else has hidden the dialog by then, it is already closed and must not
        // finish a second time.
        if (!isVisible())
            return;
        // Has to be set before done(), which emits finished straight away; the caller's handler
        // reads the result inside that call.
        m_result = result;
        QDialog::done(result ? QDialog::Accepted : QDialog::Rejected);
        // After the caller has taken the basket (and shown its own message).
        if (m_failedPrint && parentWidget())
            PrintReportBar::show(parentWidget(), printer(), *m_failedPrint);
    });
}

void OrderDialog::reject() {
    // Escape is ignored during printing, in step with the disabled buttons.
    if (m_printing)
        return;
    // Escape (or the window's close) with a basket picked: ask first, as the
    // category editor does; the dialog's own buttons close at once.
    if (!m_closing && m_basket != m_opened) {
        // Choosing to stay leaves both the dialog and the basket as they are.
        if (!ConfirmDialog::askToLeaveUnsaved(this, u"لم يتم حفظ الطلبات المختارة."_s))
            return;
    }
    // Goes through _safePop and not QDialog::reject(), so this exit obeys the same close-once rule
    // and reports no basket.
    _safePop(std::nullopt);
}

// Draws everything again from m_basket and the current catalogue, so the rows need no updating of
// their own. Whatever changes the basket has to call this afterwards, or the total and the row
// markings go stale.
void OrderDialog::rebuild() {
    // Remembered because the handler of AppState::changed compares against it. Without this line
    // one catalogue change would cause a rebuild on each later notification.
    m_shownCatalogue = categories(m_ctx.state);
    replaceScrollContent(m_basketArea, buildBasket());
    double sum = 0.0;
    for (const OrderItem& line : m_basket)
        sum += line.price * static_cast<double>(line.quantity);
    m_total->setText(amount(sum) + u" د.ع"_s);
    // An empty basket shows its own notice, so a total of zero is hidden.
    m_totalRow->setVisible(!m_basket.isEmpty());
    replaceScrollContent(m_itemsArea, buildItems(m_shownCatalogue));
}

QWidget* OrderDialog::buildBasket() {
    const Theme& t = Theme::current();
    auto* content = new QWidget;
    content->setObjectName(u"basketContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    if (m_basket.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد طلبات بعد"_s, content);
        empty->setObjectName(u"basketEmpty"_s);
        empty->setProperty("role", u"muted"_s);
        empty->setAlignment(Qt::AlignCenter);
        layout->addStretch(1);
        layout->addWidget(empty);
        layout->addStretch(1);
        return content;
    }
    // The rows follow the order of m_basket, which is the order in which the items were first
    // picked, after the lines the dialog opened with.
    for (const OrderItem& line : m_basket) {
        const double lineAmount = line.price * static_cast<double>(line.quantity);
        auto* row = new QFrame(content);
        row->setObjectName(u"basketLine_"_s + line.name);
        // Styled by a fixed property: item names are free text and would
        // break a selector built from them.
        row->setProperty("orderRow", true);
        row->setStyleSheet(
            QString(u"QFrame[orderRow=\"true\"] { background: %1; border-radius: 10px; }"_s)
                .arg(cssColor(t.surfaceAlt)));
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(10, 6, 10, 6);
        rowLayout->setSpacing(4);
        auto* top = new QHBoxLayout;
        auto* name = new QLabel(line.name, row);
        name->setObjectName(u"basketName"_s);
        name->setWordWrap(true);
        name->setStyleSheet(u"font-weight: 600;"_s);
        top->addWidget(name, 1);
        auto* remove =
            roundButton(icons::Close, Theme::danger(), u"basketRemove_"_s + line.name, 24, row);
        remove->setToolTip(u"إزالة من الطلب"_s);
        // The click comes long after this loop has ended, so the handler keeps its own copy of the
        // name and not a reference into m_basket.
        const QString removed = line.name;
        connect(remove, &QPushButton::clicked, this, [this, removed] { _removeOrder(removed); });
        top->addWidget(remove);
        rowLayout->addLayout(top);
        auto* bottom = new QHBoxLayout;
        auto* qty = new QLabel(u"×"_s + QString::number(line.quantity), row);
        qty->setObjectName(u"basketQuantity"_s);
        qty->setStyleSheet(QString(u"background: %1; color: white; border-radius: 8px;"
                                   u" padding: 1px 8px; font-weight: 700;"_s)
                               .arg(t.primary.name()));
        bottom->addWidget(qty);
        bottom->addStretch(1);
        auto* lineTotal = new QLabel(amount(lineAmount) + u" د.ع"_s, row);
        lineTotal->setObjectName(u"basketAmount"_s);
        lineTotal->setStyleSheet(
            QString(u"color: %1; font-weight: 700;"_s).arg(Theme::success().name()));
        bottom->addWidget(lineTotal);
        rowLayout->addLayout(bottom);
        layout->addWidget(row);
    }
    // The stretch takes up the spare height and keeps a short basket at the top.
    layout->addStretch(1);
    return content;
}

QWidget* OrderDialog::buildItems(const Catalogue& catalogue) {
    const Theme& t = Theme::current();
    auto* content = new QWidget;
    content->setObjectName(u"itemsContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    // The tab bar gives -1 when it has no tabs, and a catalogue that has shrunk can leave the
    // index past its end. In both cases an empty page is returned, and names.at() below stays in
    // range.
    const int index = m_tabs->currentIndex();
    const QList<QString> names = catalogue.keys();
    if (index < 0 || index >= names.size()) {
        layout->addStretch(1);
        return content;
    }
    // find() is dereferenced without a test because the name comes from this catalogue's own keys.
    for (const CatalogueEntry& entry : *catalogue.find(names.at(index))) {
        // Used only while this row is being built, to choose the border and to decide on the
        // remove and minus buttons and the quantity. A null means that the item is not picked.
        const OrderItem* line = inBasket(entry.name);
        auto* row = new QFrame(content);
        row->setObjectName(u"itemRow_"_s + entry.name);
        row->setProperty("orderRow", true);
        // A picked item gets a thicker border in the success colour, so it stands out among the
        // rest.
        row->setStyleSheet(
            QString(
                u"QFrame[orderRow=\"true\"] { background: %1; border: %2; border-radius: 12px; }"_s)
                .arg(cssColor(t.surface), line ? QString(u"2px solid "_s + Theme::success().name())
                                               : QString(u"1px solid "_s + cssColor(t.border))));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 8, 12, 8);
        rowLayout->setSpacing(10);

        const std::optional<QString> category = categoryOf(entry.name);
        // Both an item without a category and a category without a printer arrive as nullopt and
        // get the "unassigned" badge.
        const PrinterBadge badge =
            badgeFor(category ? printer().getPrinterForCategory(*category) : std::nullopt);
        auto* printerIcon = IconFont::label(icons::Print, 22, badge.color, row);
        printerIcon->setObjectName(u"itemPrinter_"_s + entry.name);
        printerIcon->setToolTip(badge.tooltip);
        printerIcon->setFixedSize(36, 36);
        printerIcon->setAlignment(Qt::AlignCenter);
        QColor tint = badge.color;
        tint.setAlpha(40);
        // setStyleSheet replaces the whole sheet, so the label's existing one is put in front to
        // keep its look. The disc behind the icon is the badge's colour at alpha 40 of 255, and a
        // radius of 18 makes a circle of the 36 pixel square.
        printerIcon->setStyleSheet(
            printerIcon->styleSheet() +
            QString(u" background: rgba(%1,%2,%3,%4); border-radius: 18px;"_s)
                .arg(tint.red())
                .arg(tint.green())
                .arg(tint.blue())
                .arg(tint.alpha()));
        rowLayout->addWidget(printerIcon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        auto* name = new QLabel(entry.name, row);
        name->setObjectName(u"itemName"_s);
        name->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
        nameRow->addWidget(name);
        // Name and price are copied for the click handlers, since entry refers into a catalogue
        // that the next rebuild() replaces.
        const QString itemName = entry.name;
        const double price = entry.price;
        if (line) {
            auto* remove =
                roundButton(icons::Close, Theme::danger(), u"itemRemove_"_s + itemName, 24, row);
            remove->setToolTip(u"إزالة من الطلب"_s);
            connect(remove, &QPushButton::clicked, this,
                    [this, itemName] { _removeOrder(itemName); });
            nameRow->addWidget(remove);
        }
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        auto* priceLabel =
            new QLabel(u"السعر: "_s + shortestNumberText(entry.price) + u" د.ع"_s, row);
        priceLabel->setObjectName(u"itemPrice"_s);
        priceLabel->setProperty("role", u"muted"_s);
        texts->addWidget(priceLabel);
        // Without a stock book, or for an item it does not count, the row has no stock line at
        // all.
        if (const std::optional<StockItem> stock =
                m_ctx.stock ? m_ctx.stock->counted(entry.name) : std::nullopt) {
            // What the shelf keeps once this basket is handed over.
            const qint64 left = stock->count - pickedBeyondOpened(entry.name);
            // The mark itself counts as low: with a mark of 5, a remainder of 5 is shown as a
            // warning. Zero or less is low even when no mark is set.
            const bool low = left <= 0 || (stock->lowMark && left <= *stock->lowMark);
            auto* leftLabel = new QLabel(u"المتبقي في المخزون: "_s + QString::number(left), row);
            leftLabel->setObjectName(u"itemStock_"_s + entry.name);
            leftLabel->setProperty("stockLow", low);
            if (low)
                leftLabel->setStyleSheet(
                    QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name()));
            else
                leftLabel->setProperty("role", u"muted"_s);
            texts->addWidget(leftLabel);
        }
        rowLayout->addLayout(texts, 1);

        auto* plus = roundButton(icons::Add, Theme::success(), u"itemPlus_"_s + itemName, 34, row);
        // The quantity is read at the moment of the click. The first click starts the line at 1,
        // and each later one passes the present quantity plus one as the new total.
        connect(plus, &QPushButton::clicked, this, [this, itemName, price] {
            const OrderItem* current = inBasket(itemName);
            _addOrUpdateOrder(itemName, current ? current->quantity + 1 : 1, price);
        });
        // An item that is not in the basket has nothing to reduce, so it shows only the plus
        // button.
        if (line) {
            auto* minus =
                roundButton(icons::Remove, Theme::danger(), u"itemMinus_"_s + itemName, 34, row);
            connect(minus, &QPushButton::clicked, this, [this, itemName, price] {
                const OrderItem* current = inBasket(itemName);
                if (!current)
                    return;
                // Minus on a quantity of 1 removes the line, so the basket never holds a line of
                // zero.
                if (current->quantity <= 1)
                    _removeOrder(itemName);
                else
                    _addOrUpdateOrder(itemName, current->quantity - 1, price);
            });
            auto* qty = new QLabel(QString::number(line->quantity), row);
            qty->setObjectName(u"itemQuantity_"_s + itemName);
            qty->setAlignment(Qt::AlignCenter);
            qty->setMinimumWidth(32);
            qty->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
            rowLayout->addWidget(minus);
            rowLayout->addWidget(qty);
        }
        rowLayout->addWidget(plus);
        layout->addWidget(row);
    }
    // Keeps the rows at the top when a category has few items.
    layout->addStretch(1);
    return content;
}
