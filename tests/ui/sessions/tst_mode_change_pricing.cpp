#include "core/journal/day_close.h"
#include "core/preferences/preference_keys.h"
#include "core/printing/pdf_probe.h"
#include "core/printing/receipt_layout.h"
#include "core/printing/receipt_raster.h"
#include "core/state/mode_change_pricing.h"
#include "core/storage/preferences.h"
#include "support/modal_answer.h"
#include "support/test_support.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/toggle_switch.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/control_tab.h"
#include "ui/settings/prices_settings_screen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

// The owner's choice of pricing a console's mode switch from the switch on,
// against the default of the whole session at the new mode, on the same
// session driven through the real screens: the choice flipped on the prices
// screen, the switch made with the device screen's mode button, the amount
// on the device screen and the grid, the printed bill, the emptying question,
// the journal and the day's takings.
class TestModeChangePricing final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::JournalFixture> {
        Screen() : DeviceScreen(u"Arabia 1"_s) {}
        AppState& s() const { return f.state(); }
    };

    static ToggleSwitch* pricingSwitch(QWidget* prices) {
        return prices->findChild<ToggleSwitch*>(u"modeChangePricingSwitch"_s);
    }
    static QString hint(QWidget* prices) {
        auto* l = prices->findChild<QLabel*>(u"modeChangePricingHint"_s);
        return l ? l->text() : u"<no hint>"_s;
    }

    // The owner opens the prices screen, goes to the consoles' page, sets the
    // switch and goes back.
    static void choose(PageStack& stack, const testsupport::JournalFixture& f, bool segments) {
        auto* prices = new PricesSettingsScreen(f.ctx());
        stack.push(prices);
        auto* tabs = prices->findChild<IconTabBar*>(u"pricesTabs"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        ToggleSwitch* toggle = pricingSwitch(prices);
        QVERIFY(toggle);
        QTRY_VERIFY(toggle->isVisible());
        if (toggle->isChecked() != segments)
            QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->isChecked(), segments);
        clickIn(prices, u"cancelPricesButton"_s);
        QTRY_VERIFY(stack.top() != prices);
    }

    static QString compact(QString s) { return s.remove(u' ').remove(u'\n'); }
    static bool hasAmount(const QString& text, const QString& amount) {
        const QString c = compact(text);
        return c.contains(amount + u"د.ع"_s) || c.contains(u"د.ع"_s + amount);
    }

    // Kept for a person to look at: the PDF and its picture.
    static void keep(const QString& name, const QByteArray& pdf) {
        const QDir dir(testsupport::artifactsDir(u"bills"_s));
        const QString path = dir.filePath(name + u".pdf"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(pdf);
        f.close();
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"200"_s, u"-singlefile"_s, path,
                                          dir.filePath(name)});
    }

