#include "core/common/developer_info.h"

using namespace Qt::StringLiterals;

const DeveloperInfo& DeveloperInfo::configured() {
    static const DeveloperInfo info{
        u"فريق Veltra"_s,
        u"support@veltra-gaming.iq"_s,
        u"@veltra.gaming"_s,
        u"https://www.instagram.com/veltra.gaming"_s,
        u"© 2026 فريق Veltra. جميع الحقوق محفوظة"_s,
    };
    return info;
}
