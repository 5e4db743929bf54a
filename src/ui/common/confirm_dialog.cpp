#include "ui/common/confirm_dialog.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

std::optional<bool>& nextAnswer() {
    static std::optional<bool> answer;
    return answer;
}

QString& lastAsked() {
    static QString message;
    return message;
}

} // namespace

ConfirmDialog::ConfirmDialog(QWidget* parent, const Options& o, const QString& confirmVariant,
                             const Details& details)
    : QDialog(parent) {
    setObjectName(u"confirmDialog"_s);
    setModal(true);
    setWindowTitle(o.title);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(IconFont::label(o.icon, 28, o.iconColor, this));
    auto* title = new QLabel(o.title, this);
    title->setObjectName(u"confirmTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* message = new QLabel(o.message, this);
    message->setObjectName(u"confirmMessage"_s);
    message->setWordWrap(true);
    message->setMaximumWidth(400);
    message->setMinimumWidth(280);
    layout->addWidget(message);
    if (details)
        if (QWidget* below = details(this))
            layout->addWidget(below);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(o.cancelText, this);
    cancel->setObjectName(u"confirmCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    auto* confirm = new QPushButton(o.confirmText, this);
    confirm->setObjectName(u"confirmAccept"_s);
    confirm->setProperty("variant", !confirmVariant.isEmpty() ? confirmVariant
                                    : o.destructive           ? u"danger"_s
                                                              : u"primary"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    cancel->setFocus();
}

ConfirmDialog::Options ConfirmDialog::operationOptions(const QString& message) {
    const bool transfer = message.contains(u"نقل"_s);
    return {u"تأكيد العملية"_s,
            message,
            transfer ? icons::SwapHoriz : icons::Warning,
            transfer ? Theme::info() : Theme::warning(),
            u"إلغاء"_s,
            u"تأكيد"_s,
            false};
}

bool ConfirmDialog::askToLeaveUnsaved(QWidget* parent, const QString& unsaved) {
    Options question;
    question.title = u"تغييرات غير محفوظة"_s;
    question.message = unsaved + u"\nهل تريد الخروج دون حفظ؟"_s;
    question.icon = icons::Warning;
    question.iconColor = Theme::warning();
    question.cancelText = u"البقاء"_s;
    question.confirmText = u"خروج دون حفظ"_s;
    question.destructive = true;
    return ask(parent, question);
}

bool ConfirmDialog::ask(QWidget* parent, const QString& message) {
    return ask(parent, operationOptions(message));
}

bool ConfirmDialog::ask(QWidget* parent, const Options& options) {
    return ask(parent, options, QString());
}

bool ConfirmDialog::ask(QWidget* parent, const Options& options, const QString& confirmVariant) {
    lastAsked() = options.message;
    if (auto answer = nextAnswer()) {
        nextAnswer().reset();
        return *answer;
    }
    ConfirmDialog dialog(parent, options, confirmVariant);
    return dialog.exec() == QDialog::Accepted;
}

bool ConfirmDialog::ask(QWidget* parent, const Options& options, const Details& details) {
    lastAsked() = options.message;
    if (auto answer = nextAnswer()) {
        nextAnswer().reset();
        return *answer;
    }
    ConfirmDialog dialog(parent, options, {}, details);
    return dialog.exec() == QDialog::Accepted;
}

void ConfirmDialog::setNextAnswer(std::optional<bool> answer) {
    nextAnswer() = answer;
}

QString ConfirmDialog::lastMessage() {
    return lastAsked();
}
