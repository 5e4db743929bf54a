#include "ui/app/start_notice.h"

#include "core/common/log.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

void show(QMessageBox::Icon icon, const QString& message) {
    if (!StartNotice::canShowDialogs())
        return;
    QMessageBox box(icon, u"VELTRA GAMING"_s, message, QMessageBox::Ok);
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Ok)->setText(u"حسناً"_s);
    box.exec();
}

} // namespace

void StartNotice::error(const QString& logLine, const QString& message) {
    qCCritical(lcUi).noquote() << logLine;
    show(QMessageBox::Critical, message);
}

void StartNotice::information(const QString& logLine, const QString& message) {
    qCInfo(lcUi).noquote() << logLine;
    show(QMessageBox::Information, message);
}

bool StartNotice::canShowDialogs() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen"_s && platform != u"minimal"_s;
}
