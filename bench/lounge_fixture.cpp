// Prepares a data folder for the idle measures: run in an empty working
// folder (with XDG_CONFIG_HOME pointing where the program will look), it
// starts the clock of N devices through the program's own state and store
// (Pc 1 … and the default consoles and tables), saves, and sets the remembered
// login when asked. Then the program started in that folder comes up with N
// running sessions. With "prepaid", each session is two hours paid up front,
// counting down, kept as the program keeps it.
// Usage: lounge_fixture <running sessions> <login|nologin> [prepaid]

#include "core/auth/accounts_file.h"
#include "core/auth/password_hasher.h"
#include "core/common/app_identity.h"
#include "core/state/app_state.h"
#include "core/state/prepaid_keeper.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"
#include "core/storage/state_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    appidentity::apply();
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: lounge_fixture <running sessions> <login|nologin> [prepaid]\n");
        return 2;
    }
    const bool prepaid = argc == 4 && QString::fromLocal8Bit(argv[3]) == u"prepaid"_s;
    const int running = QString::fromLocal8Bit(argv[1]).toInt();
    const bool login = QString::fromLocal8Bit(argv[2]) == u"login"_s;

    QString error;
    if (!prepareProgramStorage(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    AppState state(makeProgramStateStorage());
    PrepaidKeeper keeper(state, Preferences::instance());
    auto* store = dynamic_cast<StateStore*>(&state.storage());

    int rc = 1;
    auto* poll = new QTimer(&app);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &app, [&] {
        if (store && !store->isLoaded())
            return;
        poll->stop();
        // Consoles and tables first, then as many PCs as it takes.
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names.append(u"Arabia "_s + QString::number(i));
        for (int i = 1; i <= 6; ++i)
            names.append(u"Table "_s + QString::number(i));
        for (int i = 1; names.size() < running; ++i)
            names.append(u"Pc "_s + QString::number(i));
        for (const QString& name : names.mid(0, running)) {
            if (prepaid)
                state.startPrepaid(name, 2 * 3600, 3000);
            else
                state.startTimer(name);
        }
        Preferences& prefs = Preferences::instance();
        prefs.setBool(u"is_logged_in"_s, login);
        if (login) {
            // A remembered login counts only while its account exists.
            QString accountError;
            if (!AccountsFile::write(AccountsFile::defaultPath(),
                                     {{u"admin"_s, passwordhasher::makeVerifier("bench")}},
                                     &accountError)) {
                std::fprintf(stderr, "%s\n", qPrintable(accountError));
                QCoreApplication::exit(1);
                return;
            }
            prefs.setString(u"logged_in_username"_s, u"admin"_s);
            prefs.setInt(u"login_time"_s, QDateTime::currentMSecsSinceEpoch());
        }
        prefs.commit();
        state.storage()._saveToPrefs().then(&app, [&] {
            rc = 0;
            QCoreApplication::quit();
        });
    });
    poll->start();
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    QCoreApplication::exec();
    state.dispose();
    return rc;
}
