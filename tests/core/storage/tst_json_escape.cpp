// The JSON string escaper: the vector path writes the same bytes as the
// portable one for every byte at every place around its 8- and 32-byte
// steps, and what it writes parses back to the text.
#include "core/storage/json_escape.h"

#include <QRandomGenerator>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string quoted(const std::string& text, bool vector) {
    std::string out(jsonescape::maxEscapedSize(text.size()) + 16, '\0');
    const std::size_t n = vector ? jsonescape::writeQuoted(text, out.data())
                                 : jsonescape::writeQuotedPortable(text, out.data());
    out.resize(n);
    return out;
}

} // namespace

class TestJsonEscape final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownForms_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray("\"\"");
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("named controls")
            << QByteArray("\n\r\t\b\f") << QByteArray("\"\\n\\r\\t\\b\\f\"");
        QTest::newRow("other controls")
            << QByteArray("\x01\x1f\x7f", 3) << QByteArray("\"\\u0001\\u001f\x7f\"");
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
        QTest::newRow("arabic untouched")
            << QByteArray("نرگيلة (تفاحتين)") << QByteArray("\"نرگيلة (تفاحتين)\"");
    }
    void knownForms() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        const std::string s = text.toStdString();
        QCOMPARE(QByteArray::fromStdString(quoted(s, true)), expected);
        QCOMPARE(QByteArray::fromStdString(quoted(s, false)), expected);
        // The same inside a long run, so the vector steps meet it.
        const std::string pad(40, 'x');
        const QByteArray inner = expected.mid(1, expected.size() - 2);
        QCOMPARE(QByteArray::fromStdString(quoted(pad + s + pad, true)),
                 QByteArray('"' + QByteArray::fromStdString(pad) + inner +
                            QByteArray::fromStdString(pad) + '"'));
    }

    // Every byte value at every place in a 70-byte run of JSON-like text.
    void everyByteAtEveryPlace() {
        const std::string base = "{\"name\":\"شاي\",\"price\":1000.0,\"note\":\"x\\y\"},{\"q\":2}";
        for (int at = 0; at < int(base.size()); ++at) {
            for (int c = 0; c < 256; ++c) {
                std::string s = base;
                s[std::size_t(at)] = char(c);
                if (quoted(s, true) != quoted(s, false))
                    QFAIL(qPrintable(QStringLiteral("differs for byte %1 at %2").arg(c).arg(at)));
            }
        }
    }

    void randomTextParsesBack() {
        QRandomGenerator rng(2024);
        static const char* pieces[] = {"\"",   "\\",        "\n",
                                       "\x01", "abc",       "شاي بالحليب",
                                       "🎮",    "{\"k\":1}", "                                "};
        for (int round = 0; round < 3000; ++round) {
            std::string s;
            const int n = int(rng.bounded(0, 40));
            for (int i = 0; i < n; ++i)
                s += pieces[rng.bounded(int(std::size(pieces)))];
            const std::string v = quoted(s, true);
            QCOMPARE(v, quoted(s, false));
            QCOMPARE(nlohmann::json::parse(v).get<std::string>(), s);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonEscape)
#include "tst_json_escape.moc"
