#include "core/common/app_identity.h"

#include <QCoreApplication>

namespace appidentity {

void apply() {
    QCoreApplication::setOrganizationName(QLatin1String(kOrganization));
    QCoreApplication::setApplicationName(QLatin1String(kApplication));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRA_VERSION));
}

} // namespace appidentity
