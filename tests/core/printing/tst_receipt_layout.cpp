/*
 * Checks that receipt content becomes the right layout, the right PDF and the right raster.
 * Builders make a bill or a kitchen order with a fixed time, ReceiptLayout::build turns it into
 * elements that carry a role, and small helpers look elements up by that role so texts, places and
 * styles can be compared directly. The document tests paint the layout to PDF and read it back
 * through pdfprobe, while the raster tests compare single dots. Expected numbers depend on the
 * sample content, so a change to a sample's prices, quantities or logo size reaches several tests
 * at once.
 */
#include "core/printing/pdf_probe.h"
#include "core/printing/receipt_layout.h"
#include "core/printing/receipt_raster.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A constant time lets the tests compare the printed date and clock as exact text. Month, day,
// minute and second are all below ten, so lost zero padding would show: the foot must read
// 18:07:09, not 18:7:9.
QDateTime fixedNow() {
    return QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9));
}

// The picture is twice as wide as it is high, and boxes() relies on that ratio for the fitted
// logo's rectangle.
QImage sampleLogo() {
    QImage image(120, 60, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before painting; it also
    // leaves the corners outside the rounded rectangle transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x0D47A1));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 116, 56), 12, 12);
    p.setBrush(QColor(0xFFC107));
    p.drawEllipse(QRectF(40, 10, 40, 40));
    return image;
}

// The quantities add up to 8 and the amounts to 3000 + 3000 + 7.5 + 7000 + 2000 = 15007.5, which
// billDocument() expects as 8 items and 15007 after the fraction is cut. The lines also cover a
// missing note, an empty note, a long name, and an item whose name is itself the word for a note.
ReceiptLayout::Content sampleBill() {
    ReceiptLayout::Content c;
    c.lines = {
        {u"طاولة"_s, 3000.0, 1, u"عدد الأشخاص: 4 | الوقت: 01:05:09"_s},
        {u"قهوة تركية"_s, 1500.0, 2, std::nullopt},
        {u"شاي"_s, 2.5, 3, u""_s},
        {u"أركيلة تفاحتين مع تبديل الفحم مرتين خلال الجلسة"_s, 7000.0, 1, u"بدون نعناع"_s},
        {u"ملاحظة"_s, 2000.0, 1, u"2 * 1000 بيبسي"_s},
    };
    c.logo = sampleLogo();
    c.deviceName = u"Table 3"_s;
    c.title = u"حساب الطاولة"_s;
    c.showTotal = true;
    c.now = fixedNow();
    return c;
}

// The counterpart without a logo, and with showTotal left at its default; categoryDocument()
// expects no grand total and no thanks line from it. The first row costs 6000 for each of 2, so
// its price cell shows 12000.
ReceiptLayout::Content sampleKitchen() {
    ReceiptLayout::Content c;
    c.lines = {
        {u"برغر لحم"_s, 6000.0, 2, u"بدون بصل"_s},
        {u"بطاطا مقلية"_s, 2000.0, 1, std::nullopt},
    };
    c.deviceName = u"Pc 7"_s;
    c.title = u"طلب المطبخ"_s;
    c.now = fixedNow();
    return c;
}

// Writes the PDF and its picture where a person can look at them.
QString writeArtifacts(const QString& name, const QByteArray& pdf) {
    // Returns the PDF's path, or an empty string if the file cannot be opened or is written short;
    // callers check for the empty string.
    const QDir dir(testsupport::artifactsDir(u"receipts"_s));
    const QString pdfPath = dir.filePath(name + u".pdf"_s);
    QFile f(pdfPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return QString();
    // Closing flushes the buffered bytes to disk, which has to happen before another process reads
    // the file.
    f.close();
    // With -singlefile the tool writes one picture named after the PDF, without a page number in
    // the name. Its exit code is not looked at, so the returned path speaks for the PDF and not
    // for the picture.
    QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"200"_s, u"-singlefile"_s, pdfPath,
                                      dir.filePath(name)});
    return pdfPath;
}

// Keeps the order in which the layout returns the elements, so tests can compare whole columns of
// the table with a list.
QStringList texts(const ReceiptLayout& layout, const QString& role) {
    QStringList out;
    for (const ReceiptElement& e : layout.withRole(role))
        out << e.text;
    return out;
}

// For roles expected exactly once. No match and several matches both give a default element, so a
// repeated role shows up as an empty text or rectangle in the comparison rather than as its first
// occurrence.
ReceiptElement one(const ReceiptLayout& layout, const QString& role) {
    const QList<ReceiptElement> found = layout.withRole(role);
    return found.size() == 1 ? found.first() : ReceiptElement();
}

// Swaps the lines into the kitchen sample, so a test of lines or sums has no logo in the way and
// decides for itself whether totals appear.
ReceiptLayout::Content withLines(const QList<ReceiptLine>& lines, bool showTotal) {
    ReceiptLayout::Content c = sampleKitchen();
    c.lines = lines;
    c.showTotal = showTotal;
    return c;
}

