#include "core/storage/data_folder.h"
#include "core/common/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

bool DataFolder::prepare(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return failWith(error, u"it is a file, not a folder"_s);
    if (!info.exists()) {
        // A folder made for the lounge's data is its owner's alone.
        if (!privatefolder::make(path))
            return failWith(error, u"the folder cannot be created"_s);
    }

    // Permission bits do not tell the whole story (read-only mounts, ACLs,
    // root): only a real write does. Made new, so that a link left at the
    // name is removed rather than written through.
    QFile probe(QDir(path).filePath(u".veltra-write-check"_s));
    if (probe.exists() || QFileInfo(probe.fileName()).isSymLink())
        probe.remove();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failWith(error, probe.errorString());
    const bool written = probe.write("ok\n") == 3 && probe.flush();
    const QString writeError = probe.errorString();
    probe.close();
    if (!written) {
        probe.remove();
        return failWith(error, writeError);
    }
    if (!probe.remove())
        return failWith(error, probe.errorString());
    return true;
}

QString DataFolder::unusableMessage(const QString& path, const QString& reason) {
    return u"لا يمكن حفظ البيانات في المجلد:\n%1\n(%2)\n\n"
           "لم يبدأ البرنامج حتى لا تضيع أي بيانات. "
           "اختر مجلداً آخر أو امنح صلاحية الكتابة في هذا المجلد."_s.arg(
               QDir::toNativeSeparators(path), reason);
}
