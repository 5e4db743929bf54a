#include "core/storage/data_folder.h"
#include "core/common/private_folder.h"
#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

Result<void> DataFolder::prepare(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return Result<void>::failure(u"it is a file, not a folder"_s);
    if (!info.exists()) {
        // The levels that are missing, outermost first.
        QStringList made;
        for (QFileInfo level(info.absoluteFilePath()); !level.exists() && !level.isRoot();
             level = QFileInfo(level.absolutePath()))
            made.prepend(level.absoluteFilePath());
        // A folder made for the lounge's data is its owner's alone.
        if (!privatefolder::make(path))
            return Result<void>::failure(u"the folder cannot be created"_s);
        // Each new folder's name must reach the disk, or a power cut takes
        // the folder, and every save made in it, away with it.
        for (const QString& level : std::as_const(made)) {
            QString why;
            if (!atomicfile::flushFolder(QFileInfo(level).absolutePath(), &why))
                return Result<void>::failure(why);
        }
    }

    // Permission bits do not tell the whole story (read-only mounts, ACLs,
    // root): only a real write does. Made new, so that a link left at the
    // name is removed rather than written through.
    QFile probe(QDir(path).filePath(u".veltra-write-check"_s));
    if (probe.exists() || QFileInfo(probe.fileName()).isSymLink())
        probe.remove();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Result<void>::failure(probe.errorString());
    const bool written = probe.write("ok\n") == 3 && probe.flush();
    const QString writeError = probe.errorString();
    probe.close();
    if (!written) {
        probe.remove();
        return Result<void>::failure(writeError);
    }
    if (!probe.remove())
        return Result<void>::failure(probe.errorString());
    return {};
}

QString DataFolder::unusableMessage(const QString& path, const QString& reason) {
    return u"لا يمكن حفظ البيانات في المجلد:\n%1\n(%2)\n\n"
           "لم يبدأ البرنامج حتى لا تضيع أي بيانات. "
           "اختر مجلداً آخر أو امنح صلاحية الكتابة في هذا المجلد."_s.arg(
               QDir::toNativeSeparators(path), reason);
}