private Q_SLOTS:
    // The switch on the consoles' page stores and applies the choice as it
    // is flipped, whatever the page's own save; it opens showing what is
    // stored.
    void theOwnersChoiceOnThePricesScreen() {
        Screen sc;
        AppState& s = sc.s();
        Preferences& prefs = Preferences::instance();
        auto* prices = new PricesSettingsScreen(sc.f.ctx());
        sc.stack.push(prices);
        auto* tabs = prices->findChild<IconTabBar*>(u"pricesTabs"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ToggleSwitch* toggle = pricingSwitch(prices);
        QVERIFY(toggle);
        QTRY_VERIFY(toggle->isVisible());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(hint(prices),
                 u"عند تغيير الوضع (فردي/زوجي) تُحسب الجلسة كلها بسعر الوضع الجديد."_s);
        QVERIFY(!prefs.contains(prefkeys::modeChangePricing.key()));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QCOMPARE(prefs.getString(prefkeys::modeChangePricing.key()),
                 std::optional<QString>(u"segments"_s));
        QVERIFY(s.modeChangePricing().segments);
        QCOMPARE(
            hint(prices),
            u"عند تغيير الوضع يُحسب ما لُعب قبله بسعر الوضع السابق وما بعده بسعر الوضع الجديد، ويظهر كل جزء في الفاتورة."_s);

        // "إلغاء" leaves the prices as they were, not the choice.
        clickIn(prices, u"cancelPricesButton"_s);
        QTRY_COMPARE(sc.stack.top(), sc.details);
        QVERIFY(s.modeChangePricing().segments);

        auto* again = new PricesSettingsScreen(sc.f.ctx());
        sc.stack.push(again);
        QVERIFY(pricingSwitch(again)->isChecked());
        // Space on the focused switch, as from the keyboard.
        pricingSwitch(again)->setFocus();
        QTest::keyClick(pricingSwitch(again), Qt::Key_Space);
        QVERIFY(!pricingSwitch(again)->isChecked());
        QVERIFY(!prefs.contains(prefkeys::modeChangePricing.key()));
        QVERIFY(!s.modeChangePricing().segments);
    }

    // 30 minutes single, the mode button, 45 minutes multi on Arabia 1 (2000
    // single, 3000 multi an hour): 1000 + 2250 = 3250 from the switch on,
    // 75 minutes at 3000 = 3750 by default.
    void sameSessionUnderBothChoices_data() {
        QTest::addColumn<bool>("segments");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("playLines");
        QTest::addColumn<QList<double>>("playPrices");
        QTest::newRow("default: the whole session at the new mode")
            << false << u"3750"_s << QStringList{u"الوضع: زوجي | الوقت: 01:15:00"_s}
            << QList<double>{3750.0};
        QTest::newRow("from the switch on")
            << true << u"3250"_s
            << QStringList{u"الوضع: فردي | الوقت: 30:00"_s, u"الوضع: زوجي | الوقت: 45:00"_s}
            << QList<double>{1000.0, 2250.0};
    }
    void sameSessionUnderBothChoices() {
        QFETCH(bool, segments);
        QFETCH(QString, amount);
        QFETCH(QStringList, playLines);
        QFETCH(QList<double>, playPrices);
        Screen sc;
        AppState& s = sc.s();
        choose(sc.stack, sc.f, segments);
        QCOMPARE(sc.stack.top(), sc.details);
        s.addOrders(u"Arabia 1"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}}});

        clickIn(sc.details, u"startStopButton"_s);
        QVERIFY(s.isRunning(u"Arabia 1"_s));
        for (int i = 0; i < 1800; ++i)
            s.tickSession(u"Arabia 1"_s);
        auto* modeButton = sc.details->findChild<QPushButton*>(u"modeSwitchButton"_s);
        QCOMPARE(modeButton->text(), u"تغيير إلى زوجي"_s);
        clickIn(sc.details, u"modeSwitchButton"_s);
        QCOMPARE(s.getMode(u"Arabia 1"_s), u"multi"_s);
        for (int i = 0; i < 2700; ++i)
            s.tickSession(u"Arabia 1"_s);

        // The device screen's price, and the busy card on the grid.
        QCOMPARE(sc.details->findChild<QLabel*>(u"priceLabel"_s)->text(), amount + u" دينار"_s);
        PageStack home;
        auto* grid = new DeviceGrid(sc.f.ctx(), DeviceType::Arabia);
        home.push(grid);
        home.resize(1280, 800);
        home.show();
        auto* card = grid->findChild<DeviceCard*>(u"deviceCard:Arabia 1"_s);
        QVERIFY(card);
        const double bill = amount.toDouble() + 4000.0;
        QCOMPARE(card->sessionAmount(), QString::number(bill, 'f', 0) + u" د.ع"_s);

        // The bill: a line per stretch (one line by default), then the order.
        const QList<OrderItem> items =
            ControlTab::billItems(s, u"Arabia 1"_s, LocalDateTime::now());
        QCOMPARE(items.size(), playLines.size() + 1);
        double total = 0.0;
        for (qsizetype i = 0; i < playLines.size(); ++i) {
            QCOMPARE(items.at(i).name, u"جهاز"_s);
            QCOMPARE(items.at(i).notes, std::optional<QString>(playLines.at(i)));
            QCOMPARE(items.at(i).price, playPrices.at(i));
            QCOMPARE(items.at(i).quantity, qint64(1));
        }
        for (const OrderItem& item : items)
            total += item.price * static_cast<double>(item.quantity);
        QCOMPARE(total, bill);

        sc.details->findChild<QTabBar*>(u"deviceTabs"_s)->setCurrentIndex(2);
        clickIn(sc.details->controlTab(), u"printBillButton"_s);
        QTRY_COMPARE(sc.f.printed().jobs().size(), 1);
        const QByteArray pdf = sc.f.printed().jobs().first().pdf;
        keep(segments ? u"bill-mode-stretches"_s : u"bill-mode-whole"_s, pdf);
        const QString text = pdfprobe::text(pdf);
        for (double p : playPrices)
            QVERIFY2(hasAmount(text, QString::number(p, 'f', 0)), qPrintable(text));
        QVERIFY2(hasAmount(text, QString::number(bill, 'f', 0)), qPrintable(text));
        QCOMPARE(compact(text).contains(u"فردي"_s), segments);
        QVERIFY2(compact(text).contains(u"زوجي"_s), qPrintable(text));
        // The thermal printer's picture of the same bill, to look at.
        ReceiptLayout::Content content;
        for (const OrderItem& item : items)
            content.lines.append({item.name, item.price, item.quantity, item.notes});
        content.deviceName = u"Arabia 1"_s;
        content.title = u"حساب الطاولة"_s;
        content.showTotal = true;
        content.now = QDateTime::currentDateTime();
        ReceiptRaster::render(ReceiptLayout::build(content), 576)
            .save(testsupport::artifactsDir(u"bills"_s) + u"/thermal-"_s +
                  (segments ? u"bill-mode-stretches"_s : u"bill-mode-whole"_s) + u".png"_s);

        // The emptying question charges the same and names the stretches.
        QMap<QString, QString> asked;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                if (!l->objectName().isEmpty() && l->isVisible())
                    asked.insert(l->objectName(), l->text());
            auto* accept = d->findChild<QPushButton*>(u"confirmAccept"_s);
            QTest::mouseClick(accept, Qt::LeftButton);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QCOMPARE(asked.value(u"dueAmountPlay"_s), amount + u" د.ع"_s);
        QCOMPARE(asked.value(u"dueAmountTotal"_s), QString::number(bill, 'f', 0) + u" د.ع"_s);
        QCOMPARE(asked.value(u"duePlayLabel"_s),
                 segments ? u"اللعب (01:15:00 — فردي 30:00، زوجي 45:00)"_s : u"اللعب (01:15:00)"_s);

        // The journal keeps what the bill charged, split the same way.
        QTRY_COMPARE(sc.stack.top(), sc.below);
        const QList<JournalEntry> entries = sc.f.journal->entriesAfter(0, 100);
        QCOMPARE(entries.size(), 1);
        const JournalEntry& e = entries.first();
        QCOMPARE(e.type, JournalEntry::Type::Session);
        QCOMPARE(e.playSeconds, qint64(4500));
        QCOMPARE(e.playPrice, amount.toDouble());
        QCOMPARE(e.total, total);
        QCOMPARE(e.toJson().contains("segments"), segments);
        if (segments)
            QCOMPARE(e.segments, (QList<PricedSegment>{{u"single"_s, 1800, 1000.0},
                                                       {u"multi"_s, 2700, 2250.0}}));
        const DayCloseFigures day = DayClose::openDay(*sc.f.journal);
        QCOMPARE(day.totals.sessions.playIncome, amount.toDouble());
        QCOMPARE(day.totals.takings(), total);
        QVERIFY(s.getDeviceData(u"Arabia 1"_s).modeSegments.isEmpty());

        // A copy of the last bill prints the same lines.
        const QList<OrderItem> copy = ControlTab::billItems(e);
        QCOMPARE(copy.size(), items.size());
        for (qsizetype i = 0; i < copy.size(); ++i) {
            QCOMPARE(copy.at(i).notes, items.at(i).notes);
            QCOMPARE(copy.at(i).price, items.at(i).price);
        }
    }
};

QTEST_MAIN(TestModeChangePricing)
#include "tst_mode_change_pricing.moc"
