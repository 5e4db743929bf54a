#pragma once

// The 60-line bill both receipt benches print: PDF and thermal.
#include "core/printing/receipt_layout.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

inline ReceiptLayout::Content bill60() {
    using namespace Qt::StringLiterals;
    ReceiptLayout::Content c;
    c.lines.append({u"طاولة"_s, 4500.0, 1, u"عدد الأشخاص: 3 | الوقت: 01:30:00"_s});
    for (int i = 1; i < 59; ++i)
        c.lines.append({u"صنف رقم "_s + QString::number(i), 250.0 * (i % 7 + 1), i % 4 + 1,
                        i % 5 == 0 ? std::optional<QString>(u"بدون سكر"_s) : std::nullopt});
    c.lines.append({u"ملاحظة"_s, 2000.0, 1, u"2 * 1000 بيبسي"_s});
    c.deviceName = u"Table 3"_s;
    c.title = u"حساب الطاولة"_s;
    c.showTotal = true;
    c.now = QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9));
    return c;
}
