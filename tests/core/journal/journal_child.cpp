// Helper process for the journal's kill tests. Modes:
//   import <data folder> <box folder>   open the journal, print "opened", import
//                                       the old box, print "imported <n>"
//   append <data folder>                append walk-in sales for ever, printing
//                                       "stored <number> <quantity>" once each
//                                       append has returned
#include "core/journal/journal.h"
#include "core/journal/journal_import.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    Journal journal(args.at(2));
    if (!journal.load())
        return 3;
    say("opened");
    if (args.at(1) == u"import"_s && args.size() >= 4) {
        const JournalImport::Outcome out = JournalImport::run(journal, args.at(3), args.at(2));
        say("imported " + QByteArray::number(out.entries));
        return out.imported ? 0 : 4;
    }
    if (args.at(1) == u"append"_s) {
        for (qint64 k = 1;; ++k) {
            JournalEntry e;
            e.type = JournalEntry::Type::Sale;
            e.lines = {{u"شاي بالحليب"_s, u"مشروبات"_s, 750.0, k, std::nullopt}};
            e.total = 750.0 * static_cast<double>(k);
            const AppendResult r = journal.append(e);
            if (!r)
                return 5;
            say("stored " + QByteArray::number(r->number) + ' ' + QByteArray::number(k));
        }
    }
    return 2;
}
