// The head-office section of the settings and the owner's page, driven as a
// person would, against a private PostgreSQL server.
#include "core/branches/branch_schema.h"
#include "core/branches/head_office.h"
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "support/branch_journal.h"
#include "support/catalogue_fixture.h"
#include "support/private_postgres.h"
#include "support/screen_checks.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/common/card.h"
#include "ui/journal/branch_takings_chart.h"
#include "ui/journal/owner_view_screen.h"
#include "ui/settings/head_office_screen.h"
#include "ui/settings/settings_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::BranchJournal;
using testsupport::PrivatePostgres;
using testsupport::typeInto;

namespace {

// Shared by the owner and every branch login. It mixes Arabic letters, a diacritic, spaces, digits
// and a mark, so it also tests that the text survives the typing, the UTF-8 file and the login to
// the server.
const QString kPassword = u"سرّ الفرع 42!"_s;

// A global because a Qt message handler is a plain function pointer and cannot capture anything.
QStringList g_log;

// Collects messages without passing them on, so Qt's output is missing from the test log as long
// as this handler is installed.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log.append(message);
}

// Callers tend to use the pointer at once, so the warning is what names the widget when a lookup
// gives null. The type has to match as well as the name.
template <typename T> T* find(QWidget* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning() << "no widget" << name;
    return w;
}

// A hidden label does not count as red even if its style still holds the danger colour. The colour
// is looked up in the style sheet by its name, in either case of the hex digits.
bool isRed(const QLabel* label) {
    return label->isVisible() &&
           label->styleSheet().contains(Theme::danger().name(), Qt::CaseInsensitive);
}

} // namespace

// One database server is started for the whole run and shared by the tests, so each test brings
// its own branch, login and folder. Entries stay on the server after a test; a new test should
// keep its business days away from the months that others count.
class TestHeadOfficeScreen final : public QObject {
    Q_OBJECT

    PrivatePostgres m_pg;
    // Holds a sub-folder for each lounge and is removed with the test object.
    QTemporaryDir m_tmp;
    // The clock that the application code sees through the source set in initTestCase(). It stands
    // still between the steps of workDay().
    LocalDateTime m_now;

    // One branch as it would run on its own machine, with its own preferences, journal and sender.
    // The order of the members matters: the office is built from the preferences and the journal,
    // so both have to be declared before it and are destroyed after it.
    struct Lounge {
        explicit Lounge(const QString& folder)
            : journal(folder + u"/data"_s),
              office(*prefs, folder + u"/"_s + HeadOfficePassword::fileName, &journal.source()) {
            // The sender hears of new entries and of a restored journal through these two signals;
            // without them it would not learn that there is something to send or to compare again.
            QObject::connect(&journal.journal(), &Journal::appended, office.sender(),
                             &BranchSender::notifyAppended);
            QObject::connect(&journal.journal(), &Journal::replaced, office.sender(),
                             &BranchSender::notifyReplaced);
            // A short retry, so that a failed connection is tried again well within the time
            // limits of the tests.
            office.sender()->setRetryInterval(50);
        }
        testsupport::UiFixture f;
        // Its own: the next lounge's fixture replaces the process-wide store.
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        BranchJournal journal;
        HeadOffice office;
        // The fixture's context with the journal and the head office replaced by this lounge's
        // own. It holds plain pointers into the lounge, so the lounge has to outlive any screen
        // made from it; the tests declare it before the page stack.
        AppContext ctx() {
            AppContext c = f.ctx();
            c.journal = &journal.journal();
            c.headOffice = &office;
            return c;
        }
    };

