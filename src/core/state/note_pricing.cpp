#include "core/state/note_pricing.h"

#include "core/common/log.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

double NotePricing::calculateNoteTotal(const QString& note) {
    // ASCII digits only: Arabic-Indic digits are not products.
    static const QRegularExpression product(u"([0-9]+)\\s*\\*\\s*([0-9]+)"_s);
    double total = 0.0;
    auto it = product.globalMatch(note);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool okA = false;
        bool okB = false;
        const qint64 a = m.captured(1).toLongLong(&okA);
        const qint64 b = m.captured(2).toLongLong(&okB);
        if (!okA || !okB) {
            qCWarning(lcState).noquote() << QString(u"خطأ في تحليل العملية: "_s + m.captured(0));
            continue;
        }
        // In doubles: a product past the 64-bit range still adds up.
        total += static_cast<double>(a) * static_cast<double>(b);
    }
    return total;
}
