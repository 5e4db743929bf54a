#include "ui/common/result_dialog.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ResultDialog::ResultDialog(QWidget* parent, Kind kind, const QString& message)
    : QDialog(parent), m_kind(kind) {
    const bool ok = kind == Kind::Success;
    setObjectName(u"resultDialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(ok ? u"نجح"_s : u"خطأ"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(IconFont::label(ok ? icons::CheckCircle : icons::Error, 28,
                                        ok ? Theme::success() : Theme::danger(), this));
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(u"resultTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    m_message = new QLabel(message, this);
    m_message->setObjectName(u"resultMessage"_s);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(300);
    m_message->setMaximumWidth(440);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(u"موافق"_s, this);
    close->setObjectName(u"resultOk"_s);
    close->setProperty("variant", ok ? u"success"_s : u"danger"_s);
    close->setDefault(true);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    close->setFocus();
}

QString ResultDialog::message() const {
    return m_message->text();
}

ResultDialog* ResultDialog::showSuccess(QWidget* parent, const QString& message) {
    return openNew(parent, Kind::Success, message);
}

ResultDialog* ResultDialog::showError(QWidget* parent, const QString& message) {
    return openNew(parent, Kind::Error, message);
}

ResultDialog* ResultDialog::openNew(QWidget* parent, Kind kind, const QString& message) {
    auto* dialog = new ResultDialog(parent, kind, message);
    dialog->QDialog::open();
    return dialog;
}
