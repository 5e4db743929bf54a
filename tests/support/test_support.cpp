#include "support/test_support.h"

#include <QDir>

namespace testsupport {

QString artifactsDir(const QString& sub) {
    const QString path = QDir(QStringLiteral(VELTRA_ARTIFACTS_DIR)).filePath(sub);
    QDir().mkpath(path);
    return path;
}

} // namespace testsupport