// The page column's own children, top to bottom (table cells left out).
QStringList columnRoles(const ReceiptLayout& layout) {
    // Matching on the prefix with its dot drops table.line and item.name but keeps total.box and
    // count.label, which belong to the column.
    QStringList roles;
    for (const ReceiptElement& e : layout.elements())
        if (!e.role.startsWith(u"table."_s) && !e.role.startsWith(u"item."_s))
            roles << e.role;
    return roles;
}

// The grid has horizontal and vertical lines, so the table's end is the largest bottom edge among
// them and not that of the last element. Without any grid lines the result is 0.
double tableBottom(const ReceiptLayout& layout) {
    double bottom = 0;
    for (const ReceiptElement& e : layout.withRole(u"table.line"_s))
        bottom = std::max(bottom, e.rect.bottom());
    return bottom;
}

} // namespace

// Qt Test runs a slot named like a test plus _data first, then the test once for each row it
// added. QFETCH finds a column by name and type, so the fetched variable must match the addColumn
// call exactly. Each test builds its own content and layout; the class holds no state between
// them.
class TestReceiptLayout final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The thermal picture's black and white: each dot by the rounded-down
    // luminance rule, whatever the row's width (runs of 64 and of 8 dots are
    // judged together), the byte the colour does not use, or the row's gap.
    void blackAndWhiteFollowsTheLuminance_data() {
        // The widths sit on and beside the run lengths of 8 and 64 dots: 63, 64 and 65 give a run
        // one short, a full run, and a full run with one dot left over.
        QTest::addColumn<int>("width");
        for (int w : {1, 7, 8, 9, 63, 64, 65, 130, 512, 576})
            QTest::addRow("%d dots", w) << w;
    }
    void blackAndWhiteFollowsTheLuminance() {
        QFETCH(int, width);
        constexpr int rows = 40;
        // Three extra pixels per row make the stride differ from the width, so code that stepped
        // by width would read a shifted picture from the second row on.
        const int perRow = width + 3;
        // Seeding with the width gives the same pixels on each run, so a failing dot can be
        // reproduced.
        QRandomGenerator random(width);
        // The loop below writes only the first width pixels of a row, so the three in the gap keep
        // this filler value.
        std::vector<quint32> pixels(size_t(perRow) * rows, 0xDEADBEEFu);
        // Greys and colours on both sides of the threshold, the exact edges,
        // pure white with either top byte, and whole white rows.
        const QList<quint32> edges = {0xFFFFFFu, 0x00FFFFFFu | 0xFF000000u,
                                      0xC7C7C7u, 0xC8C8C8u,
                                      0x000000u, 0xFFFFFEu,
                                      0xFF0000u, 0x00FF00u,
                                      0x0000FFu};
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) {
                quint32& p = pixels[size_t(y) * perRow + x];
                const quint32 r = random.bounded(100);
                // Every fifth row is wholly white, and elsewhere about 60 of 100 dots are, which
                // gives long white runs broken at odd places. Whether r is odd picks the top byte,
                // so both forms of white occur. Values 60 to 79 choose from the nine edge colours
                // by remainder, and those twenty values reach all nine; the rest are fully random.
                if (y % 5 == 0 || r < 60)
                    p = (r % 2 ? 0xFF000000u : 0u) | 0xFFFFFFu;
                else if (r < 80)
                    p = edges.at(int(r) % edges.size());
                else
                    p = random.generate();
            }
        // The last argument is the row stride in pixels, gap included, not in bytes.
        const QImage mono = ReceiptRaster::blackAndWhite(pixels.data(), width, rows, perRow);
        QCOMPARE(mono.size(), QSize(width, rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) {
                const quint32 p = pixels[size_t(y) * perRow + x];
                // The weights add up to 1000, so a grey comes out as its own level: 0xC7C7C7 gives
                // 199 and 0xC8C8C8 gives 200. Integer division rounds down, so 0xFFFFFE is 254886
                // / 1000 = 254. The top byte is not used.
                const int luma = (int((p >> 16) & 0xFF) * 299 + int((p >> 8) & 0xFF) * 587 +
                                  int(p & 0xFF) * 114) /
                                 1000;
                // Index 1 is the black dot and index 0 the white one. The comparison is strict, so
                // a luminance equal to blackBelow stays white.
                QVERIFY2(mono.pixelIndex(x, y) == (luma < ReceiptRaster::blackBelow ? 1 : 0),
                         qPrintable(u"dot %1,%2 of colour %3"_s.arg(x).arg(y).arg(p, 8, 16)));
            }
    }

    // The thermal picture draws each text on its own where the PDF groups
    // them by font: the pixels must be the same, glyph for glyph, whatever
    // the receipt holds (a logo, notes, letters outside the font, a long bill
    // whose rows sit close, a discount).
    void pictureDrawsWhatTheDocumentDraws_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("dots");
        const char* names[] = {"bill with logo", "kitchen", "outside the font", "60 lines",
                               "settled"};
        // 576 and 512 dots are two raster widths for the same layout, so each content is drawn at
        // two scales.
        for (int which = 0; which < 5; ++which)
            for (int dots : {576, 512})
                QTest::addRow("%s, %d dots", names[which], dots) << which << dots;
    }
    void pictureDrawsWhatTheDocumentDraws() {
        QFETCH(int, which);
        QFETCH(int, dots);
        ReceiptLayout::Content c = which == 0 ? sampleBill() : sampleKitchen();
        // The added line mixes letters the font has with symbols it lacks, and puts a zero-width
        // space inside a word.
        if (which == 2)
            c.lines.append({u"قهوة ☕"_s, 1500.0, 1, u"سكر\u200Bقليل 🙂"_s});
        if (which == 3) {
            c.lines.clear();
            // The remainders vary the rows: prices run from 0 to 7500, quantities from 0 to 3, and
            // every third row starting with the first has a note. Rows of different height and
            // with zero amounts therefore stand next to each other.
            for (int i = 0; i < 60; ++i)
                c.lines.append({u"صنف، رقم (%1) - مع إضافة"_s.arg(i + 1), 1250.0 * (i % 7), i % 4,
                                i % 3 ? std::nullopt : std::optional(u"بدون سكر، كثير ثلج"_s)});
            c.showTotal = true;
        }
        if (which == 4) {
            c = sampleBill();
            // The values are matched by position and four of them are plain doubles, so swapping
            // two would still compile.
            c.settlement =
                ReceiptLayout::Content::Settlement{1500.0, 10.0, u"زبون دائم"_s, -7.0, 13500.0};
        }
        const ReceiptLayout layout = ReceiptLayout::build(c);
        // Both pictures come from the same layout and width and differ only in the target, so any
        // difference in a dot comes from how the text is drawn.
        const QImage picture = ReceiptRaster::page(layout, dots, ReceiptPainter::Target::Picture);
        const QImage document = ReceiptRaster::page(layout, dots, ReceiptPainter::Target::Document);
        QCOMPARE(picture.size(), document.size());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFFu) != (document.pixel(x, y) & 0xFFFFFFu))
                    QFAIL(qPrintable(u"dot %1,%2: %3 where the grouped drawing has %4"_s.arg(x)
                                         .arg(y)
                                         .arg(picture.pixel(x, y) & 0xFFFFFFu, 6, 16)
                                         .arg(document.pixel(x, y) & 0xFFFFFFu, 6, 16)));
    }

    // The bill as a document: one page of the roll's exact size, the three
    // weights embedded, every text in the text layer.
    void billDocument() {
        const ReceiptLayout layout = ReceiptLayout::build(sampleBill());
        const QByteArray pdf = ReceiptPainter(layout).pdf();
        QVERIFY(!writeArtifacts(u"bill"_s, pdf).isEmpty());

        const QString info = pdfprobe::run(u"pdfinfo"_s, pdf);
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        // The page size is read from the raw file. Latin-1 maps each byte to one character, so the
        // binary streams around the entry cannot upset the decoding.
        const QRegularExpressionMatch box =
            QRegularExpression(u"/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"_s)
                .match(QString::fromLatin1(pdf));
        QVERIFY(box.hasMatch());
        // The sizes are in points, 72 to the inch: 80 / 25.4 * 72 = 226.7717 and 297 / 25.4 * 72 =
        // 841.8898, so the page measures 80 by 297 mm.
        QVERIFY(qAbs(box.captured(1).toDouble() - 226.7716535433071) < 1e-5);
        QVERIFY(qAbs(box.captured(2).toDouble() - 841.8897637795277) < 1e-5);

        const QString fonts = pdfprobe::run(u"pdffonts"_s, pdf);
        QSet<QString> faces;
        // The first two lines of pdffonts output are the column titles and a row of dashes.
        const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
        for (const QString& row : rows) {
            const QStringList cols = row.simplified().split(u' ');
            QVERIFY2(row.contains(u" yes yes yes "_s),
                     qPrintable(row)); // embedded, subset, unicode
            // A subset font's name carries a tag and a plus sign in front, different for each
            // subset; only the part after the plus is compared.
            faces.insert(cols.first().section(u'+', 1));
        }
        // Comparing sets fails both when a weight is missing and when a further font has slipped
        // in, while a face listed twice does no harm.
        QCOMPARE(faces, (QSet<QString>{u"NotoNaskhArabic-Regular"_s, u"NotoNaskhArabic-Medium"_s,
                                       u"NotoNaskhArabic-Bold"_s}));

        const QString text = pdfprobe::text(pdf);
        // The words are written without spaces, because that is how they are looked up in the
        // extracted text: the layout's "Table 3" appears here as Table3. The thanks line also
        // lacks the vowel mark it has in fixedTexts(). New entries need the same form. The date
        // uses Arabic-Indic digits, the clock at the foot Western ones.
        const QStringList expected{
            u"VELTRAGAME"_s, u"Table3"_s,       u"الطاولة"_s,  u"التاريخ"_s,
            u"٢٠٢٤/٠٣/٠٥"_s, u"حسابالطاولة"_s,  u"المنتج"_s,   u"الكمية"_s,
            u"السعر"_s,      u"قهوةتركية"_s,    u"ملاحظة"_s,   u"عددالأشخاص"_s,
            u"01:05:09"_s,   u"بدوننعناع"_s,    u"بيبسي"_s,    u"إجماليالعناصر"_s,
            u"8عنصر"_s,      u"المجموعالكلي"_s, u"15007د.ع"_s, u"شكرالزيارتكم"_s,
            u"تمالطباعة"_s,  u"18:07:09"_s};
        for (const QString& word : expected)
            QVERIFY2(text.contains(word), qPrintable(word + u" missing in "_s + text));
    }

    // Checks the shorter receipt in its finished PDF: the title and the row amount 2 * 6000 =
    // 12000 must be there, the grand total and the thanks line must not.
    void categoryDocument() {
        const ReceiptLayout layout = ReceiptLayout::build(sampleKitchen());
        const QByteArray pdf = ReceiptPainter(layout).pdf();
        QVERIFY(!writeArtifacts(u"kitchen"_s, pdf).isEmpty());
        const QString text = pdfprobe::text(pdf);
        QVERIFY(text.contains(u"طلبالمطبخ"_s));
        QVERIFY(text.contains(u"12000د.ع"_s));
        QVERIFY(!text.contains(u"المجموعالكلي"_s));
        QVERIFY(!text.contains(u"شكرالزيارتكم"_s));
    }

    // Each row gives the complete expected list of roles, so an extra element fails as surely as a
    // missing one. The totals block, thanks line included, hangs on showTotal alone; an empty
    // device name removes the device line without leaving an empty element.
    void columnOrder_data() {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("showTotal");
        QTest::addColumn<QStringList>("roles");
        const QStringList head{u"brand"_s, u"device"_s, u"date"_s, u"title"_s, u"rule"_s};
        const QStringList totals{u"total.rule"_s,  u"count.box"_s, u"count.label"_s,
                                 u"count.value"_s, u"total.box"_s, u"total.label"_s,
                                 u"total.value"_s, u"thanks"_s};
        QTest::newRow("bill") << true << u"Table 3"_s << true
                              << QStringList(QStringList{u"logo"_s} + head + totals +
                                             QStringList{u"printedAt"_s});
        QTest::newRow("category, no logo")
            << false << u"Pc 1"_s << false << QStringList(head + QStringList{u"printedAt"_s});
        QTest::newRow("no device name")
            << false << QString() << false
            << QStringList{u"brand"_s, u"date"_s, u"title"_s, u"rule"_s, u"printedAt"_s};
    }
    void columnOrder() {
        QFETCH(bool, logo);
        QFETCH(QString, device);
        QFETCH(bool, showTotal);
        QFETCH(QStringList, roles);
        ReceiptLayout::Content c = sampleBill();
        if (!logo)
            c.logo.reset();
        c.deviceName = device;
        c.showTotal = showTotal;
        const ReceiptLayout layout = ReceiptLayout::build(c);
        QCOMPARE(columnRoles(layout), roles);
        // Top to bottom, nothing overlapping, all on the page's width.
        double y = -1;
        // The width check covers all elements, while the order check takes only the column's own.
        // Labels and values are left out of it because they lie inside their box and start above
        // its bottom edge. Starting y at -1 lets the first element begin at 0.
        for (const ReceiptElement& e : layout.elements()) {
            QVERIFY2(e.rect.left() >= 0 && e.rect.right() <= ReceiptLayout::pageWidth + 1e-9,
                     qPrintable(e.role));
            if (columnRoles(layout).contains(e.role) && !e.role.endsWith(u".label"_s) &&
                !e.role.endsWith(u".value"_s)) {
                QVERIFY2(e.rect.top() >= y, qPrintable(e.role));
                y = e.rect.bottom();
            }
        }
    }

    // Spaces between the column's children, in points.
    void spacing() {
        ReceiptLayout::Content c = sampleBill();
        const ReceiptLayout bill = ReceiptLayout::build(c);
        // Edges are looked up by role, so each expectation reads as the previous element's bottom
        // plus a gap, whatever height the font gives the text.
        auto top = [&](const ReceiptLayout& l, const QString& r) { return one(l, r).rect.top(); };
        auto bottom = [&](const ReceiptLayout& l, const QString& r) {
            return one(l, r).rect.bottom();
        };
        // The logo takes a square of 75 points and 4 points follow it. The same 79 points come off
        // below when the logo is left out.
        QCOMPARE(top(bill, u"brand"_s), 75.0 + 4.0);
        QCOMPARE(top(bill, u"device"_s), bottom(bill, u"brand"_s) + 2);
        QCOMPARE(top(bill, u"date"_s), bottom(bill, u"device"_s) + 2);
        QCOMPARE(top(bill, u"title"_s), bottom(bill, u"date"_s) + 2 + 2);
        const ReceiptElement rule = one(bill, u"rule"_s);
        QCOMPARE(rule.rect.height(), 1.0);
        // The rule's line is 1 point high in the middle of a 16 point band: 7.5 + 1 + 7.5. That is
        // why the table header is expected at 16 + 4 below the title and not right under the line.
        QCOMPARE(rule.rect.top(), bottom(bill, u"title"_s) + 7.5);
        QCOMPARE(rule.color, QColor(0x607D8B));
        const ReceiptElement header = one(bill, u"table.header.fill"_s);
        QCOMPARE(header.rect.top(), bottom(bill, u"title"_s) + 16 + 4);
        const ReceiptElement totalRule = one(bill, u"total.rule"_s);
        QCOMPARE(totalRule.rect.height(), 2.0);
        // The same band with a 2 point line: 7 + 2 + 7 = 16. Counted from the table's bottom the
        // line starts at 4 + 8 + 7 = 19, and the count box at 4 + 8 + 16 + 6 = 34.
        QCOMPARE(totalRule.rect.top(), tableBottom(bill) + 4 + 8 + 7);
        QCOMPARE(top(bill, u"count.box"_s), tableBottom(bill) + 4 + 8 + 16 + 6);
        QCOMPARE(top(bill, u"total.box"_s), bottom(bill, u"count.box"_s) + 8);
        QCOMPARE(top(bill, u"thanks"_s), bottom(bill, u"total.box"_s) + 12);
        QCOMPARE(top(bill, u"printedAt"_s), bottom(bill, u"thanks"_s) + 6);

        // A category receipt ends with the table, 4 points and the printed-at line.
        c.showTotal = false;
        const ReceiptLayout category = ReceiptLayout::build(c);
        QCOMPARE(top(category, u"printedAt"_s), tableBottom(category) + 4);

        // Leaving out the logo or the device line moves the rest up by exactly that much.
        c.logo = QImage(); // unreadable picture: no logo
        QCOMPARE(top(ReceiptLayout::build(c), u"brand"_s), 0.0);
        c.logo.reset();
        const ReceiptLayout noLogo = ReceiptLayout::build(c);
        QCOMPARE(top(noLogo, u"brand"_s), 0.0);
        QCOMPARE(top(noLogo, u"printedAt"_s), top(category, u"printedAt"_s) - 79);
        // The date sits 2 points under the device line, which sits 2 points under the brand.
        // Taking off only the text's height means both gaps stay, so without a device the date
        // starts 4 points below the brand.
        const double deviceHeight = one(noLogo, u"device"_s).rect.height();
        c.deviceName.clear();
        const ReceiptLayout noDevice = ReceiptLayout::build(c);
        QCOMPARE(top(noDevice, u"date"_s), top(noLogo, u"date"_s) - deviceHeight);
        QCOMPARE(top(noDevice, u"printedAt"_s), top(noLogo, u"printedAt"_s) - deviceHeight);
    }

    // One row per text role with its font, size in points, colour and alignment. A QColor made
    // from a plain RGB number ignores the top byte and is opaque.
    void styles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("font");
        QTest::addColumn<double>("size");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("align");
        const int c = Qt::AlignHCenter, r = Qt::AlignRight, l = Qt::AlignLeft;
        const int regular = int(ReceiptFont::Regular), medium = int(ReceiptFont::Medium),
                  bold = int(ReceiptFont::Bold);
        QTest::newRow("brand") << u"brand"_s << bold << 22.0 << QColor(0x0D47A1) << c;
        QTest::newRow("device") << u"device"_s << medium << 13.0 << QColor(0xD84315) << c;
        QTest::newRow("date") << u"date"_s << regular << 11.0 << QColor(0x616161) << c;
        QTest::newRow("title") << u"title"_s << medium << 13.0 << QColor(Qt::black) << c;
        QTest::newRow("header") << u"table.header"_s << bold << 11.0 << QColor(Qt::black) << c;
        QTest::newRow("name") << u"item.name"_s << medium << 10.0 << QColor(Qt::black) << r;
        QTest::newRow("note") << u"item.note"_s << regular << 9.0 << QColor(0xD32F2F) << r;
        QTest::newRow("qty") << u"item.quantity"_s << medium << 10.0 << QColor(Qt::black) << c;
        QTest::newRow("price") << u"item.price"_s << medium << 10.0 << QColor(Qt::black) << c;
        QTest::newRow("count label") << u"count.label"_s << bold << 11.0 << QColor(0x424242) << r;
        QTest::newRow("count value") << u"count.value"_s << bold << 11.0 << QColor(0x424242) << l;
        QTest::newRow("total label") << u"total.label"_s << bold << 13.0 << QColor(0x0D47A1) << r;
        QTest::newRow("total value") << u"total.value"_s << bold << 14.0 << QColor(0x0D47A1) << l;
        QTest::newRow("thanks") << u"thanks"_s << medium << 12.0 << QColor(0x388E3C) << c;
        QTest::newRow("printed at") << u"printedAt"_s << regular << 9.0 << QColor(0x757575) << c;
    }
    void styles() {
        QFETCH(QString, role);
        QFETCH(int, font);
        QFETCH(double, size);
        QFETCH(QColor, color);
        QFETCH(int, align);
        const ReceiptLayout layout = ReceiptLayout::build(sampleBill());
        const QList<ReceiptElement> found = layout.withRole(role);
        // Without this check a misspelt or vanished role would pass, since the loop over no
        // elements compares nothing.
        QVERIFY(!found.isEmpty());
        for (const ReceiptElement& e : found) {
            QCOMPARE(int(e.font), font);
            QCOMPARE(e.fontSize, size);
            QCOMPARE(e.color, color);
            QCOMPARE(int(e.alignment), align);
        }
    }

    // The device line and the bill's title name the kind; tables, and the
    // walk-in sale, keep the table's words.
    void kindWords_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        // The two PC rows differ in case and must give the same kind, while the name itself is
        // printed as it was typed. A name that is neither PC nor console falls back to the table's
        // words.
        QTest::newRow("PC") << u"Pc 1"_s << u"الحاسوب: Pc 1"_s << u"حساب الحاسوب"_s;
        QTest::newRow("PC, upper case") << u"PC 7"_s << u"الحاسوب: PC 7"_s << u"حساب الحاسوب"_s;
        QTest::newRow("console") << u"Arabia 2"_s << u"البلايستيشن: Arabia 2"_s
                                 << u"حساب البلايستيشن"_s;
        QTest::newRow("table") << u"Table 3"_s << u"الطاولة: Table 3"_s << u"حساب الطاولة"_s;
        QTest::newRow("walk-in") << u"البيع المباشر"_s << u"الطاولة: البيع المباشر"_s
                                 << u"حساب الطاولة"_s;
    }
    void kindWords() {
        QFETCH(QString, device);
        QFETCH(QString, line);
        QFETCH(QString, title);
        QCOMPARE(ReceiptLayout::deviceLineText(device), line);
        // The title is checked on billTitle() alone. The layout prints the title it is given, and
        // the sample's title stays the table's here, so only the device line is followed through
        // build().
        QCOMPARE(ReceiptLayout::billTitle(device), title);
        ReceiptLayout::Content c = sampleBill();
        c.deviceName = device;
        QCOMPARE(one(ReceiptLayout::build(c), u"device"_s).text, line);
    }

    // Compares the sample bill's texts as the layout holds them, with spaces and vowel marks,
    // before any font or PDF extraction touches them.
    void fixedTexts() {
        const ReceiptLayout layout = ReceiptLayout::build(sampleBill());
        QCOMPARE(one(layout, u"brand"_s).text, u"VELTRA GAME"_s);
        QCOMPARE(one(layout, u"brand"_s).letterSpacing, 1.0);
        QCOMPARE(one(layout, u"device"_s).text, u"الطاولة: Table 3"_s);
        QCOMPARE(one(layout, u"date"_s).text, u"التاريخ: ٢٠٢٤/٠٣/٠٥ - ١٨:٠٧"_s);
        QCOMPARE(one(layout, u"title"_s).text, u"حساب الطاولة"_s);
        QCOMPARE(texts(layout, u"table.header"_s),
                 (QStringList{u"المنتج"_s, u"الكمية"_s, u"السعر"_s}));
        QCOMPARE(one(layout, u"count.label"_s).text, u"إجمالي العناصر:"_s);
        QCOMPARE(one(layout, u"total.label"_s).text, u"المجموع الكلي:"_s);
        QCOMPARE(one(layout, u"thanks"_s).text, u"شكراً لزيارتكم"_s);
        QCOMPARE(one(layout, u"printedAt"_s).text, u"تم الطباعة: 18:07:09"_s);
    }

    // The lounge's own name in the brand's place and its phone under it;
    // nothing else moves but by the phone line's height.
    void loungeNameAndPhone() {
        const ReceiptLayout plain = ReceiptLayout::build(sampleBill());
        QVERIFY(plain.withRole(u"phone"_s).isEmpty());
        ReceiptLayout::Content c = sampleBill();
        c.brand = u"صالة النجوم - Star"_s;
        c.phone = u"0770 123 4567"_s;
        const ReceiptLayout own = ReceiptLayout::build(c);
        QCOMPARE(one(own, u"brand"_s).text, u"صالة النجوم - Star"_s);
        QCOMPARE(one(own, u"brand"_s).fontSize, one(plain, u"brand"_s).fontSize);
        QCOMPARE(one(own, u"phone"_s).text, u"هاتف: 0770 123 4567"_s);
        const QStringList roles = columnRoles(own);
        // The phone line must follow the brand directly, ahead of the device line.
        QCOMPARE(roles.indexOf(u"phone"_s), roles.indexOf(u"brand"_s) + 1);
        const double shift = one(own, u"phone"_s).rect.height();
        // The title moves by the phone line's height alone, so the line brings no gap of its own.
        // The difference of sums carries rounding, hence the tolerance.
        QVERIFY(qAbs(one(own, u"title"_s).rect.top() - one(plain, u"title"_s).rect.top() - shift) <
                1e-6);
    }

    // Right to left: item column at the right, widths 2 : 1 : 1.2.
    void tableGeometry() {
        const ReceiptLayout layout = ReceiptLayout::build(sampleKitchen());
        const double w = ReceiptLayout::pageWidth;
        const QList<ReceiptElement> head = layout.withRole(u"table.header"_s);
        QCOMPARE(head.size(), 3);
        QVERIFY(qFuzzyCompare(head[0].rect.right(), w - 4));
        // The shares add up to 2 + 1 + 1.2 = 4.2, and each text loses 4 points of padding on both
        // sides. For a width of 210 the columns would be 100, 50 and 60 and their texts 92, 42 and
        // 52 wide. Index 0 is the rightmost column.
        QVERIFY(qFuzzyCompare(head[0].rect.width(), w * 2 / 4.2 - 8));
        QVERIFY(qFuzzyCompare(head[1].rect.width(), w * 1 / 4.2 - 8));
        QVERIFY(qFuzzyCompare(head[2].rect.width(), w * 1.2 / 4.2 - 8));
        QVERIFY(qFuzzyCompare(head[2].rect.left(), 4.0));
        QCOMPARE(one(layout, u"table.header.fill"_s).color, QColor(0xE0E0E0));
        // Header, two rows: three horizontal lines plus the bottom, four vertical.
        const QList<ReceiptElement> lines = layout.withRole(u"table.line"_s);
        // Three columns need four vertical lines, and three rows need four horizontal ones. The
        // note in the first item adds height to its row but no line.
        QCOMPARE(lines.size(), 4 + 4);
        for (const ReceiptElement& e : lines) {
            // The smaller side is the thickness whether a line runs across or down, so one check
            // serves both directions.
            QCOMPARE(std::min(e.rect.width(), e.rect.height()), 1.0);
            QCOMPARE(e.color, QColor(Qt::black));
        }
    }

    // Checks the two framed boxes and the logo. Labels sit at the right and values at the left,
    // each 12 points in from the box's edge, following the right-to-left reading order.
    void boxes() {
        const ReceiptLayout layout = ReceiptLayout::build(sampleBill());
        const double w = ReceiptLayout::pageWidth;
        const ReceiptElement count = one(layout, u"count.box"_s);
        QCOMPARE(count.rect.left(), 8.0);
        QVERIFY(qFuzzyCompare(count.rect.width(), w - 16));
        QCOMPARE(count.fill, QColor(0xF5F5F5));
        QCOMPARE(count.borderColor, QColor(0xBDBDBD));
        QCOMPARE(count.borderWidth, 1.0);
        QCOMPARE(count.radius, 6.0);
        // An invalid top colour means a plain fill; the total box sets one and runs from it at the
        // top to its fill colour at the bottom.
        QVERIFY(!count.gradientTop.isValid());
        QVERIFY(qFuzzyCompare(one(layout, u"count.label"_s).rect.right(), count.rect.right() - 12));
        QVERIFY(qFuzzyCompare(one(layout, u"count.value"_s).rect.left(), count.rect.left() + 12));

        const ReceiptElement total = one(layout, u"total.box"_s);
        QCOMPARE(total.rect.left(), 8.0);
        QCOMPARE(total.fill, QColor(0xE3F2FD)); // bottom edge
        QCOMPARE(total.gradientTop, QColor(0xBBDEFB));
        QCOMPARE(total.borderColor, QColor(0x42A5F5));
        QCOMPARE(total.borderWidth, 2.0);
        QCOMPARE(total.radius, 8.0);
        const ReceiptElement value = one(layout, u"total.value"_s);
        QVERIFY(qFuzzyCompare(value.rect.left(), total.rect.left() + 12));
        QVERIFY(value.rect.top() >= total.rect.top() + 12 - 1e-9);
        QVERIFY(value.rect.bottom() <= total.rect.bottom() - 12 + 1e-9);

        const ReceiptElement logo = one(layout, u"logo"_s);
        // The 120 by 60 picture is scaled to the full width of the 75 point square, giving 75 by
        // 37.5. Centring leaves (75 - 37.5) / 2 = 18.75 above it.
        QCOMPARE(logo.rect, QRectF((w - 75) / 2, 18.75, 75, 37.5)); // 2:1 image fitted, centred
    }

    // An absent note and an empty one look the same on paper. A note normally gets a prefix, but
    // an item whose own name is that prefix word shows its note bare, so the word is not printed
    // twice.
    void notes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << u"شاي"_s << std::optional<QString>() << QString();
        QTest::newRow("empty") << u"شاي"_s << std::optional<QString>(u""_s) << QString();
        QTest::newRow("prefixed") << u"شاي"_s << std::optional<QString>(u"بارد"_s)
                                  << u"ملاحظة: بارد"_s;
        QTest::newRow("note line alone")
            << u"ملاحظة"_s << std::optional<QString>(u"2 * 1000"_s) << u"2 * 1000"_s;
        QTest::newRow("note line empty")
            << u"ملاحظة"_s << std::optional<QString>(u""_s) << QString();
    }
    void notes() {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, note);
        QFETCH(QString, shown);
        const ReceiptLayout layout =
            ReceiptLayout::build(withLines({{name, 1000.0, 1, note}}, false));
        QCOMPARE(texts(layout, u"item.name"_s), QStringList{name});
        // An empty expectation means no note element at all, not an element with empty text.
        QCOMPARE(texts(layout, u"item.note"_s),
                 shown.isEmpty() ? QStringList() : QStringList{shown});
    }

    // Amounts are cut to whole numbers, not rounded, and only when they are written out: 3 * 2.5 =
    // 7.5 shows as 7. The total adds the uncut amounts, so two lines of 0.6 each show 0 while
    // their total of 1.2 shows 1. The count adds quantities, not lines: 2 + 1 + 4 = 7.
    void amounts_data() {
        QTest::addColumn<QList<double>>("prices");
        QTest::addColumn<QList<qint64>>("quantities");
        QTest::addColumn<QStringList>("lineTexts");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("total");
        QTest::newRow("3 at 2.5") << QList<double>{2.5} << QList<qint64>{3}
                                  << QStringList{u"7 د.ع"_s} << u"3 عنصر"_s << u"7 د.ع"_s;
        QTest::newRow("fractions add up before truncation")
            << QList<double>{0.6, 0.6} << QList<qint64>{1, 1} << QStringList{u"0 د.ع"_s, u"0 د.ع"_s}
            << u"2 عنصر"_s << u"1 د.ع"_s;
        QTest::newRow("count is the sum of quantities")
            << QList<double>{1500.0, 3000.0, 250.0} << QList<qint64>{2, 1, 4}
            << QStringList{u"3000 د.ع"_s, u"3000 د.ع"_s, u"1000 د.ع"_s} << u"7 عنصر"_s
            << u"7000 د.ع"_s;
        QTest::newRow("just under a whole")
            << QList<double>{1999.99} << QList<qint64>{1} << QStringList{u"1999 د.ع"_s}
            << u"1 عنصر"_s << u"1999 د.ع"_s;
        QTest::newRow("priced zero") << QList<double>{0.0} << QList<qint64>{1}
                                     << QStringList{u"0 د.ع"_s} << u"1 عنصر"_s << u"0 د.ع"_s;
    }
    void amounts() {
        QFETCH(QList<double>, prices);
        QFETCH(QList<qint64>, quantities);
        QFETCH(QStringList, lineTexts);
        QFETCH(QString, count);
        QFETCH(QString, total);
        QList<ReceiptLine> lines;
        // Prices and quantities are parallel lists, so each row must give both the same length.
        for (int i = 0; i < prices.size(); ++i)
            lines.append({u"صنف"_s, prices[i], quantities[i], std::nullopt});
        const ReceiptLayout layout = ReceiptLayout::build(withLines(lines, true));
        QCOMPARE(texts(layout, u"item.price"_s), lineTexts);
        QStringList qty;
        for (qint64 q : quantities)
            qty << QString::number(q);
        QCOMPARE(texts(layout, u"item.quantity"_s), qty);
        QCOMPARE(one(layout, u"count.value"_s).text, count);
        QCOMPARE(one(layout, u"total.value"_s).text, total);
    }

    // Letters the receipt font lacks (a cashier may type an emoji in a note)
    // must not lose the rest of the receipt.
    void textOutsideTheFont() {
        ReceiptLayout::Content c = sampleKitchen();
        c.lines.append({u"قهوة ☕"_s, 1500.0, 1, u"سكر\u200Bقليل 🙂"_s});
        const QByteArray pdf = ReceiptPainter(ReceiptLayout::build(c)).pdf();
        QVERIFY(!writeArtifacts(u"kitchen_emoji"_s, pdf).isEmpty());
        const QString text = pdfprobe::text(pdf);
        // The words come from the new line, from an older line and from the title, which shows
        // that the text before and after the missing letters survives.
        for (const QString& word : {u"قهوة"_s, u"1500د.ع"_s, u"برغرلحم"_s, u"طلبالمطبخ"_s})
            QVERIFY2(text.contains(word), qPrintable(word + u" missing in "_s + text));
    }

    // A bill too long for the roll's page still comes out as one page with
    // its total, drawn smaller.
    void longBillStaysOnePage() {
        QList<ReceiptLine> lines;
        for (int i = 0; i < 60; ++i)
            lines.append({u"صنف رقم "_s + QString::number(i + 1), 1000.0, 1, std::nullopt});
        const ReceiptLayout layout = ReceiptLayout::build(withLines(lines, true));
        QVERIFY(layout.contentHeight() > ReceiptLayout::pageHeight);
        // Shrinking applies only when the content is higher than the page. The sample bill at the
        // end fits and must keep a scale of exactly 1, so short receipts are not altered.
        QVERIFY(layout.fitScale() < 1.0);
        const QByteArray pdf = ReceiptPainter(layout).pdf();
        QVERIFY(!writeArtifacts(u"bill_60_lines"_s, pdf).isEmpty());
        QVERIFY(pdfprobe::run(u"pdfinfo"_s, pdf).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
        // 60 lines at 1000 each make 60000, and finding it in the text shows that the end of the
        // bill is still on the page.
        QVERIFY(pdfprobe::text(pdf).contains(u"60000د.ع"_s));
        QCOMPARE(ReceiptLayout::build(sampleBill()).fitScale(), 1.0);
    }
};

// The guiless main creates only a QCoreApplication, so layout, PDF and raster drawing have to work
// without a QGuiApplication or a display. The class with Q_OBJECT is defined in a source file,
// which is why its generated .moc is included at the end.
QTEST_GUILESS_MAIN(TestReceiptLayout)
#include "tst_receipt_layout.moc"
