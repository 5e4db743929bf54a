// veltra-box: a support tool for the shop's data folder. It opens a box the way
// the program does, lock included, so it never touches a box that a running
// program holds.

#include "box_json.h"

#include "core/storage/box/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// Exit codes: a script can tell a held box (3) from a wrong command line (2) and from other
// failures (1).
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kHeld = 3;

int usage() {
    std::fputs("usage: veltra-box dump DIR NAME | put DIR NAME KEY --text T | put DIR NAME KEY "
               "--bool true|false | stat DIR NAME | compact DIR NAME\n",
               stderr);
    return kUsage;
}

void error(const QString& text) {
    std::cerr << "veltra-box: " << text.toStdString() << '\n';
}

// Either file name counts as the box: the log itself, or the same name with a "c" added. The name
// is normalized first, so the spelling typed by the user need not match the file's.
bool boxExists(const QString& dir, const QString& name) {
    const QString log = QDir(dir).filePath(BoxStore::normalizedName(name) + Box::logExtension());
    return QFileInfo::exists(log) || QFileInfo::exists(QString(log + u'c'));
}

// Takes the arguments without the program name and returns the exit code. The whole command line
// is checked before the store is set up, so a usage mistake opens no box.
int run(const QStringList& args) {
    if (args.size() < 3)
        return usage();
    const QString& command = args[0];
    const QString& dir = args[1];
    const QString& name = args[2];

    BoxValue value;
    if (command == u"put"_s) {
        // Six words counting the command itself: put, DIR, NAME, KEY, the type option and its
        // value.
        if (args.size() != 6)
            return usage();
        if (args[4] == u"--text"_s) {
            value = BoxValue::fromText(args[5]);
        } else if (args[4] == u"--bool"_s && (args[5] == u"true"_s || args[5] == u"false"_s)) {
            // The condition above lets through just "true" and "false", so this comparison decides
            // between those two; "True" or "1" ends in the usage text.
            value = BoxValue::fromBool(args[5] == u"true"_s);
        } else {
            return usage();
        }
    } else if (command == u"dump"_s || command == u"stat"_s || command == u"compact"_s) {
        if (args.size() != 3)
            return usage();
        // dump, stat and compact need a box that is already there, so a mistyped name is reported
        // before openBox is called. put doesn't make this check.
        if (!boxExists(dir, name)) {
            error(QString(u"no box \""_s + name + u"\" in "_s + dir));
            return kFailed;
        }
    } else {
        return usage();
    }

    BoxStore store;
    store.init(dir);
    std::shared_ptr<Box> box;
    try {
        box = store.openBox(name);
    } catch (const BoxError& e) {
        // A lock gets its own message and exit code because the user can cure it by closing the
        // other program.
        if (e.kind() == BoxError::Kind::Locked) {
            error(QString(u"the box \""_s + name +
                          u"\" is held by a running program; close it first ("_s + e.message() +
                          u")"_s));
            return kHeld;
        }
        error(QString(u"cannot open the box \""_s + name + u"\": "_s + e.message()));
        return kFailed;
    }

    if (command == u"dump"_s) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // get() is dereferenced at once, which relies on the key having just come from this box's
        // own keys().
        for (const BoxKey& key : box->keys())
            out[key.toString().toStdString()] = BoxJson::toJson(*box->get(key));
        // Indents by two and leaves non-ASCII text unescaped. With replace, invalid UTF-8 is
        // written as a substitute character; the default handler would throw a JSON exception,
        // which main's BoxError handler doesn't catch.
        std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    } else if (command == u"put"_s) {
        box->put(args[3], value);
    } else if (command == u"stat"_s) {
        std::cout << "live keys: " << box->length() << '\n'
                  << "stale frames: " << box->staleCount() << '\n'
                  << "log bytes: " << box->logSize() << '\n';
    } else {
        // Must be read before compact(), or the old size could no longer be shown.
        const qint64 before = box->logSize();
        box->compact();
        std::cout << "log bytes: " << before << " -> " << box->logSize() << '\n';
    }
    store.closeAll();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program path so that args[0] in run is the command.
    args.removeFirst();
    try {
        return run(args);
    } catch (const BoxError& e) {
        // Errors from opening the box are handled inside run; a BoxError thrown elsewhere in it,
        // for example by put or compact, ends here.
        error(e.message());
        return kFailed;
    }
}
