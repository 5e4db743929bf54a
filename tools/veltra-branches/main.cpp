// veltra-branches: the head office's side of several lounges.
//
//   veltra-branches [--host H] [--port P] [--database D] [--user U] [--tls MODE] setup
//   veltra-branches ... add-branch BRANCH LOGIN   (the login's password on standard input)
//   veltra-branches ... add-owner LOGIN           (the same)
//   veltra-branches ... version
//
// The administrator's own password comes as libpq takes it (PGPASSWORD or
// ~/.pgpass), never on the command line, where other users could read it.
#include "core/branches/branch_schema.h"
#include "core/branches/pq_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Returns the exit code, so main can report and leave in one statement. Failures give 1; a wrong
// command line gives 2 through showHelp.
int fail(const QString& what, const PgError& error) {
    QTextStream(stderr) << what << u": "_s << error.message << u"\n"_s;
    return 1;
}

// Takes one line from standard input and keeps its spaces. End of input with nothing read gives an
// empty password, which is passed on as it is.
QString readPassword() {
    std::string line;
    std::getline(std::cin, line);
    // getline removes the newline but not a carriage return, so "abc\r\n" would otherwise give a
    // password one character too long. The empty test comes first because back() on an empty
    // string is undefined.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Head office tables and logins for Veltra Cashier"_s);
    parser.addHelpOption();
    const QCommandLineOption host(u"host"_s, u"Server host or socket folder"_s, u"host"_s);
    const QCommandLineOption port(u"port"_s, u"Server port"_s, u"port"_s, u"5432"_s);
    const QCommandLineOption database(u"database"_s, u"Database"_s, u"name"_s);
    const QCommandLineOption user(u"user"_s, u"Administrator login"_s, u"login"_s);
    const QCommandLineOption tls(u"tls"_s, u"TLS mode (libpq sslmode)"_s, u"mode"_s, u"prefer"_s);
    parser.addOptions({host, port, database, user, tls});
    parser.addPositionalArgument(u"command"_s, u"setup | add-branch BRANCH LOGIN | "
                                               u"add-owner LOGIN | version"_s);
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // a command line that parsed.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // showHelp doesn't return, so args.first() further down always has an element to read.
    if (args.isEmpty())
        parser.showHelp(2);

    PgServer server;
    // host, database and user have no default here, so an option left out arrives as empty text.
    // The port falls back to 5432.
    server.host = parser.value(host);
    server.port = parser.value(port).toInt();
    server.database = parser.value(database);
    server.user = parser.value(user);
    server.tlsMode = parser.value(tls);
    PqSession session;
    PgError error;
    // The connection is made before the command is looked at, so even a mistyped command reaches
    // the help text only once the server has answered.
    if (!session.open(server, QString(), &error))
        return fail(u"cannot connect"_s, error);

    const QString command = args.first();
    // Each command is matched together with its exact word count, itself included. A known command
    // with too few or too many words matches no branch and falls through to the help at the end.
    if (command == u"setup"_s && args.size() == 1) {
        if (!BranchSchema::migrate(session, &error))
            return fail(u"setup failed"_s, error);
        // Prints the version this tool was built with; the version command below asks the database
        // instead.
        QTextStream(stdout) << u"schema version "_s << BranchSchema::kVersion << u"\n"_s;
        return 0;
    }
    if (command == u"version"_s && args.size() == 1) {
        const auto v = BranchSchema::version(session, &error);
        if (!v)
            return fail(u"cannot read the version"_s, error);
        QTextStream(stdout) << *v << u"\n"_s;
        return 0;
    }
    if (command == u"add-branch"_s && args.size() == 3) {
        // The password is read only here, once the session is open and the word count is right, so
        // no other path waits on standard input. at(1) is the branch and at(2) its login.
        if (!BranchSchema::addBranch(session, args.at(1), args.at(2), readPassword(), &error))
            return fail(u"add-branch failed"_s, error);
        return 0;
    }
    if (command == u"add-owner"_s && args.size() == 2) {
        // There is no branch argument, so the login is at(1) here.
        if (!BranchSchema::addOwner(session, args.at(1), readPassword(), &error))
            return fail(u"add-owner failed"_s, error);
        return 0;
    }
    // Reached by an unknown command or a wrong word count; ends the process with exit code 2.
    parser.showHelp(2);
}
