#include "ui/app/my_app.h"

#include "core/auth/auth_service.h"
#include "core/common/log.h"
#include "core/state/app_state.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"
#include "ui/app/start_gate.h"
#include "ui/app/window_placement.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icons.h"
#include "ui/common/page_stack.h"
#include "ui/common/saving_stopped_bar.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MyApp::MyApp(const AppContext& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx) {
    setObjectName(u"myApp"_s);
    setWindowTitle(u"VELTRA GAMING"_s);
    setLayoutDirection(Qt::RightToLeft);
    m_dark = m_ctx.state.isDarkMode();
    Theme::apply(m_dark);

    // The pages under the bar that says when saving has stopped.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SavingStoppedBar(m_ctx.health, central));
    m_pages = new PageStack(central);
    m_pages->setObjectName(u"pageStack"_s);
    column->addWidget(m_pages, 1);
    setCentralWidget(central);
    // A remembered login goes straight to the home screen, past the login
    // screen's notice: what happened to the settings is told on the bar.
    if (m_ctx.auth.isLoggedIn())
        for (const QString& notice : m_ctx.auth.notices())
            m_ctx.health.addNotice(notice);
    m_pages->push(new StartGate(m_ctx));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        WindowPlacement::fromPreferences(screen->availableGeometry(), m_ctx.prefs).apply(*this);
    else
        resize(WindowPlacement::usualSize);

    connect(&m_ctx.state, &AppState::changed, this, &MyApp::followTheme);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationSuspended)
                    onPaused();
            });
    // A quit by signal or session end closes no window.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MyApp::rememberPlacement);
}

QString MyApp::runningClocksQuestion(qsizetype running) {
    const QString devices = running == 1    ? u"جهاز واحد"_s
                            : running == 2  ? u"جهازين"_s
                            : running <= 10 ? QString(QString::number(running) + u" أجهزة"_s)
                                            : QString(QString::number(running) + u" جهازاً"_s);
    return u"الوقت ما زال يُحسب على "_s + devices +
           u". إذا أُغلق البرنامج يتوقف العدّ حتى يُفتح من جديد. هل تريد الإغلاق؟"_s;
}

void MyApp::closeEvent(QCloseEvent* event) {
    // A closed program counts no play: the cashier decides, knowing how many run.
    if (const qsizetype running = m_ctx.state.runningClocks().size(); running > 0) {
        ConfirmDialog::Options options;
        options.title = u"إغلاق البرنامج"_s;
        options.message = runningClocksQuestion(running);
        options.icon = icons::Warning;
        options.iconColor = Theme::warning();
        options.cancelText = u"إلغاء"_s;
        options.confirmText = u"إغلاق البرنامج"_s;
        options.destructive = true;
        if (!ConfirmDialog::ask(this, options)) {
            event->ignore();
            return;
        }
        qCInfo(lcUi).noquote() << "closing with running clocks:" << running;
    }
    rememberPlacement();
    QMainWindow::closeEvent(event);
}

void MyApp::rememberPlacement() {
    WindowPlacement::remember(*this, m_ctx.prefs);
}

void MyApp::setCloseBoxes(std::function<void()> closeBoxes) {
    m_closeBoxes = std::move(closeBoxes);
}

void MyApp::followTheme() {
    if (!m_ctx.state.tickingDevice().isEmpty())
        return;
    const bool dark = m_ctx.state.isDarkMode();
    if (dark == m_dark)
        return;
    m_dark = dark;
    // Cross-fade: the old look lies on top and fades out over 200 ms.
    auto* shot = new QLabel(this);
    shot->setPixmap(grab());
    shot->setGeometry(rect());
    shot->show();
    Theme::apply(dark);
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
    auto* effect = new QGraphicsOpacityEffect(shot);
    shot->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", shot);
    anim->setDuration(200);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    connect(anim, &QPropertyAnimation::finished, shot, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MyApp::onPaused() {
    if (!m_closeBoxes)
        return;
    try {
        m_closeBoxes();
        qCInfo(lcStorage).noquote() << "✅ all boxes closed";
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << "❌ closing the boxes failed:" << e.what();
    }
}
