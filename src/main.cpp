#include "core/common/app_identity.h"
#include "core/common/start_options.h"
#include "program/program.h"
#include "ui/common/font_warmup.h"
#include "ui/grid/device_card.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QStringList rawArguments(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// Help, version and a refused command line go to the terminal.
int answerOnTerminal(const StartOptions& options) {
    const QByteArray text = options.text.toLocal8Bit();
    if (options.action == StartOptions::Action::Fail) {
        std::fprintf(stderr, "veltra-cashier: %s\nTry 'veltra-cashier --help'.\n",
                     text.constData());
        return 2;
    }
    std::fputs(text.constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Help and the version need no window system: answered before one starts.
    if (StartOptions::asksForTextOnly(rawArguments(argc, argv))) {
        QCoreApplication core(argc, argv);
        appidentity::apply();
        return answerOnTerminal(StartOptions::parse(QCoreApplication::arguments()));
    }

    // The fonts' configuration is read on a thread of its own while the
    // window system and the data start; the first screen waits for it.
    FontWarmup fonts;
    QApplication app(argc, argv);
    appidentity::apply();
    const StartOptions options = StartOptions::parse(QCoreApplication::arguments());
    if (options.action != StartOptions::Action::Run)
        return answerOnTerminal(options);
    // Decoded meanwhile on a worker thread: the first tab's card picture.
    DeviceCard::preloadPicture(DeviceType::Pc);
    // The installed menu entry and icon are found by these names.
    QGuiApplication::setDesktopFileName(u"com.veltra.Cashier"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"veltra-cashier"_s));

    Program program(options, fonts);
    return program.run();
}
