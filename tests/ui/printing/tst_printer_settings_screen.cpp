#include "support/catalogue_fixture.h"
#include "ui/common/message_bar.h"
#include "ui/common/toggle_switch.h"
#include "ui/printing/printer_categories_dialog.h"
#include "ui/printing/printer_settings_screen.h"

#include "support/screen_checks.h"
#include "ui/common/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using testsupport::click;
using testsupport::typeInto;

namespace {

// A store whose commits can be made to fail, to see a failed save on screen.
class SwitchablePreferences final : public Preferences {
public:
    std::optional<bool> getBool(const QString& k) const override { return m_inner->getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return m_inner->getInt(k); }
    std::optional<QString> getString(const QString& k) const override {
        return m_inner->getString(k);
    }
    void setBool(const QString& k, bool v) override { m_inner->setBool(k, v); }
    void setInt(const QString& k, qint64 v) override { m_inner->setInt(k, v); }
    void setString(const QString& k, const QString& v) override { m_inner->setString(k, v); }
    bool contains(const QString& k) const override { return m_inner->contains(k); }
    void remove(const QString& k) override { m_inner->remove(k); }
    bool commit() override { return !failing; }

    bool failing = false;

private:
    std::unique_ptr<Preferences> m_inner = makeMemoryPreferences();
};

QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Opens the drop-down with a click and picks the entry with the keyboard, as
// a person would.
void choose(QWidget* root, const QString& name, const QString& text) {
    auto* combo = root->findChild<QComboBox*>(name);
    QVERIFY2(combo, qPrintable(name));
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    combo->ensurePolished();
    if (auto* area = root->findChild<QScrollArea*>(u"printerSettingsArea"_s))
        area->ensureWidgetVisible(combo);
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    QAbstractItemView* view = combo->view();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentText(), text);
}

} // namespace

class TestPrinterSettingsScreen final : public QObject {
    Q_OBJECT

    struct Open {
        Open() = default;
        explicit Open(std::unique_ptr<Preferences> prefs) : f(std::move(prefs)) {}
        testsupport::CatalogueFixture f;
        PrinterSettingsScreen* s = nullptr;
        void open() {
            s = new PrinterSettingsScreen(f.ctx());
            f.stack.push(s);
        }
        QStringList chips(const QString& key) const {
            QStringList out;
            const QString prefix = u"printerChip_"_s + key + u'_';
            for (QLabel* l : s->findChildren<QLabel*>())
                if (l->objectName().startsWith(prefix) && l->isVisibleTo(s))
                    out << l->text();
            return out;
        }
        QString label(const QString& name) const {
            auto* l = s->findChild<QLabel*>(name);
            return l ? l->text() : u"<none>"_s;
        }
        PrinterCategoriesDialog* manage(const QString& key) const {
            click(s, u"printerManage_"_s + key);
            return testsupport::openDialog<PrinterCategoriesDialog>(s);
        }
        QString message() const {
            auto* bar = s->window()->findChild<MessageBar*>(u"messageBar"_s);
            return bar ? bar->text() : QString();
        }
    };

