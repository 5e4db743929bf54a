#include "ui/printing/printer_connection_panel.h"

#include "core/printing/escpos_device_transport.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/widget_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using Kind = PrinterConnection::Kind;

QHBoxLayout* switchRow(const QString& text, ToggleSwitch* toggle, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    row->addWidget(toggle);
    return row;
}

// A drop-down that asks for its entries each time it opens.
class FreshList final : public QComboBox {
public:
    FreshList(std::function<void()> refill, QWidget* parent)
        : QComboBox(parent), m_refill(std::move(refill)) {}
    void showPopup() override {
        m_refill();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_refill;
};

} // namespace

QString PrinterConnectionPanel::kindLabel(Kind kind) {
    switch (kind) {
    case Kind::Queue:
        return u"طابعة النظام (PDF)"_s;
    case Kind::EscPosNetwork:
        return u"طابعة حرارية عبر الشبكة (ESC/POS)"_s;
    case Kind::EscPosUsb:
        return u"طابعة حرارية عبر USB (ESC/POS)"_s;
    case Kind::Ipp:
        return u"طابعة IPP على العنوان (أو طابعة النظام)"_s;
    }
    return QString();
}

PrinterConnectionPanel::PrinterConnectionPanel(const QString& printerKey, const QColor& accent,
                                               QWidget* parent)
    : QWidget(parent), m_key(printerKey) {
    setObjectName(u"printerConnectionPanel_"_s + printerKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_kind = new DirectionalComboBox(this);
    m_kind->setObjectName(u"printerConnection_"_s + printerKey);
    for (Kind k : {Kind::Queue, Kind::EscPosNetwork, Kind::EscPosUsb, Kind::Ipp})
        m_kind->addItem(kindLabel(k), PrinterConnection::kindName(k));
    row->addWidget(captioned(u"طريقة الاتصال"_s, m_kind, this), 2);

    m_paper = new DirectionalComboBox(this);
    m_paper->setObjectName(u"printerPaper_"_s + printerKey);
    m_paper->addItem(u"80 مم (576 نقطة)"_s, PrinterConnection::dots80mm);
    m_paper->addItem(u"72 مم (512 نقطة)"_s, PrinterConnection::dots72mm);
    m_paperBox = captioned(u"عرض الورق"_s, m_paper, this);
    row->addWidget(m_paperBox, 1);
    layout->addLayout(row);

    m_devices = &EscPosDeviceTransport::present;
    m_device = new FreshList([this] { listDevices(); }, this);
    m_device->setObjectName(u"printerDevice_"_s + printerKey);
    m_device->setEditable(true);
    m_device->setLayoutDirection(Qt::LeftToRight);
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->lineEdit()->setPlaceholderText(u"/dev/usb/lp0"_s);
    listDevices();
    m_deviceBox = captioned(u"منفذ USB"_s, m_device, this);
    layout->addWidget(m_deviceBox);

    if (printerKey == u"cashier"_s) {
        m_drawerBox = new QWidget(this);
        auto* drawer = new QVBoxLayout(m_drawerBox);
        drawer->setContentsMargins(0, 0, 0, 0);
        drawer->setSpacing(6);
        m_onBill = new ToggleSwitch(m_drawerBox);
        m_onBill->setObjectName(u"drawerOnBill"_s);
        m_onBill->setAccent(accent);
        m_onWalkIn = new ToggleSwitch(m_drawerBox);
        m_onWalkIn->setObjectName(u"drawerOnWalkIn"_s);
        m_onWalkIn->setAccent(accent);
        drawer->addLayout(
            switchRow(u"فتح درج النقود عند طباعة حساب جهاز يُفرَّغ"_s, m_onBill, m_drawerBox));
        drawer->addLayout(
            switchRow(u"فتح درج النقود عند حفظ البيع المباشر"_s, m_onWalkIn, m_drawerBox));
        layout->addWidget(m_drawerBox);
        auto report = [this] {
            Q_EMIT drawerEdited(m_onBill->isChecked(), m_onWalkIn->isChecked());
        };
        connect(m_onBill, &ToggleSwitch::toggled, this, report);
        connect(m_onWalkIn, &ToggleSwitch::toggled, this, report);
    }

    connect(m_kind, &QComboBox::activated, this, [this] {
        showFor(PrinterConnection::kindFromName(m_kind->currentData().toString(), Kind::Queue));
        edited();
    });
    connect(m_paper, &QComboBox::activated, this, [this] { edited(); });
    connect(m_device, &QComboBox::currentTextChanged, this, [this] { edited(); });
    showFor(m_shown.kind);
}

void PrinterConnectionPanel::display(const PrinterConnection& connection, bool drawerOnBill,
                                     bool drawerOnWalkIn) {
    m_shown = connection;
    {
        const QSignalBlocker a(m_kind);
        const QSignalBlocker b(m_paper);
        const QSignalBlocker c(m_device);
        m_kind->setCurrentIndex(
            std::max(0, m_kind->findData(PrinterConnection::kindName(connection.kind))));
        m_paper->setCurrentIndex(std::max(0, m_paper->findData(connection.dots)));
        if (m_device->currentText() != connection.device)
            m_device->setEditText(connection.device);
    }
    if (m_drawerBox) {
        const QSignalBlocker a(m_onBill);
        const QSignalBlocker b(m_onWalkIn);
        m_onBill->setChecked(drawerOnBill);
        m_onWalkIn->setChecked(drawerOnWalkIn);
    }
    showFor(connection.kind);
}

void PrinterConnectionPanel::setDeviceSource(std::function<QStringList()> source) {
    m_devices = std::move(source);
    listDevices();
}

void PrinterConnectionPanel::listDevices() {
    const QStringList present = m_devices();
    QStringList shown;
    for (int i = 0; i < m_device->count(); ++i)
        shown.append(m_device->itemText(i));
    if (shown == present)
        return;
    // What is typed or chosen stays, even when its file has gone.
    const QSignalBlocker quiet(m_device);
    const QString typed = m_device->currentText();
    m_device->clear();
    m_device->addItems(present);
    m_device->setEditText(typed);
}

void PrinterConnectionPanel::showFor(Kind kind) {
    const bool thermal = kind == Kind::EscPosNetwork || kind == Kind::EscPosUsb;
    m_paperBox->setVisible(thermal);
    m_deviceBox->setVisible(kind == Kind::EscPosUsb);
    if (m_drawerBox)
        m_drawerBox->setVisible(thermal);
}

void PrinterConnectionPanel::edited() {
    PrinterConnection c = m_shown;
    c.kind = PrinterConnection::kindFromName(m_kind->currentData().toString(), Kind::Queue);
    c.dots = m_paper->currentData().toInt();
    c.device = m_device->currentText().trimmed();
    if (c == m_shown)
        return;
    m_shown = c;
    Q_EMIT connectionEdited(c);
}
