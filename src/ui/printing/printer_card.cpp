#include "ui/printing/printer_card.h"

#include "ui/common/directional_combo_box.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/widget_helpers.h"
#include "ui/printing/printer_connection_panel.h"

#include "core/printing/printer_address.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A simple flowing row of chips: wraps to the next line when full.
class ChipFlow final : public QWidget {
public:
    explicit ChipFlow(QWidget* parent) : QWidget(parent) {}

    void setChips(const QList<QWidget*>& chips) {
        qDeleteAll(m_chips);
        m_chips = chips;
        for (QWidget* c : m_chips) {
            c->setParent(this);
            c->show();
        }
        relayout(width());
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {200, place(width() > 0 ? width() : 400, false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(width()); }

private:
    void relayout(int w) { place(w, true); }

    // Lays the chips out from the leading edge; returns the height needed.
    int place(int w, bool move) const {
        const int gap = 6;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int x = 0, y = 0, line = 0;
        for (QWidget* c : m_chips) {
            const QSize s = c->sizeHint();
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += line + gap;
                line = 0;
            }
            if (move)
                c->setGeometry(rtl ? w - x - s.width() : x, y, s.width(), s.height());
            x += s.width() + gap;
            line = qMax(line, s.height());
        }
        return m_chips.isEmpty() ? 0 : y + line;
    }

    QList<QWidget*> m_chips;
};

QLineEdit* field(const QString& name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    return f;
}

} // namespace

const QList<PrinterCard::Printer>& PrinterCard::printers() {
    static const QList<Printer> list{
        {u"kitchen"_s, u"طابعة المطبخ"_s, u"لطلبات المطبخ والأطعمة"_s, QColor(0xff, 0x98, 0x00),
         icons::Restaurant, u"أقسام طابعة المطبخ"_s, u"طابعة المطبخ الرئيسية"_s},
        {u"barista"_s, u"طابعة الباريستا"_s, u"للمشروبات والقهوة"_s, QColor(0x8d, 0x6e, 0x63),
         icons::LocalCafe, u"أقسام طابعة الباريستا"_s, u"طابعة الباريستا"_s},
        {u"cashier"_s, u"طابعة الكاشير"_s, u"للحسابات النهائية والفواتير"_s, Theme::success(),
         icons::PointOfSale, u"أقسام طابعة الكاشير"_s, u"طابعة الكاشير"_s},
        {u"shisha"_s, u"طابعة الأراكيل"_s, u"للشيشة ومنتجات التدخين"_s, Theme::purple(),
         icons::SmokingRooms, u"أقسام طابعة الأراكيل"_s, u"طابعة الأراكيل"_s},
        {u"backup"_s, u"طابعة احتياطية"_s, u"للطوارئ وجميع الأقسام"_s, QColor(0x9e, 0x9e, 0x9e),
         icons::Backup, u"أقسام الطابعة الاحتياطية"_s, u"طابعة احتياطية"_s},
    };
    return list;
}