    // Ticks the categories in the printer's dialog and saves it; waits until
    // the save has been stored and read back.
    static void assign(Open& o, const QString& key, const QStringList& tick) {
        PrinterCategoriesDialog* d = o.manage(key);
        QVERIFY(d);
        for (const QString& c : tick)
            click(d, u"categoryCheck_"_s + c);
        click(d, u"categoriesSave"_s);
        QTRY_VERIFY(!testsupport::openDialog<PrinterCategoriesDialog>(o.s));
        QCOMPARE(o.message(), u"تم حفظ أقسام الطابعة بنجاح"_s);
    }

private Q_SLOTS:
    void cardsInOrderWithTextsAndLoadedSwitches() {
        Open o;
        o.open();
        QCOMPARE(o.label(u"printerSettingsTitle"_s), u"إعدادات الطابعات"_s);
        QCOMPARE(o.label(u"printerIntroTitle"_s), u"إدارة الطابعات المتقدمة"_s);
        const QStringList keys{u"kitchen"_s, u"barista"_s, u"cashier"_s, u"shisha"_s, u"backup"_s};
        const QStringList titles{u"طابعة المطبخ"_s, u"طابعة الباريستا"_s, u"طابعة الكاشير"_s,
                                 u"طابعة الأراكيل"_s, u"طابعة احتياطية"_s};
        const QStringList names{u"طابعة المطبخ الرئيسية"_s, u"طابعة الباريستا"_s,
                                u"طابعة الكاشير"_s, u"طابعة الأراكيل"_s, u"طابعة احتياطية"_s};
        int lastY = -1;
        for (int i = 0; i < keys.size(); ++i) {
            auto* card = o.s->findChild<QWidget*>(u"printerCard_"_s + keys[i]);
            QVERIFY(card);
            QVERIFY2(card->y() > lastY, qPrintable(keys[i]));
            lastY = card->y();
            QCOMPARE(o.label(u"printerTitle_"_s + keys[i]), titles[i]);
            auto* sw = o.s->findChild<ToggleSwitch*>(u"printerSwitch_"_s + keys[i]);
            // Every printer prints by default except the backup one.
            QCOMPARE(sw->isChecked(), keys[i] != u"backup"_s);
            auto* name = o.s->findChild<QLineEdit*>(u"printerName_"_s + keys[i]);
            QCOMPARE(name->text(), names[i]);
            QCOMPARE(name->isVisibleTo(o.s), keys[i] != u"backup"_s);
        }
        QCOMPARE(o.label(u"printerCategoriesTitle_kitchen"_s), u"الأقسام المخصصة (0)"_s);
        QCOMPARE(o.label(u"printerNoCategories_kitchen"_s), u"لا توجد أقسام مخصصة لهذه الطابعة"_s);
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s)->placeholderText(),
                 u"192.168.1.100"_s);
        QVERIFY(!o.s->findChild<ToggleSwitch*>(u"networkSwitch"_s)->isChecked());
    }

    void loadShowsStoredMappingInItsOrder() {
        Open o;
        o.f.state().addNewCategory(u"مشروبات"_s);
        o.f.state().addNewCategory(u"عصائر"_s);
        o.f.state().addNewCategory(u"مأكولات"_s);
        o.f.printer().updatePrinterSettings(PrinterSettings{},
                                            CategoryMapping{{u"عصائر"_s, u"barista"_s},
                                                            {u"مأكولات"_s, u"kitchen"_s},
                                                            {u"مشروبات"_s, u"barista"_s},
                                                            {u"قديم"_s, u"printer-gone"_s}});
        o.open();
        QCOMPARE(o.chips(u"barista"_s), (QStringList{u"عصائر"_s, u"مشروبات"_s}));
        QCOMPARE(o.s->categoriesOf(u"barista"_s), (QStringList{u"عصائر"_s, u"مشروبات"_s}));
        QCOMPARE(o.chips(u"kitchen"_s), QStringList{u"مأكولات"_s});
        QCOMPARE(o.label(u"printerCategoriesTitle_barista"_s), u"الأقسام المخصصة (2)"_s);
    }

    void categoryDialogCountsAndBadges() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات ساخنة"_s, u"شاي بالحليب"_s, 1500);
        o.f.state().addItemToCategory(u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 2500);
        o.f.state().addNewCategory(u"نرگيلة (تفاحتين)"_s);
        o.open();
        PrinterCategoriesDialog* d = o.manage(u"barista"_s);
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(u"categoriesDialogTitle"_s)->text(),
                 u"أقسام طابعة الباريستا"_s);
        auto count = [d] { return d->findChild<QLabel*>(u"categoriesCount"_s)->text(); };
        QCOMPARE(count(), u"0 من 2 أقسام محددة"_s);
        QCOMPARE(d->findChild<QLabel*>(u"categoryBadge_مشروبات ساخنة"_s)->text(), u"2"_s);
        QVERIFY(!d->findChild<QLabel*>(u"categoryBadge_نرگيلة (تفاحتين)"_s));
        click(d, u"categoryCheck_نرگيلة (تفاحتين)"_s);
        click(d, u"categoryCheck_مشروبات ساخنة"_s);
        QCOMPARE(count(), u"2 من 2 أقسام محددة"_s);
        click(d, u"categoryCheck_نرگيلة (تفاحتين)"_s);
        QCOMPARE(count(), u"1 من 2 أقسام محددة"_s);
        // Cancel changes nothing.
        click(d, u"categoriesCancel"_s);
        QTRY_VERIFY(!testsupport::openDialog<PrinterCategoriesDialog>(o.s));
        QVERIFY(o.s->categoriesOf(u"barista"_s).isEmpty());
        QVERIFY(o.f.printer().categoryToPrinter().isEmpty());
    }

    void tickedForKitchenAndBackupIsStoredAsBackup() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        o.open();
        // The backup printer's card shows its categories only while it prints.
        click(o.s, u"printerSwitch_backup"_s);
        assign(o, u"kitchen"_s, {u"مشروبات"_s});
        QCOMPARE(o.f.storedMapping(), u"{\"مشروبات\":\"kitchen\"}"_s);
        QCOMPARE(o.chips(u"kitchen"_s), QStringList{u"مشروبات"_s});
        assign(o, u"backup"_s, {u"مشروبات"_s});
        QCOMPARE(o.f.storedMapping(), u"{\"مشروبات\":\"backup\"}"_s);
        QCOMPARE(o.chips(u"backup"_s), QStringList{u"مشروبات"_s});
        QVERIFY(o.chips(u"kitchen"_s).isEmpty());
        QVERIFY(Preferences::instance().getBool(u"print_backup_receipts"_s).value());
    }

    void laterPrinterWins_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("stored");
        QTest::newRow("water pipe over cashier") << u"shisha"_s << u"cashier"_s << u"shisha"_s;
        QTest::newRow("cashier over barista") << u"cashier"_s << u"barista"_s << u"cashier"_s;
    }
    void laterPrinterWins() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, stored);
        Open o;
        o.f.state().addNewCategory(u"أراكيل"_s);
        o.open();
        assign(o, first, {u"أراكيل"_s});
        assign(o, second, {u"أراكيل"_s});
        QCOMPARE(o.f.printer().getPrinterForCategory(u"أراكيل"_s), std::optional<QString>(stored));
        QCOMPARE(o.chips(stored), QStringList{u"أراكيل"_s});
    }

    void deletingACategoryWhileOpenStoresTheMappingAtOnce() {
        Open o;
        o.f.state().addNewCategory(u"مشروبات"_s);
        o.f.state().addNewCategory(u"مأكولات"_s);
        o.f.printer().updatePrinterSettings(
            PrinterSettings{},
            CategoryMapping{{u"مشروبات"_s, u"barista"_s}, {u"مأكولات"_s, u"kitchen"_s}});
        o.open();
        // An unsaved address goes with the silent save, as the page stands.
        typeInto(o.s->findChild<QLineEdit*>(u"printerAddress_barista"_s), u"10.0.0.7"_s);
        QCOMPARE(o.chips(u"barista"_s), QStringList{u"مشروبات"_s});
        o.f.state().removeCategory(u"مشروبات"_s);
        QVERIFY(o.chips(u"barista"_s).isEmpty());
        QCOMPARE(o.chips(u"kitchen"_s), QStringList{u"مأكولات"_s});
        QCOMPARE(o.f.storedMapping(), u"{\"مأكولات\":\"kitchen\"}"_s);
        QCOMPARE(Preferences::instance().getString(u"barista_printer_ip"_s),
                 std::optional<QString>(u"10.0.0.7"_s));
        QVERIFY(o.message().isEmpty());
    }

    void renamingACategoryWhileOpenKeepsItsPrinter() {
        Open o;
        o.f.state().addNewCategory(u"مشروبات"_s);
        o.f.state().addNewCategory(u"مأكولات"_s);
        o.f.printer().updatePrinterSettings(PrinterSettings{},
                                            CategoryMapping{{u"مشروبات"_s, u"barista"_s}});
        o.open();
        o.f.state().updateCategoryName(u"مشروبات"_s, u"مشروبات ساخنة"_s);
        QCOMPARE(o.chips(u"barista"_s), QStringList{u"مشروبات ساخنة"_s});
        QCOMPARE(o.f.storedMapping(), u"{\"مشروبات ساخنة\":\"barista\"}"_s);
        // A later save keeps it there.
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        QCOMPARE(o.f.storedMapping(), u"{\"مشروبات ساخنة\":\"barista\"}"_s);
        PrinterCategoriesDialog* d = o.manage(u"barista"_s);
        QVERIFY(d->findChild<QCheckBox*>(u"categoryCheck_مشروبات ساخنة"_s)->isChecked());
        QVERIFY(!d->findChild<QCheckBox*>(u"categoryCheck_مأكولات"_s)->isChecked());
    }

    // Addresses take what an IPv4 address, a host name with a port or a full
    // ipp:// address is made of; anything else typed is not taken.
    void addressTakesOnlyAddressCharacters() {
        Open o;
        o.open();
        auto* address = o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s);
        typeInto(address, u"1 9@2.16،8.1.ب10٠0"_s);
        QCOMPARE(address->text(), u"192.168.1.100"_s);
        auto* barista = o.s->findChild<QLineEdit*>(u"printerAddress_barista"_s);
        typeInto(barista, u"bar-printer.lan:631"_s);
        QCOMPARE(barista->text(), u"bar-printer.lan:631"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        QCOMPARE(Preferences::instance().getString(u"kitchen_printer_ip"_s),
                 std::optional<QString>(u"192.168.1.100"_s));
        QCOMPARE(Preferences::instance().getString(u"barista_printer_ip"_s),
                 std::optional<QString>(u"bar-printer.lan:631"_s));
        QCOMPARE(address->text(), u"192.168.1.100"_s);
    }

    void badAddressIsRefused_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString failed = u"حدث خطأ أثناء حفظ الإعدادات: "_s;
        QTest::newRow("three parts") << u"kitchen"_s << u"192.168.1"_s
                                     << failed + u"عنوان طابعة المطبخ غير صالح: 192.168.1"_s;
        QTest::newRow("port too big") << u"cashier"_s << u"10.0.0.1:70000"_s
                                      << failed + u"عنوان طابعة الكاشير غير صالح: 10.0.0.1:70000"_s;
        QTest::newRow("not ipp") << u"shisha"_s << u"http://10.0.0.1/x"_s
                                 << failed + u"عنوان طابعة الأراكيل غير صالح: http://10.0.0.1/x"_s;
    }
    void badAddressIsRefused() {
        QFETCH(QString, card);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Open o;
        o.open();
        typeInto(o.s->findChild<QLineEdit*>(u"printerAddress_"_s + card), typed);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), message);
        auto* bar = o.s->window()->findChild<MessageBar*>(u"messageBar"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        // Nothing was stored, and the typed address stays to be corrected.
        QVERIFY(!Preferences::instance().contains(card + u"_printer_ip"_s));
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerAddress_"_s + card)->text(), typed);
    }

    void queueChoicesOfferTheSystemQueues() {
        Open o;
        o.f.recorder->setQueues({u"Kitchen_EPSON"_s, u"bar-80mm"_s});
        o.open();
        auto* combo = o.s->findChild<QComboBox*>(u"printerQueue_kitchen"_s);
        QVERIFY(combo);
        QTRY_COMPARE(items(combo),
                     (QStringList{u"الطابعة الافتراضية"_s, u"Kitchen_EPSON"_s, u"bar-80mm"_s}));
        QCOMPARE(combo->currentText(), u"الطابعة الافتراضية"_s);
    }

    void chosenQueuesAreStoredAndShownAgain() {
        Open o;
        o.f.recorder->setQueues({u"Kitchen_EPSON"_s, u"bar-80mm"_s});
        o.open();
        QTRY_COMPARE(o.s->findChild<QComboBox*>(u"printerQueue_barista"_s)->count(), 3);
        choose(o.s, u"printerQueue_kitchen"_s, u"Kitchen_EPSON"_s);
        choose(o.s, u"printerQueue_barista"_s, u"bar-80mm"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        const Preferences& p = Preferences::instance();
        QCOMPARE(p.getString(u"kitchen_printer_queue"_s), std::optional(u"Kitchen_EPSON"_s));
        QCOMPARE(p.getString(u"barista_printer_queue"_s), std::optional(u"bar-80mm"_s));
        QCOMPARE(p.getString(u"cashier_printer_queue"_s), std::optional(QString()));
        QCOMPARE(o.f.printer().settings().of(PrinterKey::Kitchen).queue, u"Kitchen_EPSON"_s);

        // Back to the default printer for the kitchen.
        choose(o.s, u"printerQueue_kitchen"_s, u"الطابعة الافتراضية"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(p.getString(u"kitchen_printer_queue"_s), std::optional(QString()));

        // A queue the system no longer has stays chosen, marked as missing.
        o.f.recorder->setQueues({u"Kitchen_EPSON"_s});
        click(o.s, u"backButton"_s);
        o.open();
        auto* barista = o.s->findChild<QComboBox*>(u"printerQueue_barista"_s);
        QTRY_COMPARE(items(barista), (QStringList{u"الطابعة الافتراضية"_s, u"Kitchen_EPSON"_s,
                                                  u"bar-80mm (غير متاحة)"_s}));
        QCOMPARE(barista->currentText(), u"bar-80mm (غير متاحة)"_s);
        QCOMPARE(o.s->findChild<QComboBox*>(u"printerQueue_kitchen"_s)->currentText(),
                 u"الطابعة الافتراضية"_s);
    }

    void testPrintGoesWhereTheCardSays() {
        Open o;
        o.f.recorder->setQueues({u"Kitchen_EPSON"_s, u"bar-80mm"_s});
        o.open();
        QTRY_COMPARE(o.s->findChild<QComboBox*>(u"printerQueue_barista"_s)->count(), 3);
        // Unsaved: the cashier tries the printer before saving.
        choose(o.s, u"printerQueue_barista"_s, u"bar-80mm"_s);
        click(o.s, u"printerTestPrint_barista"_s);
        QTRY_COMPARE(o.message(), u"تمت الطباعة التجريبية على طابعة الباريستا"_s);
        QCOMPARE(o.f.recorder->jobs().size(), 1);
        QCOMPARE(o.f.recorder->jobs()[0].target.queue, u"bar-80mm"_s);
        QCOMPARE(o.f.recorder->jobs()[0].jobName,
                 std::optional<QString>(u"طباعة تجريبية - طابعة الباريستا"_s));
        QVERIFY(!Preferences::instance().contains(u"barista_printer_queue"_s));

        o.f.recorder->failNext(1, u"الطابعة مطفأة"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ تعذرت الطباعة"_s));
        click(o.s, u"printerTestPrint_barista"_s);
        QTRY_COMPARE(o.message(), u"تعذرت الطباعة على طابعة الباريستا: الطابعة مطفأة"_s);
        QCOMPARE(o.s->window()->findChild<MessageBar*>(u"messageBar"_s)->kind(),
                 MessageBar::Kind::Error);
        QVERIFY(o.s->findChild<QPushButton*>(u"printerTestPrint_barista"_s)->isEnabled());

        // A bad address is refused before anything is sent.
        click(o.s, u"networkSwitch"_s);
        typeInto(o.s->findChild<QLineEdit*>(u"printerAddress_barista"_s), u"10.0.0"_s);
        click(o.s, u"printerTestPrint_barista"_s);
        QTRY_COMPARE(o.message(), u"عنوان طابعة الباريستا غير صالح: 10.0.0"_s);
        QCOMPARE(o.f.recorder->attempts(), 2);
    }

    // Pictures of the page with queues chosen, in both themes, to look at.
    void renders_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void renders() {
        QFETCH(bool, dark);
        Open o;
        Theme::apply(dark);
        o.f.recorder->setQueues({u"Kitchen_EPSON_TM-T20"_s, u"bar-80mm"_s, u"Front_desk"_s});
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).queue = u"Kitchen_EPSON_TM-T20"_s;
        s.of(PrinterKey::Barista).queue = u"bar-80mm"_s;
        s.of(PrinterKey::Cashier).address = u"192.168.1.20:631"_s;
        s.useNetworkPrinters = true;
        o.f.printer().updatePrinterSettings(
            s, CategoryMapping{{u"مشروبات ساخنة"_s, u"barista"_s}, {u"مأكولات"_s, u"kitchen"_s}});
        o.open();
        QTRY_COMPARE(o.s->findChild<QComboBox*>(u"printerQueue_kitchen"_s)->currentText(),
                     u"Kitchen_EPSON_TM-T20"_s);
        auto* area = o.s->findChild<QScrollArea*>(u"printerSettingsArea"_s);
        QVERIFY(area);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        QVERIFY(testsupport::saveScreen(o.f.stack, u"printer_settings_queues_"_s + theme));
        const QString clipped = testsupport::firstClipped(o.f.stack, u"printer settings"_s);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        QVERIFY(testsupport::saveScreen(o.f.stack, u"printer_settings_queues_middle_"_s + theme));
        Theme::apply(true);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    void editedPrinterNameIsNotKept() {
        Open o;
        o.open();
        typeInto(o.s->findChild<QLineEdit*>(u"printerName_cashier"_s), u"طابعة الصالة"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        // Saving reloads the fixed name.
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerName_cashier"_s)->text(), u"طابعة الكاشير"_s);
        typeInto(o.s->findChild<QLineEdit*>(u"printerName_cashier"_s), u"طابعة الصالة"_s);
        click(o.s, u"backButton"_s);
        QCOMPARE(o.f.stack.top(), o.f.hub);
        o.open();
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerName_cashier"_s)->text(), u"طابعة الكاشير"_s);
    }

    void switchOffHidesButKeepsTheCategories() {
        Open o;
        o.f.state().addNewCategory(u"مأكولات"_s);
        o.open();
        assign(o, u"kitchen"_s, {u"مأكولات"_s});
        typeInto(o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s), u"10.0.0.5"_s);
        click(o.s, u"printerSwitch_kitchen"_s);
        QVERIFY(!o.s->findChild<QWidget*>(u"printerCategories_kitchen"_s)->isVisibleTo(o.s));
        QVERIFY(!o.s->findChild<QWidget*>(u"printerAddress_kitchen"_s)->isVisibleTo(o.s));
        QVERIFY(!o.s->findChild<QWidget*>(u"printerManage_kitchen"_s)->isVisibleTo(o.s));
        // The network switch is only the working copy until the save.
        click(o.s, u"networkSwitch"_s);
        QVERIFY(!Preferences::instance().getBool(u"use_network_printers"_s).value_or(false));
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        QCOMPARE(Preferences::instance().getBool(u"print_kitchen_receipts"_s),
                 std::optional<bool>(false));
        QCOMPARE(Preferences::instance().getBool(u"use_network_printers"_s),
                 std::optional<bool>(true));
        QCOMPARE(o.f.storedMapping(), u"{\"مأكولات\":\"kitchen\"}"_s);
        click(o.s, u"printerSwitch_kitchen"_s);
        QCOMPARE(o.chips(u"kitchen"_s), QStringList{u"مأكولات"_s});
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s)->text(), u"10.0.0.5"_s);
    }

    void emptyCatalogueDialogShowsItsTextAndStoresNothing() {
        Open o;
        o.open();
        PrinterCategoriesDialog* d = o.manage(u"shisha"_s);
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(u"categoriesEmpty"_s)->text(), u"لا توجد أقسام مخصصة"_s);
        QCOMPARE(d->findChild<QLabel*>(u"categoriesEmptyHint"_s)->text(),
                 u"يمكنك إنشاء أقسام جديدة من الإعدادات الرئيسية"_s);
        QCOMPARE(d->findChild<QLabel*>(u"categoriesCount"_s)->text(), u"0 من 0 أقسام محددة"_s);
        click(d, u"categoriesSave"_s);
        QTRY_VERIFY(!testsupport::openDialog<PrinterCategoriesDialog>(o.s));
        QCOMPARE(o.f.storedMapping(), u"{}"_s);
    }

    void failedSaveShowsTheErrorAndKeepsTheDialog() {
        auto prefs = std::make_unique<SwitchablePreferences>();
        SwitchablePreferences* store = prefs.get();
        Open o(std::move(prefs));
        o.f.state().addNewCategory(u"مشروبات"_s);
        o.open();
        store->failing = true;
        PrinterCategoriesDialog* d = o.manage(u"barista"_s);
        click(d, u"categoryCheck_مشروبات"_s);
        click(d, u"categoriesSave"_s);
        QTRY_VERIFY(o.message().startsWith(u"حدث خطأ أثناء حفظ الإعدادات: "_s));
        QVERIFY(o.message().size() > QString(u"حدث خطأ أثناء حفظ الإعدادات: "_s).size());
        QCOMPARE(o.s->window()->findChild<MessageBar*>(u"messageBar"_s)->kind(),
                 MessageBar::Kind::Error);
        QTest::qWait(400);
        // Not saved, so not applied: the dialog stays with the choice to try
        // again, while the card, the printer service and the store keep what
        // was there.
        QCOMPARE(testsupport::openDialog<PrinterCategoriesDialog>(o.s), d);
        QVERIFY(d->findChild<QPushButton*>(u"categoriesSave"_s)->isEnabled());
        QVERIFY(d->findChild<QCheckBox*>(u"categoryCheck_مشروبات"_s)->isChecked());
        QVERIFY(o.message().startsWith(u"حدث خطأ"_s));
        QCOMPARE(o.s->categoriesOf(u"barista"_s), QStringList());
        QCOMPARE(o.chips(u"barista"_s), QStringList());
        QVERIFY(o.f.printer().categoryToPrinter().isEmpty());
        QVERIFY(!store->getString(u"category_to_printer_mapping"_s)
                     .value_or(QString())
                     .contains(u"مشروبات"_s));
        store->failing = false;
        click(d, u"categoriesSave"_s);
        QTRY_VERIFY(!testsupport::openDialog<PrinterCategoriesDialog>(o.s));
        QCOMPARE(o.f.storedMapping(), u"{\"مشروبات\":\"barista\"}"_s);
        QCOMPARE(o.chips(u"barista"_s), QStringList{u"مشروبات"_s});
    }

    // A failed save of the page stores nothing and applies nothing: the
    // printer service prints as before and a later commit of the store does
    // not write the unsaved values; the page keeps them to try again.
    void failedSaveIsNotApplied() {
        auto prefs = std::make_unique<SwitchablePreferences>();
        SwitchablePreferences* store = prefs.get();
        Open o(std::move(prefs));
        o.open();
        const PrinterSettings before = o.f.printer().settings();
        store->failing = true;
        typeInto(o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s), u"192.168.1.77"_s);
        click(o.s, u"printerSwitch_backup"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_VERIFY(o.message().startsWith(u"حدث خطأ أثناء حفظ الإعدادات: "_s));
        QCOMPARE(o.f.printer().settings(), before);
        store->failing = false;
        QVERIFY(store->commit());
        QVERIFY(!store->contains(u"kitchen_printer_ip"_s));
        QVERIFY(!store->contains(u"print_backup_receipts"_s));
        QCOMPARE(o.s->findChild<QLineEdit*>(u"printerAddress_kitchen"_s)->text(),
                 u"192.168.1.77"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(o.message(), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        QCOMPARE(o.f.printer().settings().of(PrinterKey::Kitchen).address, u"192.168.1.77"_s);
        QVERIFY(o.f.printer().settings().of(PrinterKey::Backup).printsReceipts);
    }
};

QTEST_MAIN(TestPrinterSettingsScreen)
#include "tst_printer_settings_screen.moc"
