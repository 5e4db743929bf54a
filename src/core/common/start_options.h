#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of one start of the program.
struct StartOptions {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Action::Run;
    // Absolute path of the folder that holds data/, the main state file and
    // the emergency copies: the folder given, the user's data folder, or the
    // folder the program was started in.
    QString dataDir;
    // True when the folder was chosen on the command line (--data-dir or
    // --user-data): the run then keeps its preferences in that folder too,
    // so that two data folders never share printers, the remembered login
    // or the preferences' copy of the state.
    bool folderChosen = false;
    // The help or version text to print, or the reason a command line was refused.
    QString text;

    // Needs a QCoreApplication with the program's identity applied (the
    // user's data folder and the version come from it).
    static StartOptions parse(const QStringList& arguments);

    // True when the arguments only ask for help or the version: those are
    // answered on the terminal without starting a window system.
    static bool asksForTextOnly(const QStringList& arguments);

    // The per-user data folder the menu entry uses.
    static QString userDataDir();

    // The preferences file of a chosen folder; empty when the folder was not
    // chosen (the preferences stay in the user's configuration folder).
    QString preferencesFile() const;
};