    // Types the settings into the page and saves, as the owner would.
    void fillIn(HeadOfficeScreen& screen, const QString& user, const QString& password,
                const QString& tls, const QString& branch) {
        typeInto(find<QLineEdit>(&screen, u"headOfficeHost"_s), u"127.0.0.1"_s);
        auto* port = find<QSpinBox>(&screen, u"headOfficePort"_s);
        port->setFocus();
        // The old port is selected first, so the typed digits replace it and are not added to it.
        port->selectAll();
        testsupport::typeKeys(port, QString::number(m_pg.port()));
        typeInto(find<QLineEdit>(&screen, u"headOfficeDatabase"_s), u"postgres"_s);
        typeInto(find<QLineEdit>(&screen, u"headOfficeUser"_s), user);
        // A null password leaves the field untouched, which is not the same as an empty string
        // typed into it.
        if (!password.isNull())
            typeInto(find<QLineEdit>(&screen, u"headOfficePassword"_s), password);
        auto* mode = find<QComboBox>(&screen, u"headOfficeTls"_s);
        // The mode is found by its data, not by the text shown. A mode that is not in the list
        // gives index -1, which leaves nothing selected.
        mode->setCurrentIndex(mode->findData(tls));
        typeInto(find<QLineEdit>(&screen, u"headOfficeBranch"_s), branch);
        QTest::mouseClick(find<QPushButton>(&screen, u"headOfficeSave"_s), Qt::LeftButton);
    }

    // Creates the branch and its login on the shared server. The test with two data rows calls it
    // twice with the same names, so a repeat has to succeed too. A failure returns from this
    // helper alone.
    void addBranch(const QString& branch, const QString& login) {
        auto admin = m_pg.admin();
        PgError e;
        QVERIFY2(admin && BranchSchema::addBranch(*admin, branch, login, kPassword, &e),
                 qPrintable(e.message + m_pg.error()));
    }

    // Writes one business day and closes it. Entries 3 and 6 are sales and the other four are
    // sessions, so the play money is (1 + 2 + 4 + 5) * unit, and the teas add 750 * 21 = 15750.
    // With a unit of 1000 the day comes to 27750.
    void workDay(Journal& journal, const QDate& date, double unit) {
        // The clock is moved before each append: the entries fall between 12:40 and 16:00, and the
        // close an hour later at 17:00, still on the same date.
        m_now = LocalDateTime(date.year(), date.month(), date.day(), 12, 0);
        for (int i = 1; i <= 6; ++i) {
            m_now = m_now + std::chrono::minutes(40);
            JournalEntry e;
            e.type = i % 3 ? JournalEntry::Type::Session : JournalEntry::Type::Sale;
            e.device = u"Pc %1"_s.arg(i);
            e.kind = u"Pc"_s;
            e.playSeconds = 3600;
            e.playPrice = e.type == JournalEntry::Type::Session ? unit * i : 0.0;
            e.lines = {JournalLine{u"شاي"_s, u"مشروبات"_s, 750.0, i, std::nullopt}};
            e.total = e.playPrice + e.linesAmount();
            QVERIFY(journal.append(e));
        }
        m_now = m_now + std::chrono::hours(1);
        QVERIFY(DayClose::close(journal, 1000.0 * unit));
    }

private Q_SLOTS:
    void initTestCase() {
        // Set before anything is written, so that the business days are the ones the tests name
        // and not today's.
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        auto admin = m_pg.admin();
        PgError e;
        // The schema has to exist before the owner or a branch can be added. An admin connection
        // that could not be made fails here too, with an empty message.
        QVERIFY2(admin && BranchSchema::migrate(*admin, &e), qPrintable(e.message));
        QVERIFY2(BranchSchema::addOwner(*admin, u"owner"_s, kPassword, &e), qPrintable(e.message));
    }
    void cleanupTestCase() {
        // The clock source captures this object, so it is taken out before the object goes away.
        LocalDateTime::setNowSourceForTesting({});
        m_pg.stop(false);
    }

