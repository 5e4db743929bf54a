// Feeds arbitrary bytes to the reader of the login accounts file
// ("accounts.json"), as the login screen reads it. A damaged file may only be
// refused with its reason; anything else is a finding: a crash, a sanitizer
// report, or accounts the reader takes that do not come back the same from
// the file the accounts tool would write for them.

#include "core/auth/accounts_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir* folder = nullptr;

bool same(const QList<AccountsFile::Account>& a, const QList<AccountsFile::Account>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).name != b.at(i).name || a.at(i).verifier != b.at(i).verifier)
            return false;
    return true;
}

[[noreturn]] void finding(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "finding: %s %s\n", what, detail.toStdString().c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = folder->filePath(u"accounts.json"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            finding("cannot write the input file");
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString why;
    const std::optional<QList<AccountsFile::Account>> accounts = AccountsFile::read(path, &why);
    if (!accounts) {
        if (why.isEmpty())
            finding("refused without a reason");
        return 0;
    }
    const QString copy = folder->filePath(u"again.json"_s);
    if (!AccountsFile::write(copy, *accounts, &why))
        finding("the accounts read could not be written", why);
    const std::optional<QList<AccountsFile::Account>> back = AccountsFile::read(copy, &why);
    if (!back)
        finding("the reader refused the written file", why);
    if (!same(*back, *accounts))
        finding("the accounts did not read back the same");
    return 0;
}
