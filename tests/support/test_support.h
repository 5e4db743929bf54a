#pragma once

#include <QString>

namespace testsupport {

// Folder under the build tree where tests leave files for a person to look at
// (screenshots, receipts). Created on demand.
QString artifactsDir(const QString& sub);

} // namespace testsupport
