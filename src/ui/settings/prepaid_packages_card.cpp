#include "ui/settings/prepaid_packages_card.h"

#include "core/preferences/preference_keys.h"
#include "core/state/closed_time.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/finance/amount_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct KindChoice {
    const char16_t* label;
    const char16_t* kind;
    const char16_t* mode;
};
constexpr KindChoice kKinds[] = {{u"PC", u"Pc", u""},
                                 {u"PS4 فردي", u"Arabia", u"single"},
                                 {u"PS4 زوجي", u"Arabia", u"multi"},
                                 {u"طاولة", u"Table", u""}};

struct DaysChoice {
    const char16_t* label;
    QList<int> days;
};
const DaysChoice& days(int index) {
    static const DaysChoice all[] = {
        {u"كل الأيام", {}}, {u"الأحد إلى الخميس", {7, 1, 2, 3, 4}}, {u"الجمعة والسبت", {5, 6}}};
    return all[std::clamp(index, 0, 2)];
}

QString daysText(const QList<int>& d) {
    for (int i = 0; i < 3; ++i)
        if (days(i).days == d)
            return QString::fromUtf16(days(i).label);
    return u"أيام مختارة"_s;
}

} // namespace

PrepaidPackagesCard::PrepaidPackagesCard(Preferences& prefs, QWidget* parent)
    : Card(u"باقات الوقت المدفوع"_s, parent), m_prefs(prefs) {
    setObjectName(u"prepaidPackagesCard"_s);
    setRadius(14);
    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    body()->addLayout(m_list);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"packageName"_s);
    m_name->setPlaceholderText(u"اسم الباقة"_s);
    m_name->setMaxLength(40);
    m_kind = new DirectionalComboBox(this);
    m_kind->setObjectName(u"packageKind"_s);
    for (const KindChoice& k : kKinds)
        m_kind->addItem(QString::fromUtf16(k.label));
    m_minutes = new AmountField(AmountField::Mode::Digits, this);
    m_minutes->setObjectName(u"packageMinutes"_s);
    m_minutes->setPlaceholderText(u"الدقائق"_s);
    m_price = new AmountField(AmountField::Mode::Digits, this);
    m_price->setObjectName(u"packagePrice"_s);
    m_price->setPlaceholderText(u"السعر (د.ع)"_s);
    m_days = new DirectionalComboBox(this);
    m_days->setObjectName(u"packageDays"_s);
    for (int i = 0; i < 3; ++i)
        m_days->addItem(QString::fromUtf16(days(i).label));
    m_from = new DirectionalComboBox(this);
    m_from->setObjectName(u"packageFrom"_s);
    m_to = new DirectionalComboBox(this);
    m_to->setObjectName(u"packageTo"_s);
    for (int h = 0; h < 24; ++h)
        m_from->addItem(u"من "_s + QString::number(h) + u":00"_s, h);
    for (int h = 1; h <= 24; ++h)
        m_to->addItem(u"إلى "_s + QString::number(h % 24) + u":00"_s, h);
    m_to->setCurrentIndex(m_to->count() - 1);
    auto* addButton = new QPushButton(u"إضافة باقة"_s, this);
    addButton->setObjectName(u"packageAdd"_s);
    addButton->setProperty("variant", u"success"_s);
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_kind, m_minutes, m_price, m_days,
                                                      m_from, m_to, addButton})
        row->addWidget(w, w == m_name ? 2 : 1);
    body()->addLayout(row);
    m_error = new QLabel(this);
    m_error->setObjectName(u"packageError"_s);
    m_error->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
    m_error->hide();
    body()->addWidget(m_error);
    connect(addButton, &QPushButton::clicked, this, &PrepaidPackagesCard::add);
    showList();
}

