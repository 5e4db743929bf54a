#include "ui/settings/category_name_dialog.h"

#include "ui/common/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CategoryNameDialog::CategoryNameDialog(const Options& o, QWidget* parent) : QDialog(parent) {
    setObjectName(u"categoryNameDialog"_s);
    setModal(true);
    setWindowTitle(o.title);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(IconFont::label(o.icon, 28, o.color, this));
    auto* title = new QLabel(o.title, this);
    title->setObjectName(u"categoryNameTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    if (!o.label.isEmpty()) {
        auto* label = new QLabel(o.label, this);
        label->setObjectName(u"categoryNameLabel"_s);
        label->setProperty("role", u"caption"_s);
        layout->addWidget(label);
    }
    m_field = new QLineEdit(o.text, this);
    m_field->setObjectName(u"categoryNameField"_s);
    m_field->setPlaceholderText(o.hint);
    layout->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"categoryNameCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(o.confirmText, this);
    confirm->setObjectName(u"categoryNameConfirm"_s);
    confirm->setProperty("variant", o.confirmVariant);
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this,
            [this] { Q_EMIT submitted(m_field->text().trimmed()); });
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { Q_EMIT submitted(m_field->text().trimmed()); });
    // The field takes the focus at once, so the cashier can type straight away.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}
