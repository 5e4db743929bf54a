#include "ui/settings/bill_rounding_dialog.h"

#include "core/printing/receipt_layout.h"
#include "core/state/bill_rounding.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<int, 4> kSteps{0, 250, 500, 1000};
constexpr std::array<BillRounding::Direction, 3> kDirections{
    BillRounding::Direction::Nearest, BillRounding::Direction::Up, BillRounding::Direction::Down};
constexpr double kExampleBill = 4120.0;

} // namespace

BillRoundingDialog::BillRoundingDialog(Preferences& prefs, QWidget* parent)
    : QDialog(parent), m_prefs(prefs) {
    setObjectName(u"billRoundingDialog"_s);
    setModal(true);
    setWindowTitle(u"تقريب الفواتير"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(u"تقريب الفواتير"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);

    auto* stepCaption = new QLabel(u"تقريب المبلغ إلى"_s, this);
    stepCaption->setProperty("role", u"caption"_s);
    layout->addWidget(stepCaption);
    m_step = new DirectionalComboBox(this);
    m_step->setObjectName(u"roundingStep"_s);
    m_step->addItems({u"بدون تقريب"_s, u"250 دينار"_s, u"500 دينار"_s, u"1000 دينار"_s});
    m_step->setMinimumHeight(38);
    layout->addWidget(m_step);

    auto* directionCaption = new QLabel(u"الاتجاه"_s, this);
    directionCaption->setProperty("role", u"caption"_s);
    layout->addWidget(directionCaption);
    m_direction = new DirectionalComboBox(this);
    m_direction->setObjectName(u"roundingDirection"_s);
    m_direction->addItems({u"إلى الأقرب"_s, u"إلى الأعلى"_s, u"إلى الأسفل"_s});
    m_direction->setMinimumHeight(38);
    layout->addWidget(m_direction);

    m_example = new QLabel(this);
    m_example->setObjectName(u"roundingExample"_s);
    m_example->setProperty("role", u"muted"_s);
    m_example->setWordWrap(true);
    layout->addWidget(m_example);

    const BillRounding stored = BillRounding::from(prefs);
    for (int i = 0; i < static_cast<int>(kSteps.size()); ++i)
        if (kSteps[static_cast<size_t>(i)] == stored.step)
            m_step->setCurrentIndex(i);
    for (int i = 0; i < static_cast<int>(kDirections.size()); ++i)
        if (kDirections[static_cast<size_t>(i)] == stored.direction)
            m_direction->setCurrentIndex(i);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"roundingCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(u"حفظ"_s, this);
    save->setObjectName(u"roundingSave"_s);
    save->setProperty("variant", u"success"_s);
    save->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &BillRoundingDialog::save);
    connect(m_step, &QComboBox::currentIndexChanged, this, &BillRoundingDialog::showExample);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &BillRoundingDialog::showExample);
    showExample();
}

void BillRoundingDialog::showExample() {
    BillRounding r;
    r.step = kSteps[static_cast<size_t>(std::max(0, m_step->currentIndex()))];
    r.direction = kDirections[static_cast<size_t>(std::max(0, m_direction->currentIndex()))];
    m_direction->setEnabled(!r.isNone());
    m_example->setText(r.isNone()
                           ? u"تُحسب الفاتورة كما هي بلا تقريب."_s
                           : u"مثال: فاتورة "_s + ReceiptLayout::amountText(kExampleBill) +
                                 u" د.ع تصبح "_s +
                                 ReceiptLayout::amountText(r.apply(kExampleBill)) + u" د.ع"_s);
}

void BillRoundingDialog::save() {
    BillRounding r;
    r.step = kSteps[static_cast<size_t>(std::max(0, m_step->currentIndex()))];
    r.direction = kDirections[static_cast<size_t>(std::max(0, m_direction->currentIndex()))];
    if (!r.store(m_prefs)) {
        MessageBar::show(this, u"تعذر حفظ إعداد التقريب"_s, MessageBar::Kind::Error);
        return;
    }
    accept();
}