    void passwordIsKeptOwnerOnlyAndNeverShownOrLogged() {
        g_log.clear();
        // Installed before the first use of the password, so that creating the login is covered by
        // the log check as well. The guard puts the old handler back on every way out, also when a
        // failed check returns early.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        addBranch(u"فرع الكرادة"_s, u"karrada"_s);
        Lounge lounge(m_tmp.filePath(u"secret"_s));
        PageStack stack;
        auto* screen = new HeadOfficeScreen(lounge.ctx(), lounge.office);
        stack.push(screen);
        stack.resize(1280, 800);
        stack.show();
        fillIn(*screen, u"karrada"_s, kPassword, u"prefer"_s, u"فرع الكرادة"_s);

        const QString path = m_tmp.filePath(u"secret/"_s + HeadOfficePassword::fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the password and nothing else, not even a line end.
        QCOMPARE(QString::fromUtf8(file.readAll()), kPassword);
        // On Unix Qt reports the rights of the current user next to those of the owner, so the
        // user's two are masked out. What remains must be exactly read and write for the owner;
        // any right for the group or others fails the compare.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // The field is emptied; the placeholder says one is kept.
        auto* field = find<QLineEdit>(screen, u"headOfficePassword"_s);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The journal is empty here, so there may be no send to wait for. A confirmed number of 0
        // or more is accepted as well, as it shows that the server has answered.
        QTRY_VERIFY_WITH_TIMEOUT(lounge.office.sender()->status().lastSent.isValid() ||
                                     lounge.office.sender()->confirmedNumber() >= 0,
                                 20000);
        // Looked at: the section as an owner fills it, at a counter's screen size.
        stack.resize(1366, 768);
        QVERIFY(testsupport::saveScreen(stack, u"head-office-settings"_s));
        // Saving again with the field empty keeps it.
        QTest::mouseClick(find<QPushButton>(screen, u"headOfficeSave"_s), Qt::LeftButton);
        // Read from the disk through a new object, so a copy kept in the screen cannot hide a lost
        // file.
        QCOMPARE(*HeadOfficePassword(path).read(), kPassword);
        // Not in the preferences, any label, or the log.
        for (const QString& key : {u"headOffice.host"_s, u"headOffice.user"_s,
                                   u"headOffice.branch"_s, u"headOffice.database"_s})
            QVERIFY(!lounge.prefs->getString(key).value_or(QString()).contains(kPassword));
        // Shows that the settings really are in this store; without it the loop above would also
        // pass on missing keys.
        QCOMPARE(lounge.prefs->getString(u"headOffice.user"_s), u"karrada"_s);
        for (const QLabel* l : stack.findChildren<QLabel*>())
            QVERIFY2(!l->text().contains(kPassword), qPrintable(l->objectName()));
        for (const QString& line : std::as_const(g_log))
            QVERIFY2(!line.contains(kPassword), qPrintable(line));

        // "Forget" removes the file.
        QTest::mouseClick(find<QPushButton>(screen, u"headOfficeForgetPassword"_s), Qt::LeftButton);
        // Save comes after forgetting, so the file must be gone and must not be written again by a
        // save with an empty field.
        QTest::mouseClick(find<QPushButton>(screen, u"headOfficeSave"_s), Qt::LeftButton);
        QVERIFY(!QFile::exists(path));
    }

    // The expected texts are made from the error kind with the other fields left empty, so the
    // card has to show the application's own wording for that kind.
    void failuresShowInRedOnTheCards_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("tls");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password")
            << u"ليست هي"_s << u"prefer"_s
            << pgErrorText(PgError{PgError::Kind::Authentication, {}, {}});
        // The password is right in this row, so the strict certificate check is the one thing that
        // can fail.
        QTest::newRow("TLS refused")
            << kPassword << u"verify-full"_s << pgErrorText(PgError{PgError::Kind::Tls, {}, {}});
    }
    void failuresShowInRedOnTheCards() {
        QFETCH(QString, password);
        QFETCH(QString, tls);
        QFETCH(QString, expected);
        addBranch(u"فرع المنصور"_s, u"mansour"_s);
        // The rows share one temporary folder, so the hash of their values gives each row a
        // journal and a password file of its own.
        Lounge lounge(m_tmp.filePath(u"red-"_s + QString::number(qHash(tls + password))));
        // The day is written before any connection is set up, so there are entries waiting when
        // the send fails.
        workDay(lounge.journal.journal(), QDate(2025, 3, 1), 1000.0);
        PageStack stack;
        auto* hub = new SettingsScreen(lounge.ctx());
        stack.push(hub);
        stack.resize(1280, 800);
        stack.show();
        auto* hubLine = find<QLabel>(hub, u"headOfficeCardStatus"_s);
        // Before any settings are saved the card says that the feature is off, and that is not an
        // error.
        QCOMPARE(hubLine->text(), u"غير مفعّل"_s);
        QVERIFY(!isRed(hubLine));
        QTest::mouseClick(find<QWidget>(hub, u"settingsCard_headOffice"_s), Qt::LeftButton);
        auto* screen = qobject_cast<HeadOfficeScreen*>(stack.currentWidget());
        QVERIFY(screen);
        fillIn(*screen, u"mansour"_s, password, tls, u"فرع المنصور"_s);

        auto* error = find<QLabel>(screen, u"headOfficeError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(isRed(error), 20000);
        QCOMPARE(error->text(), expected);
        // Nothing has been confirmed, so the number waiting equals the last entry number of the
        // journal.
        QCOMPARE(find<QLabel>(screen, u"headOfficeWaiting"_s)->text(),
                 u"قيود بانتظار الإرسال: %1"_s.arg(lounge.journal.journal().lastNumber()));
        QVERIFY(find<Card>(screen, u"headOfficeStatusCard"_s));

        // Mended: the red goes, everything is sent.
        fillIn(*screen, u"mansour"_s, kPassword, u"prefer"_s, u"فرع المنصور"_s);
        // The page stays open from the failure to the repair, so its labels have to change by
        // themselves. The same error label is expected to hide.
        QTRY_VERIFY_WITH_TIMEOUT(!error->isVisible(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>(screen, u"headOfficeWaiting"_s)->text(),
                                  u"قيود بانتظار الإرسال: 0"_s, 20000);
        // The text goes on with the time of the send; comparing up to the first two digits of the
        // year keeps the check free of the exact moment.
        QVERIFY(find<QLabel>(screen, u"headOfficeLastSent"_s)
                    ->text()
                    .startsWith(u"آخر إرسال ناجح: 20"_s));

        // The hub's card says the same, and offers the owner's page now.
        find<QPushButton>(screen, u"backButton"_s)->click();
        QTRY_VERIFY(stack.currentWidget() == hub);
    }

    // Connected to a server that holds nothing of this branch, with nothing
    // to send: the page says so instead of "connecting" for ever. Sent once,
    // a reconnect that fails keeps the last good send on the card.
    void connectedEmptyThenAFailedReconnectKeepsTheLastSend() {
        addBranch(u"فرع الكاظمية"_s, u"kadhimiya"_s);
        Lounge lounge(m_tmp.filePath(u"empty-then-sent"_s));
        PageStack stack;
        auto* screen = new HeadOfficeScreen(lounge.ctx(), lounge.office);
        stack.push(screen);
        stack.resize(1366, 768);
        stack.show();
        fillIn(*screen, u"kadhimiya"_s, kPassword, u"prefer"_s, u"فرع الكاظمية"_s);
        auto* state = find<QLabel>(screen, u"headOfficeState"_s);
        // The server has to be reached before this text may appear, and as the journal is empty
        // there is no last send to name.
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), u"متصل بالخادم، لا قيود لإرسالها بعد"_s, 20000);
        QCOMPARE(find<QLabel>(screen, u"headOfficeLastSent"_s)->text(),
                 u"آخر إرسال ناجح: لا يوجد بعد"_s);
        QVERIFY(testsupport::saveScreen(stack, u"head-office-connected-empty-1366"_s));

        // Written while the page is open and connected: the journal's own signal starts the send,
        // without a click or another save.
        workDay(lounge.journal.journal(), QDate(2025, 3, 2), 1000.0);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), u"تم إرسال كل القيود"_s, 20000);
        auto* lastSent = find<QLabel>(screen, u"headOfficeLastSent"_s);
        QVERIFY(lastSent->text().startsWith(u"آخر إرسال ناجح: 20"_s));
        const QString sentAt = lastSent->text();

        // The same server and branch again, with a wrong password: red, and
        // the last good send still named.
        fillIn(*screen, u"kadhimiya"_s, u"ليست هي"_s, u"prefer"_s, u"فرع الكاظمية"_s);
        auto* error = find<QLabel>(screen, u"headOfficeError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(isRed(error), 20000);
        QCOMPARE(lastSent->text(), sentAt);
        QVERIFY(testsupport::saveScreen(stack, u"head-office-failed-reconnect-1366"_s));
    }

    // A journal gone back to an older copy while the server is away: the
    // card never says "all sent" on what the server held before; once the
    // server answers, what it held after the copy comes back first.
    void restoredJournalIsNeverCalledAllSent() {
        addBranch(u"فرع الحرية"_s, u"hurriya"_s);
        Lounge lounge(m_tmp.filePath(u"restored"_s));
        Journal& journal = lounge.journal.journal();
        workDay(journal, QDate(2025, 4, 1), 1000.0);
        const QString copy = m_tmp.filePath(u"restored-copy.sqlite3"_s);
        // Taken between the two days: the copy ends at copyLast and the server later holds entries
        // up to sent. The difference is the second day, which the restored journal lacks.
        JournalBackups::copy(*journal.database(), copy);
        const qint64 copyLast = journal.lastNumber();
        workDay(journal, QDate(2025, 4, 2), 1500.0);
        const qint64 sent = journal.lastNumber();
        PageStack stack;
        auto* screen = new HeadOfficeScreen(lounge.ctx(), lounge.office);
        stack.push(screen);
        stack.resize(1366, 768);
        stack.show();
        fillIn(*screen, u"hurriya"_s, kPassword, u"prefer"_s, u"فرع الحرية"_s);
        auto* state = find<QLabel>(screen, u"headOfficeState"_s);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), u"تم إرسال كل القيود"_s, 20000);

        // The data has to outlive this stop, because the server started again below is expected to
        // give back the entries it held.
        QVERIFY(m_pg.stop(true));
        // restore() returns an error text; an empty one means that it worked.
        QCOMPARE(journal.restore(copy), QString());
        QCOMPARE(journal.lastNumber(), copyLast);
        // The server is still away, so the card can learn of the change from the journal's
        // replaced signal alone. It has to drop the old claim without an answer from the server.
        QTRY_VERIFY_WITH_TIMEOUT(state->text() != u"تم إرسال كل القيود"_s, 5000);
        // Each text the card shows, with how far the journal reached then.
        QStringList wrong;
        // Connected before the server starts, so that no status on the way back is missed. Bad
        // moments are collected and checked at the end, because a QVERIFY in here would leave the
        // lambda alone.
        connect(lounge.office.sender(), &BranchSender::statusChanged, screen, [&] {
            if (state->text() == u"تم إرسال كل القيود"_s && journal.lastNumber() != sent)
                wrong.append(QString::number(journal.lastNumber()));
        });
        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), u"تم إرسال كل القيود"_s, 30000);
        // By then the server's entries after the copy are back.
        QCOMPARE(journal.lastNumber(), sent);
        QCOMPARE(lounge.office.sender()->status().takenBack, sent - copyLast);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
    }

    void hubCardTurnsRedWhileOpen() {
        addBranch(u"فرع زيونة"_s, u"zayouna"_s);
        Lounge lounge(m_tmp.filePath(u"hub"_s));
        HeadOfficeSettings s;
        s.server = m_pg.server(u"zayouna"_s);
        s.branch = u"فرع زيونة"_s;
        // Saved through the office and not through the page, so the settings are in place, with a
        // password the server refuses, before the hub is built. The card has to turn red while the
        // hub stays open.
        QVERIFY(lounge.office.save(s, u"wrong"_s));
        PageStack stack;
        auto* hub = new SettingsScreen(lounge.ctx());
        stack.push(hub);
        stack.resize(1280, 800);
        stack.show();
        auto* line = find<QLabel>(hub, u"headOfficeCardStatus"_s);
        QTRY_VERIFY_WITH_TIMEOUT(isRed(line), 20000);
        QCOMPARE(line->text(), pgErrorText(PgError{PgError::Kind::Authentication, {}, {}}));
        // With the settings saved, the hub also has to offer the card of the owner's page.
        QVERIFY(find<QWidget>(hub, u"settingsCard_branches"_s));
    }

    // Open on the owner's page, the figures follow the branches by
    // themselves, and a branch silent for longer than the owner's limit is
    // named in red instead of passing for a slow day.
    void ownerPageRefreshesAndFlagsASilentBranch() {
        addBranch(u"فرع الحارثية"_s, u"harthiya"_s);
        addBranch(u"فرع الشعب"_s, u"shaab"_s);
        Lounge a(m_tmp.filePath(u"silent-a"_s)), b(m_tmp.filePath(u"silent-b"_s));
        // Both branches get the same business day, so they start level and neither is silent yet.
        workDay(a.journal.journal(), QDate(2025, 11, 1), 1000.0);
        workDay(b.journal.journal(), QDate(2025, 11, 1), 2000.0);
        for (const auto& [lounge, branch, login] :
             {std::tuple{&a, u"فرع الحارثية"_s, u"harthiya"_s},
              std::tuple{&b, u"فرع الشعب"_s, u"shaab"_s}}) {
            HeadOfficeSettings s;
            s.server = m_pg.server(login);
            s.branch = branch;
            QVERIFY(lounge->office.save(s, kPassword));
            // Waits until the branch has nothing left to send. If the page were opened earlier,
            // its first figures could lack entries and the comparison with the later ones would
            // mean little.
            QTRY_VERIFY_WITH_TIMEOUT(lounge->office.sender()->isIdle(), 20000);
        }
        PageStack stack;
        auto* page = new OwnerViewScreen(a.ctx(), a.office);
        // A short interval, so that the page loads again by itself within the time limits below.
        page->setRefreshInterval(200);
        stack.push(page);
        stack.resize(1366, 768);
        stack.show();
        typeInto(find<QLineEdit>(page, u"ownerUser"_s), u"owner"_s);
        typeInto(find<QLineEdit>(page, u"ownerPassword"_s), kPassword);
        // The page shows the month of the chosen date, so the 15th takes in the 1st and the 2nd of
        // November.
        find<QDateEdit>(page, u"ownerDate"_s)->setDate(QDate(2025, 11, 15));
        // Made before the click, so that a quick answer cannot be missed.
        QSignalSpy loaded(page, &OwnerViewScreen::loaded);
        QTest::mouseClick(find<QPushButton>(page, u"ownerShow"_s), Qt::LeftButton);
        QVERIFY(loaded.wait(20000));
        auto* silent = find<QLabel>(page, u"ownerSilentBranches"_s);
        QVERIFY(!silent->isVisible());
        const double before = page->figures()->takingsOf(u"فرع الحارثية"_s);

        // Another day at one branch: the open page shows it, no click.
        workDay(a.journal.journal(), QDate(2025, 11, 2), 1000.0);
        QTRY_VERIFY_WITH_TIMEOUT(a.office.sender()->isIdle(), 20000);
        // The pointer is tested first because the page drops its figures when a load fails.
        QTRY_VERIFY_WITH_TIMEOUT(
            page->figures() && page->figures()->takingsOf(u"فرع الحارثية"_s) > before, 20000);

        // The other has sent nothing for five hours, past the limit of three.
        QCOMPARE(find<QSpinBox>(page, u"ownerSilentHours"_s)->value(), 3);
        {
            auto admin = m_pg.admin();
            PgError e;
            QVERIFY(admin);
            QVERIFY2(admin
                         ->exec(u"UPDATE veltra.entries SET received = now() - interval '5 hours'"
                                u" WHERE branch = $1"_s,
                                {u"فرع الشعب"_s}, &e)
                         .has_value(),
                     qPrintable(e.message));
        }
        QTRY_VERIFY_WITH_TIMEOUT(silent->isVisible(), 20000);
        QVERIFY2(silent->text().contains(u"فرع الشعب (منذ 5 ساعة)"_s), qPrintable(silent->text()));
        QVERIFY(!silent->text().contains(u"فرع الحارثية"_s));
        QVERIFY(isRed(silent));
        auto* branches = find<QTableWidget>(page, u"ownerBranchTable"_s);
        QStringList names;
        for (int r = 0; r < branches->rowCount(); ++r)
            names << branches->item(r, 0)->text();
        // A silent branch carries the remark in its name cell. The whole cells are compared, so
        // the plain name of the other branch also proves that it has no remark.
        QVERIFY2(names.contains(u"فرع الشعب — متوقف عن الإرسال"_s), qPrintable(names.join(u'|')));
        QVERIFY(names.contains(u"فرع الحارثية"_s));
        QVERIFY(testsupport::saveScreen(stack, u"owner-view-silent-branch-1366"_s));

        // A longer limit, typed by the owner, lifts the flag and is kept.
        auto* hours = find<QSpinBox>(page, u"ownerSilentHours"_s);
        hours->setFocus();
        hours->selectAll();
        // The branch has been silent for 5 hours, so a limit of 6 no longer catches it. The new
        // limit is also read back from the office, not just from the field.
        testsupport::typeKeys(hours, u"6"_s);
        QTRY_VERIFY(!silent->isVisible());
        QCOMPARE(a.office.silentHours(), 6);
    }

    void ownerSeesBothBranchesSideBySide() {
        addBranch(u"فرع الأعظمية"_s, u"adhamiya"_s);
        addBranch(u"فرع الدورة"_s, u"dora"_s);
        Lounge a(m_tmp.filePath(u"owner-a"_s)), b(m_tmp.filePath(u"owner-b"_s));
        // Three closed days for each branch. The second one's unit grows as 500, 1000 and 1500,
        // which gives its bars in the chart different heights.
        for (int d = 1; d <= 3; ++d) {
            workDay(a.journal.journal(), QDate(2025, 9, d), 1000.0);
            workDay(b.journal.journal(), QDate(2025, 9, d), 500.0 * d);
        }
        for (const auto& [lounge, branch, login] :
             {std::tuple{&a, u"فرع الأعظمية"_s, u"adhamiya"_s},
              std::tuple{&b, u"فرع الدورة"_s, u"dora"_s}}) {
            HeadOfficeSettings s;
            s.server = m_pg.server(login);
            s.branch = branch;
            QVERIFY(lounge->office.save(s, kPassword));
            QTRY_VERIFY_WITH_TIMEOUT(lounge->office.sender()->isIdle(), 20000);
        }
        // The expected sums come from each branch's own journal, so the owner's figures from the
        // server are held against what the branch itself closed.
        double expectA = 0, expectB = 0;
        for (const JournalEntry& c : a.journal.journal().closes())
            expectA += DayClose::closedDay(a.journal.journal(), c).totals.takings();
        for (const JournalEntry& c : b.journal.journal().closes())
            expectB += DayClose::closedDay(b.journal.journal(), c).totals.takings();

        PageStack stack;
        auto* page = new OwnerViewScreen(a.ctx(), a.office);
        stack.push(page);
        stack.resize(1280, 900);
        stack.show();
        typeInto(find<QLineEdit>(page, u"ownerUser"_s), u"owner"_s);
        typeInto(find<QLineEdit>(page, u"ownerPassword"_s), kPassword);
        find<QDateEdit>(page, u"ownerDate"_s)->setDate(QDate(2025, 9, 20));
        QSignalSpy loaded(page, &OwnerViewScreen::loaded);
        QTest::mouseClick(find<QPushButton>(page, u"ownerShow"_s), Qt::LeftButton);
        QVERIFY(loaded.wait(20000));
        QVERIFY(!find<QLabel>(page, u"ownerError"_s)->isVisible());
        auto* branches = find<QTableWidget>(page, u"ownerBranchTable"_s);
        // Other tests' branches are on the same server, but a branch without entries in the chosen
        // span gets no row. September 2025 must therefore stay unused by the other tests.
        QCOMPARE(branches->rowCount(), 2);
        QCOMPARE(branches->item(0, 0)->text(), u"فرع الأعظمية"_s);
        QCOMPARE(page->figures()->takingsOf(u"فرع الأعظمية"_s), expectA);
        QCOMPARE(page->figures()->takingsOf(u"فرع الدورة"_s), expectB);
        QCOMPARE(find<QLabel>(page, u"ownerSpanLabel"_s)->text(),
                 u"من 2025/09/01 إلى 2025/09/30"_s);
        auto* closes = find<QTableWidget>(page, u"ownerClosesTable"_s);
        // Two branches with three closes each.
        QCOMPARE(closes->rowCount(), 6);
        // Side by side: each day's two closes next to each other.
        QCOMPARE(closes->item(0, 0)->text(), closes->item(1, 0)->text());
        QVERIFY(closes->item(0, 1)->text() != closes->item(1, 1)->text());
        auto* chart = find<BranchTakingsChart>(page, u"branchTakingsChart"_s);
        QCOMPARE(chart->branches().size(), 2);
        // One value for every day of September, with the days that have no business included, so
        // the bars line up with the calendar.
        QCOMPARE(chart->values().at(0).size(), 30);
        double chartB = 0;
        for (double v : chart->values().at(1))
            chartB += v;
        QCOMPARE(chartB, expectB);
        // Third day against first day of the second branch: 12 * 1500 + 15750 = 33750 against 12 *
        // 500 + 15750 = 21750.
        QVERIFY(chart->barRect(1, 2).height() > chart->barRect(1, 0).height());
        stack.resize(1366, 768);
        QVERIFY(testsupport::saveScreen(stack, u"owner-view-month"_s));

        // The week of Saturday the 20th: no business day of these in it.
        QTest::mouseClick(find<QPushButton>(page, u"spanWeek"_s), Qt::LeftButton);
        // The same spy serves every load: wait() looks for a new signal, so the earlier ones do
        // not count.
        QVERIFY(loaded.wait(20000));
        QCOMPARE(find<QLabel>(page, u"ownerSpanLabel"_s)->text(),
                 u"من 2025/09/20 إلى 2025/09/26"_s);
        QCOMPARE(branches->rowCount(), 0);

        // Back to the month, then a wrong owner password: red, and the
        // figures shown before are taken off the page.
        find<QPushButton>(page, u"spanMonth"_s)->click();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(branches->rowCount(), 2);
        typeInto(find<QLineEdit>(page, u"ownerPassword"_s), u"خطأ"_s);
        QTest::mouseClick(find<QPushButton>(page, u"ownerShow"_s), Qt::LeftButton);
        // The signal comes after a failed load as well, so the same wait works for the refusals.
        QVERIFY(loaded.wait(20000));
        auto* error = find<QLabel>(page, u"ownerError"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), pgErrorText(PgError{PgError::Kind::Authentication, {}, {}}));
        // Old figures beside an error could be taken for current ones, so the figures and both
        // tables have to be empty.
        QVERIFY(!page->figures());
        QCOMPARE(branches->rowCount(), 0);
        QCOMPARE(closes->rowCount(), 0);
        // A branch's own login may not read the owner's figures.
        typeInto(find<QLineEdit>(page, u"ownerUser"_s), u"dora"_s);
        typeInto(find<QLineEdit>(page, u"ownerPassword"_s), kPassword);
        QTest::mouseClick(find<QPushButton>(page, u"ownerShow"_s), Qt::LeftButton);
        QVERIFY(loaded.wait(20000));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), pgErrorText(PgError{PgError::Kind::Permission, {}, {}}));
        QVERIFY(!page->figures());
    }
};

VELTRA_PG_TEST_MAIN(TestHeadOfficeScreen, QApplication)
#include "tst_head_office_screen.moc"
