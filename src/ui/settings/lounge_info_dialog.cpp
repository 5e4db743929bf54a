#include "ui/settings/lounge_info_dialog.h"

#include "core/printing/receipt_header.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoungeInfoDialog::LoungeInfoDialog(Preferences& prefs, QWidget* parent)
    : QDialog(parent), m_prefs(prefs) {
    setObjectName(u"loungeInfoDialog"_s);
    setModal(true);
    setWindowTitle(u"بيانات الصالة على الإيصالات"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(IconFont::label(icons::Store, 28, Theme::info(), this));
    auto* title = new QLabel(u"بيانات الصالة على الإيصالات"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    const ReceiptHeader stored = ReceiptHeader::from(prefs);
    auto addField = [this, layout](const QString& caption, const QString& name,
                                   const QString& text) {
        auto* label = new QLabel(caption, this);
        label->setProperty("role", u"caption"_s);
        layout->addWidget(label);
        auto* field = new QLineEdit(text, this);
        field->setObjectName(name);
        field->setMinimumHeight(38);
        layout->addWidget(field);
        return field;
    };
    m_name = addField(u"اسم الصالة"_s, u"loungeNameField"_s, stored.name);
    m_name->setMaxLength(60);
    m_phone = addField(u"رقم الهاتف"_s, u"loungePhoneField"_s, stored.phone);
    m_phone->setMaxLength(40);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setPlaceholderText(u"اتركه فارغاً إن لم ترغب بطباعته"_s);
    auto* hint = new QLabel(u"يُطبع الاسم في أعلى كل إيصال، ورقم الهاتف تحته."_s, this);
    hint->setProperty("role", u"muted"_s);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"loungeInfoCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(u"حفظ"_s, this);
    save->setObjectName(u"loungeInfoSave"_s);
    save->setProperty("variant", u"success"_s);
    save->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &LoungeInfoDialog::save);
}

void LoungeInfoDialog::save() {
    ReceiptHeader h;
    h.name = m_name->text().trimmed();
    h.phone = m_phone->text().trimmed();
    if (!h.store(m_prefs)) {
        MessageBar::show(this, u"تعذر حفظ بيانات الصالة"_s, MessageBar::Kind::Error);
        return;
    }
    accept();
}
