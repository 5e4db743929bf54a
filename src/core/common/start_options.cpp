#include "core/common/start_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString kDataDir = u"data-dir"_s;
const QString kUserData = u"user-data"_s;

} // namespace

StartOptions StartOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Veltra Cashier, the gaming lounge cashier.\n"
        "Without an option the data is kept in the folder the program is started in."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({kDataDir,
                      u"Keep the data (data/, the state file, the emergency copies) in DIR; "
                      "it is created when missing."_s,
                      u"DIR"_s});
    parser.addOption({kUserData, u"Keep the data in the user's data folder (%1)."_s.arg(
                                     QDir::toNativeSeparators(userDataDir()))});

    StartOptions options;
    auto fail = [&options](const QString& why) {
        options.action = Action::Fail;
        options.text = why;
        return options;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)) {
        options.action = Action::ShowHelp;
        options.text = parser.helpText();
        return options;
    }
    if (parser.isSet(u"version"_s)) {
        options.action = Action::ShowVersion;
        options.text = u"veltra-cashier "_s + QCoreApplication::applicationVersion() + u'\n';
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(kDataDir) && parser.isSet(kUserData))
        return fail(u"Give either --data-dir or --user-data, not both."_s);
    // Asked twice, the last one counts, as a person retyping it would expect.
    const QStringList given = parser.values(kDataDir);
    if (parser.isSet(kDataDir) && given.constLast().isEmpty())
        return fail(u"--data-dir needs a folder."_s);

    QString dir = QDir::currentPath();
    if (parser.isSet(kDataDir))
        dir = QDir::current().absoluteFilePath(given.constLast());
    else if (parser.isSet(kUserData))
        dir = userDataDir();
    options.dataDir = QDir::cleanPath(dir);
    options.folderChosen = parser.isSet(kDataDir) || parser.isSet(kUserData);
    return options;
}

bool StartOptions::asksForTextOnly(const QStringList& arguments) {
    static const QStringList textOnly{u"-h"_s,         u"--help"_s, u"-?"_s,
                                      u"--help-all"_s, u"-v"_s,     u"--version"_s};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (textOnly.contains(arguments.at(i)))
            return true;
    }
    return false;
}

QString StartOptions::userDataDir() {
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%\Veltra\VeltraCashier: the lounge's data stays on this PC,
    // never in a roaming profile copied between machines.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#endif
}

QString StartOptions::preferencesFile() const {
    return folderChosen ? QDir(dataDir).filePath(u"preferences.json"_s) : QString();
}
