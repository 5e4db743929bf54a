#pragma once

#include "core/printing/receipt_element.h"
#include "core/printing/receipt_line.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

using PangoContext = struct _PangoContext;

// The receipt for an 80 mm roll: one page, right to left, laid out top to
// bottom into a list of elements (ReceiptPainter draws them).
class ReceiptLayout {
public:
    static constexpr double pageWidth = 226.7716535433071;
    static constexpr double pageHeight = 841.8897637795277;

    struct Content {
        QList<ReceiptLine> lines;
        std::optional<QImage> logo;
        QString deviceName;
        QString title;
        bool showTotal = false;
        // The lounge's name at the top, and its phone under it when given.
        QString brand = QStringLiteral("VELTRA GAME");
        QString phone;
        // A report rather than a receipt of items (the day report): its
        // table reads "البند", "العدد", "المبلغ"; a line's price is the row's
        // amount as it stands, its quantity the count (0: no count applies,
        // the cell stays empty) and its notes a detail printed as they are.
        bool report = false;
        // When the receipt is made; printed on the date and printed-at lines.
        QDateTime now;
        // A bill settled with a discount or the owner's rounding: under its
        // grand total, the discount (with its reason), the rounding and what
        // is to be paid.
        struct Settlement {
            double discount = 0.0;
            std::optional<double> discountPercent;
            QString discountReason; // empty: no discount
            double rounding = 0.0;
            double due = 0.0;
        };
        std::optional<Settlement> settlement;
    };

    // Throws PrintError when the fonts cannot be obtained.
    static ReceiptLayout build(const Content& content);

    const QList<ReceiptElement>& elements() const { return m_elements; }
    QList<ReceiptElement> withRole(const QString& role) const;
    // Height the content needs; more than the page means it is drawn scaled.
    double contentHeight() const { return m_contentHeight; }
    // Factor the content is drawn at so that it stays on the one page.
    double fitScale() const;

    // The receipt's title, the PDF's title too.
    const QString& title() const { return m_title; }

    // A text shaped for drawing: wrapped at `width` points when positive.
    static std::shared_ptr<PangoLayout> shapeText(PangoContext* context, const QString& text,
                                                  ReceiptFont font, double size, double width,
                                                  Qt::Alignment alignment, double letterSpacing);

    // Amount texts, truncated toward zero.
    static QString amountText(double amount);
    // The same with its sign always written ("+250", "-1000"), for an
    // adjustment of a bill.
    static QString signedAmountText(double amount);
    static QString dateText(const QDateTime& now);
    // The device line and the bill's title name the device's kind: "الحاسوب: Pc 1",
    // "حساب البلايستيشن"; tables, and anything not a PC or a console (the
    // walk-in sale), keep "الطاولة".
    static QString deviceLineText(const QString& deviceName);
    static QString billTitle(const QString& deviceName);
    static QString clockText(const QDateTime& now);

private:
    QList<ReceiptElement> m_elements;
    double m_contentHeight = 0.0;
    QString m_title;
};