PrinterCard::PrinterCard(const Printer& printer, QWidget* parent)
    : Card(QString(), parent), m_printer(printer) {
    setObjectName(u"printerCard_"_s + printer.key);
    setAccent(printer.color);
    const QString k = printer.key;

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* icon = IconFont::label(printer.icon, 30, printer.color, this);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(printer.title, this);
    title->setObjectName(u"printerTitle_"_s + k);
    title->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    auto* subtitle = new QLabel(printer.subtitle, this);
    subtitle->setObjectName(u"printerSubtitle_"_s + k);
    subtitle->setProperty("role", u"subtitle"_s);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(u"printerSwitch_"_s + k);
    m_switch->setAccent(printer.color);
    top->addWidget(m_switch);
    body()->addLayout(top);

    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 6, 0, 0);
    details->setSpacing(10);

    auto* box = new QFrame(m_details);
    box->setObjectName(u"printerCategories_"_s + k);
    QColor tint = printer.color;
    tint.setAlpha(28);
    QColor edge = printer.color;
    edge.setAlpha(90);
    box->setStyleSheet(QString(u"QFrame#printerCategories_%1 { background: %2; border: 1px solid"
                               u" %3; border-radius: 12px; }"_s)
                           .arg(k, cssColor(tint), cssColor(edge)));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(8);
    m_categoriesTitle = new QLabel(box);
    m_categoriesTitle->setObjectName(u"printerCategoriesTitle_"_s + k);
    m_categoriesTitle->setStyleSheet(
        QString(u"font-weight: 700; color: %1;"_s).arg(printer.color.name()));
    boxLayout->addWidget(m_categoriesTitle);
    m_chips = new ChipFlow(box);
    boxLayout->addWidget(m_chips);
    details->addWidget(box);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_name = field(u"printerName_"_s + k, m_details);
    m_address = field(u"printerAddress_"_s + k, m_details);
    m_address->setPlaceholderText(u"192.168.1.100"_s);
    m_address->setLayoutDirection(Qt::LeftToRight);
    // An address is an IPv4 address or a host name with an optional port, or
    // a full ipp:// address; other characters are not taken. The whole form
    // is checked when the settings are saved.
    m_address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"["_s + PrinterAddress::allowedCharacters() + u"]*"_s), m_address));
    fields->addWidget(captioned(u"اسم الطابعة"_s, m_name, m_details), 1);
    fields->addWidget(captioned(u"عنوان IP (اختياري)"_s, m_address, m_details), 1);
    details->addLayout(fields);

    m_queue = new DirectionalComboBox(m_details);
    m_queue->setObjectName(u"printerQueue_"_s + k);
    m_queue->setMinimumContentsLength(18);
    m_queue->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    details->addWidget(captioned(u"طابعة النظام"_s, m_queue, m_details));
    fillQueues();
    m_connection = new PrinterConnectionPanel(k, printer.color, m_details);
    details->addWidget(m_connection);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* manage = new QPushButton(u"إدارة الأقسام"_s, m_details);
    manage->setObjectName(u"printerManage_"_s + k);
    manage->setIcon(IconFont::icon(icons::Category, Qt::white));
    manage->setMinimumHeight(42);
    manage->setCursor(Qt::PointingHandCursor);
    manage->setStyleSheet(QString(u"QPushButton { color: white; background: %1; border: none; }"
                                  u"QPushButton:hover { background: %2; }"_s)
                              .arg(printer.color.name(), printer.color.darker(115).name()));
    buttons->addWidget(manage);
    m_test = new QPushButton(u"طباعة تجريبية"_s, m_details);
    m_test->setObjectName(u"printerTestPrint_"_s + k);
    m_test->setIcon(IconFont::icon(icons::Print, printer.color));
    m_test->setMinimumHeight(42);
    m_test->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    details->addLayout(buttons);
    body()->addWidget(m_details);

    connect(m_switch, &ToggleSwitch::toggled, this, &PrinterCard::enabledChanged);
    connect(m_name, &QLineEdit::textEdited, this, &PrinterCard::nameEdited);
    connect(m_address, &QLineEdit::textEdited, this, &PrinterCard::addressEdited);
    connect(manage, &QPushButton::clicked, this, &PrinterCard::manageRequested);
    connect(m_test, &QPushButton::clicked, this, &PrinterCard::testPrintRequested);
    connect(m_connection, &PrinterConnectionPanel::connectionEdited, this,
            &PrinterCard::connectionEdited);
    connect(m_connection, &PrinterConnectionPanel::drawerEdited, this, &PrinterCard::drawerEdited);
    connect(m_queue, &QComboBox::activated, this, [this](int index) {
        m_chosenQueue = m_queue->itemData(index).toString();
        Q_EMIT queueChosen(m_chosenQueue);
    });
}

QString PrinterCard::defaultQueueLabel() {
    return u"الطابعة الافتراضية"_s;
}

void PrinterCard::setQueues(const QStringList& queues) {
    if (m_queues == queues)
        return;
    m_queues = queues;
    fillQueues();
}

void PrinterCard::fillQueues() {
    const QSignalBlocker block(m_queue);
    m_queue->clear();
    m_queue->addItem(defaultQueueLabel(), QString());
    for (const QString& q : m_queues)
        m_queue->addItem(q, q);
    if (!m_chosenQueue.isEmpty() && !m_queues.contains(m_chosenQueue))
        m_queue->addItem(m_chosenQueue + u" (غير متاحة)"_s, m_chosenQueue);
    m_queue->setCurrentIndex(std::max(0, m_queue->findData(m_chosenQueue)));
}

void PrinterCard::setTesting(bool testing) {
    m_test->setEnabled(!testing);
    m_test->setText(testing ? u"جارٍ الطباعة…"_s : u"طباعة تجريبية"_s);
}

void PrinterCard::display(const State& state) {
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(state.enabled);
    m_details->setVisible(state.enabled);
    // Only changed texts are set, so a field being typed in keeps its cursor.
    if (m_name->text() != state.name)
        m_name->setText(state.name);
    if (m_address->text() != state.address)
        m_address->setText(state.address);
    if (m_chosenQueue != state.queue) {
        m_chosenQueue = state.queue;
        fillQueues();
    }
    m_connection->display(state.connection, state.drawerOnBill, state.drawerOnWalkIn);

    m_categoriesTitle->setText(u"الأقسام المخصصة ("_s + QString::number(state.categories.size()) +
                               u")"_s);
    if (m_shownCategories == state.categories && !m_chips->children().isEmpty())
        return;
    m_shownCategories = state.categories;
    QList<QWidget*> chips;
    if (state.categories.isEmpty()) {
        auto* none = new QLabel(u"لا توجد أقسام مخصصة لهذه الطابعة"_s);
        none->setObjectName(u"printerNoCategories_"_s + m_printer.key);
        none->setProperty("role", u"muted"_s);
        chips.append(none);
    }
    for (const QString& category : state.categories) {
        auto* chip = new QLabel(category);
        chip->setObjectName(u"printerChip_"_s + m_printer.key + u'_' + category);
        chip->setStyleSheet(QString(u"QLabel { color: white; background: %1; border-radius: 11px;"
                                    u" padding: 3px 12px; font-weight: 600; }"_s)
                                .arg(m_printer.color.name()));
        chips.append(chip);
    }
    static_cast<ChipFlow*>(m_chips)->setChips(chips);
}
