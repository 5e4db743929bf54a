#include "ui/printing/printer_categories_dialog.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PrinterCategoriesDialog::PrinterCategoriesDialog(const QString& title, const QColor& color,
                                                 const OrderedMap<QString, QStringList>& known,
                                                 const QStringList& selected, QWidget* parent)
    : QDialog(parent), m_selection(selected), m_knownCount(known.size()) {
    setObjectName(u"printerCategoriesDialog"_s);
    setModal(true);
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(460);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(IconFont::label(icons::Category, 28, color, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"categoriesDialogTitle"_s);
    titleLabel->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titles->addWidget(titleLabel);
    m_count = new QLabel(this);
    m_count->setObjectName(u"categoriesCount"_s);
    m_count->setProperty("role", u"subtitle"_s);
    titles->addWidget(m_count);
    titleRow->addLayout(titles, 1);
    layout->addLayout(titleRow);

    if (known.size() == 0) {
        layout->addWidget(makeEmptyState(
            this, u"categoriesEmptyState"_s, icons::Category, 48,
            {{u"categoriesEmpty"_s, u"لا توجد أقسام مخصصة"_s, u"font-weight: 700;"_s, false},
             {u"categoriesEmptyHint"_s,
              u"يمكنك إنشاء أقسام جديدة من الإعدادات الرئيسية"_s,
              {},
              true}}));
    } else {
        auto* prompt = new QLabel(u"اختر الأقسام التي ستطبعها هذه الطابعة:"_s, this);
        prompt->setObjectName(u"categoriesPrompt"_s);
        layout->addWidget(prompt);
        auto* area = makeScrollArea(this, u"categoriesList"_s);
        area->setFixedHeight(300);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(4, 0, 4, 0);
        column->setSpacing(4);
        for (const auto& [name, items] : known) {
            auto* row = new QHBoxLayout;
            auto* check = new QCheckBox(name, content);
            check->setObjectName(u"categoryCheck_"_s + name);
            check->setChecked(m_selection.contains(name));
            check->setCursor(Qt::PointingHandCursor);
            row->addWidget(check);
            if (!items.isEmpty()) {
                auto* badge = new QLabel(QString::number(items.size()), content);
                badge->setObjectName(u"categoryBadge_"_s + name);
                QColor tint = color;
                tint.setAlpha(50);
                badge->setStyleSheet(QString(u"QLabel { background: %1; color: %2;"
                                             u" border-radius: 9px; padding: 1px 8px;"
                                             u" font-size: 12px; font-weight: 700; }"_s)
                                         .arg(cssColor(tint), t.text.name()));
                row->addWidget(badge);
            }
            row->addStretch(1);
            column->addLayout(row);
            connect(check, &QCheckBox::toggled, this, [this, name](bool on) {
                if (on && !m_selection.contains(name))
                    m_selection.append(name);
                else if (!on)
                    m_selection.removeAll(name);
                updateCount();
            });
        }
        column->addStretch(1);
        area->setWidget(content);
        layout->addWidget(area);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"إلغاء"_s, this);
    m_cancel->setObjectName(u"categoriesCancel"_s);
    m_cancel->setProperty("variant", u"ghost"_s);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(u"حفظ"_s, this);
    m_save->setObjectName(u"categoriesSave"_s);
    m_save->setIcon(IconFont::icon(icons::Save, Qt::white));
    m_save->setAutoDefault(false);
    m_save->setStyleSheet(QString(u"QPushButton { color: white; background: %1; border: none; }"
                                  u"QPushButton:disabled { background: rgba(128,128,128,0.35); }"_s)
                              .arg(color.name()));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(m_selection); });
    updateCount();
}

void PrinterCategoriesDialog::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

void PrinterCategoriesDialog::updateCount() {
    m_count->setText(QString::number(m_selection.size()) + u" من "_s +
                     QString::number(m_knownCount) + u" أقسام محددة"_s);
}
