#include "ui/common/icon_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

// Every glyph named in ui/common/icons.h must exist in the packaged icon font,
// or the screens would show empty boxes.
class TestIconFont final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNamedGlyphExists() {
        QFile header(QStringLiteral(VELTRA_SOURCE_DIR "/src/ui/common/icons.h"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(header.readAll());
        const QRawFont font = QRawFont::fromFont(IconFont::font(32));
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), IconFont::family());
        static const QRegularExpression entry(u"char16_t (\\w+) = 0x([0-9a-fA-F]{4});"_s);
        int count = 0;
        for (const auto& m : entry.globalMatch(text)) {
            const char16_t code = static_cast<char16_t>(m.captured(2).toUInt(nullptr, 16));
            QVERIFY2(font.supportsCharacter(QChar(code)), qPrintable(m.captured(1)));
            ++count;
        }
        QVERIFY(count > 30);
    }

    void packagedAssetsArePresent_data() {
        QTest::addColumn<QString>("path");
        for (const char* p : {"pc.png", "arabia.png", "table.png", "re.png", "logo.png",
                              "fonts/VeltraSans-Regular.ttf", "fonts/VeltraSans-Bold.ttf",
                              "fonts/NotoSans-Regular.ttf", "fonts/NotoSans-Bold.ttf"})
            QTest::newRow(p) << QString(u":/assets/"_s + QLatin1String(p));
    }
    void packagedAssetsArePresent() {
        QFETCH(QString, path);
        QVERIFY(QFile::exists(path));
    }

    void screenFontsAreRegistered() {
        IconFont::ensureLoaded();
        QVERIFY(QFontDatabase::families().contains(u"Veltra Sans"_s));
        QVERIFY(QFontDatabase::families().contains(u"Noto Sans"_s));
    }

    // Every screen text is drawn from the one font: Arabic, Latin, digits and
    // the punctuation the screens use, so none needs a second font loaded.
    void theScreenFontHoldsArabicAndLatin_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("arabic") << u"ملء الشاشة، إعدادات؛ الفاتورة (نسخة) ١٢٣"_s;
        QTest::newRow("latin") << u"VELTRA GAMING - Gaming Cafe Manager: PlayStation, BUSY"_s;
        QTest::newRow("digits and signs") << u"0123456789 .,:;-+/%()[]#&*@'\"?!×–—•"_s;
        QTest::newRow("latin accents") << u"Café Señor Über Ça"_s;
    }
    void theScreenFontHoldsArabicAndLatin() {
        QFETCH(QString, text);
        IconFont::ensureLoaded();
        const QRawFont regular = QRawFont::fromFont(QFont(u"Veltra Sans"_s));
        QFont boldFont(u"Veltra Sans"_s);
        boldFont.setBold(true);
        const QRawFont bold = QRawFont::fromFont(boldFont);
        QVERIFY(regular.isValid() && bold.isValid());
        QCOMPARE(regular.familyName(), u"Veltra Sans"_s);
        QCOMPARE(bold.familyName(), u"Veltra Sans"_s);
        for (const QChar c : text) {
            if (c.isSpace())
                continue;
            QVERIFY2(regular.supportsCharacter(c), qPrintable(QString(c)));
            QVERIFY2(bold.supportsCharacter(c), qPrintable(QString(c)));
        }
    }
};

QTEST_MAIN(TestIconFont)
#include "tst_icon_font.moc"