void PrepaidPackagesCard::showList() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    const QList<PrepaidPackage> packages =
        prepaidpackages::fromText(prefkeys::prepaidPackages.read(m_prefs));
    if (packages.isEmpty()) {
        auto* none = new QLabel(u"لا توجد باقات"_s, this);
        none->setProperty("role", u"muted"_s);
        m_list->addWidget(none);
    }
    for (const PrepaidPackage& p : packages) {
        auto* line = new QHBoxLayout;
        QString kind = p.kind == u"Pc"_s ? u"PC"_s : p.kind == u"Table"_s ? u"طاولة"_s : u"PS4"_s;
        if (!p.mode.isEmpty())
            kind += p.mode == u"single"_s ? u" فردي"_s : u" زوجي"_s;
        auto* text = new QLabel(
            p.name + u": "_s + kind + u" - "_s + ClosedTime::durationText(p.seconds) + u" بـ "_s +
                QString::number(qint64(p.price)) + u" د.ع - "_s + daysText(p.weekdays) + u" "_s +
                QString::number(p.fromHour) + u":00-"_s + QString::number(p.toHour % 24) + u":00"_s,
            this);
        text->setObjectName(u"package:"_s + p.name);
        auto* del = new QPushButton(u"حذف"_s, this);
        del->setObjectName(u"packageDelete:"_s + p.name);
        del->setProperty("variant", u"danger"_s);
        const QString name = p.name;
        connect(del, &QPushButton::clicked, this, [this, name] { remove(name); });
        line->addWidget(text, 1);
        line->addWidget(del);
        m_list->addLayout(line);
    }
}

bool PrepaidPackagesCard::store(const QList<PrepaidPackage>& packages) {
    if (packages.isEmpty())
        prefkeys::prepaidPackages.remove(m_prefs);
    else
        prefkeys::prepaidPackages.write(m_prefs, prepaidpackages::toText(packages));
    if (!m_prefs.commit()) {
        MessageBar::show(this, u"تعذر حفظ الباقات"_s, MessageBar::Kind::Error);
        return false;
    }
    return true;
}

void PrepaidPackagesCard::add() {
    QList<PrepaidPackage> packages =
        prepaidpackages::fromText(prefkeys::prepaidPackages.read(m_prefs));
    const KindChoice& k = kKinds[std::clamp(m_kind->currentIndex(), 0, 3)];
    PrepaidPackage p;
    p.name = m_name->text().trimmed();
    p.kind = QString::fromUtf16(k.kind);
    p.mode = QString::fromUtf16(k.mode);
    const std::optional<double> minutes =
        m_minutes->text().size() > 5 ? std::nullopt : m_minutes->amount();
    p.seconds = minutes ? qint64(*minutes) * 60 : 0;
    const std::optional<double> price =
        m_price->text().size() > 9 ? std::nullopt : m_price->amount();
    p.price = price ? std::trunc(*price) : 0.0;
    p.weekdays = days(m_days->currentIndex()).days;
    p.fromHour = m_from->currentData().toInt();
    p.toHour = m_to->currentData().toInt();
    QString refused;
    if (p.name.isEmpty())
        refused = u"اكتب اسم الباقة"_s;
    else if (std::any_of(packages.begin(), packages.end(),
                         [&](const PrepaidPackage& o) { return o.name == p.name; }))
        refused = u"يوجد باقة بهذا الاسم"_s;
    else if (!PrepaidPackage::fromJson(p.toJson()) || !price)
        refused = u"اختر وقتاً (دقيقة إلى 24 ساعة) وسعراً وساعات صحيحة"_s;
    if (!refused.isEmpty()) {
        m_error->setText(refused);
        m_error->show();
        return;
    }
    m_error->hide();
    packages.append(p);
    if (!store(packages))
        return;
    m_name->clear();
    m_minutes->clear();
    m_price->clear();
    showList();
    MessageBar::show(this, u"✅ أُضيفت الباقة "_s + p.name, MessageBar::Kind::Success);
}

void PrepaidPackagesCard::remove(const QString& name) {
    QList<PrepaidPackage> packages =
        prepaidpackages::fromText(prefkeys::prepaidPackages.read(m_prefs));
    packages.removeIf([&](const PrepaidPackage& p) { return p.name == name; });
    if (store(packages))
        showList();
}
