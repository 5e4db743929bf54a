#include "core/auth/auth_service.h"
#include "core/branches/head_office.h"
#include "core/branches/journal_source.h"
#include "core/common/app_identity.h"
#include "core/common/log.h"
#include "core/common/single_instance.h"
#include "core/common/start_options.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backup_service.h"
#include "core/journal/journal_import.h"
#include "core/journal/journal_recorder.h"
#include "core/printing/printer_service.h"
#include "core/printing/printing_stack.h"
#include "core/sound/sound_service.h"
#include "core/sound/sound_stack.h"
#include "core/state/app_state.h"
#include "core/state/closed_time.h"
#include "core/state/prepaid_keeper.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_folder.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"
#include "core/storage/termination_signals.h"
#include "ui/app/my_app.h"
#include "ui/app/start_notice.h"
#include "ui/common/after_first_paint.h"
#include "ui/common/first_frame_probe.h"
#include "ui/common/font_warmup.h"
#include "ui/common/message_bar.h"
#include "ui/grid/device_card.h"
#include "ui/sessions/closed_time_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QStringList rawArguments(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// Help, version and a refused command line go to the terminal.
int answerOnTerminal(const StartOptions& options) {
    const QByteArray text = options.text.toLocal8Bit();
    if (options.action == StartOptions::Action::Fail) {
        std::fprintf(stderr, "veltra-cashier: %s\nTry 'veltra-cashier --help'.\n",
                     text.constData());
        return 2;
    }
    std::fputs(text.constData(), stdout);
    return 0;
}

// The data folder is made, proven writable and claimed for this process
// before anything is read from or written to it.
int refuseUnusableFolder(const QString& dir, const QString& reason) {
    StartNotice::error(u"❌ مجلد البيانات غير قابل للكتابة: "_s + QDir::toNativeSeparators(dir) +
                           u": "_s + reason,
                       DataFolder::unusableMessage(dir, reason));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Help and the version need no window system: answered before one starts.
    if (StartOptions::asksForTextOnly(rawArguments(argc, argv))) {
        QCoreApplication core(argc, argv);
        appidentity::apply();
        return answerOnTerminal(StartOptions::parse(QCoreApplication::arguments()));
    }

    // The fonts' configuration is read on a thread of its own while the
    // window system and the data start; the first screen waits for it.
    FontWarmup fonts;
    // 1-2. The UI layer and its window system.
    QApplication app(argc, argv);
    appidentity::apply();
    const StartOptions options = StartOptions::parse(QCoreApplication::arguments());
    if (options.action != StartOptions::Action::Run)
        return answerOnTerminal(options);
    // Decoded meanwhile on a worker thread: the first tab's card picture.
    DeviceCard::preloadPicture(DeviceType::Pc);
    // The installed menu entry and icon are found by these names.
    QGuiApplication::setDesktopFileName(u"com.veltra.Cashier"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"veltra-cashier"_s));

    if (const Result<void> folder = DataFolder::prepare(options.dataDir); !folder)
        return refuseUnusableFolder(options.dataDir, folder.error());
    QString folderError;
    SingleInstance instance(options.dataDir);
    switch (instance.claim(&folderError)) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
        qCInfo(lcUi).noquote()
            << u"🪟 البرنامج يعمل بالفعل على هذا المجلد، تم إظهار نافذته: "_s +
                   QDir::toNativeSeparators(options.dataDir);
        return 0;
    case SingleInstance::Outcome::Busy:
        StartNotice::information(
            u"⚠️ البرنامج يعمل بالفعل على هذا المجلد: "_s +
                QDir::toNativeSeparators(options.dataDir),
            u"البرنامج يعمل بالفعل على مجلد البيانات هذا:\n%1\n\n"
            "استخدم النافذة المفتوحة، فلا يُفتح كاشير ثانٍ على البيانات نفسها."_s.arg(
                QDir::toNativeSeparators(options.dataDir)));
        return 0;
    case SingleInstance::Outcome::Failed:
        return refuseUnusableFolder(options.dataDir, folderError);
    }
    // Everything the program keeps "in its working folder" lands in the data folder.
    // SIGTERM / SIGINT end the loop normally; the session ending or the quit
    // runs the final save. Installed this early so that a stop asked for
    // during the start still ends as a clean quit once the loop runs.
    TerminationSignals::install();
    if (!QDir::setCurrent(options.dataDir))
        return refuseUnusableFolder(options.dataDir, u"the folder cannot be entered"_s);
    if (!options.preferencesFile().isEmpty())
        Preferences::setInstance(makeFilePreferences(options.preferencesFile()));
    FirstFrameProbe::install({QStringLiteral("loginScreen"), QStringLiteral("homeScreen")});

    // 3. Printers: their settings are loaded before any screen needs them.
    PrinterService::instance().ensureInitialized();

    SoundService::setInstance(std::make_unique<SoundService>(
        std::make_unique<StackSoundPlayer>([] { QApplication::beep(); }), Preferences::instance()));

    // 5. The box folder of this process; without its check file there is no start.
    QString storageError;
    QString copyNotice;
    if (!prepareProgramStorage(&storageError, options.dataDir, nullptr, nullptr, &copyNotice))
        return refuseUnusableFolder(options.dataDir, storageError);
    // An incomplete copy of the earlier run's data: the start goes on, the
    // earlier copy is kept, and the cashier reads why on the window.
    StorageHealth::instance().setNotice(copyNotice);
    // 6. Date formatting data: QLocale carries every locale already.

    // 7. The one state, then the root window above it.
    // The saves asked for while starting wait for the first frame (see
    // holdSaves): the first screen comes up without waiting for the disk.
    std::unique_ptr<StateStore> storage = makeProgramStateStorage();
    StateStore* store = storage.get();
    store->holdSaves();
    AppState state(std::move(storage));
    state.setModeChangePricing(ModeChangePricing::from(Preferences::instance()));
    PrepaidKeeper prepaidKeeper(state, Preferences::instance());
    // Asked to stop while the data loaded: nothing has changed yet, so the
    // program ends before its window rather than after.
    if (TerminationSignals::install()->arrived()) {
        qCInfo(lcStorage).noquote()
            << u"🛑 طُلب الإنهاء أثناء تحميل البيانات"_s;
        closeProgramStorage();
        return 0;
    }
    // Clocks that ran while the program was closed, from the last save's time
    // (read before this run saves anything); asked once the window shows.
    const ClosedTime closedTime = ClosedTime::find(
        state, Preferences::instance().getInt(DataPersistenceManager::prefsTimestampKey),
        LocalDateTime::now());
    runOnCleanExit([&state] { state.dispose(); }, [&state] { state.storage()._emergencySave(); });
    QObject::connect(&state, &AppState::categoryRenamed, &PrinterService::instance(),
                     &PrinterService::updateCategoryName);

    // The sales journal: its database in the data folder, fed by the state's
    // money events before they happen. The box earlier versions kept it in is
    // imported once and kept beside the data.
    Journal journal(options.dataDir);
    journal.setBackupFolder(
        Preferences::instance().getString(JournalBackupService::folderKey).value_or(QString()));
    // The whole-file check runs beside the first frame, not before it.
    journal.load(Journal::Check::InBackground);
    const JournalImport::Outcome imported =
        JournalImport::run(journal, BoxStore::instance().homeDirectory(), options.dataDir);
    JournalRecorder recorder(state, journal);
    JournalBackupService journalCopies(journal);
    journalCopies.setInBackground(true);
    journalCopies.start();

    AppContext ctx{&state, &SoundService::instance(), &AuthService::instance(),
                   &PrinterService::instance()};
    ctx.journal = &journal;
    ctx.journalCopies = &journalCopies;
    // The head office, when one is set: the journal's entries go there too.
    // Its password sits beside the preferences, in a file of its own.
    const QString configDir =
        options.preferencesFile().isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            : QFileInfo(options.preferencesFile()).absolutePath();
    JournalSourceOf journalSource(journal);
    HeadOffice headOffice(Preferences::instance(),
                          QDir(configDir).filePath(HeadOfficePassword::fileName), &journalSource);
    QObject::connect(&journal, &Journal::appended, headOffice.sender(),
                     &BranchSender::notifyAppended);
    HeadOffice::setCurrent(&headOffice);
    fonts.wait();
    MyApp window(ctx);
    window.setCloseBoxes([] { BoxStore::instance().closeAll(); });
    // Damage found by the check after the start is shown as soon as it is.
    QObject::connect(&journal, &Journal::problemChanged, &window, [&window, &journal] {
        if (!journal.problem().isEmpty())
            MessageBar::show(&window, journal.problem().text(), MessageBar::Kind::Error, 30000);
    });
    AfterFirstPaint::call(
        &window, [store, &window, &journal, imported, &headOffice, ctx, closedTime] {
            // What the cashier must know about the journal, once the window shows.
            if (!journal.problem().isEmpty())
                MessageBar::show(&window, journal.problem().text(), MessageBar::Kind::Error, 30000);
            else if (!journal.isLoaded())
                MessageBar::show(&window, u"❌ تعذر فتح سجل المبيعات: "_s + journal.openError(),
                                 MessageBar::Kind::Error, 30000);
            else if (imported.found && !imported.imported)
                MessageBar::show(&window, u"❌ تعذر نقل سجل المبيعات القديم: "_s + imported.error,
                                 MessageBar::Kind::Error, 30000);
            store->releaseSaves();
            ClosedTimeDialog::askIfOffered(ctx, closedTime, &window);
            // Opened in the background now, so the first cue or receipt does not wait.
            SoundStack::preload();
            PrintingStack::preload();
            // Sending starts after the first frame: opening the client library
            // and reaching the server never delay the start.
            headOffice.start();
            DeviceCard::preloadPicture(DeviceType::Arabia);
            DeviceCard::preloadPicture(DeviceType::Table);
        });
    // 4. Shown and focused once the event loop runs, when the window is ready.
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    QObject::connect(
        &journalCopies, &JournalBackupService::statusChanged, &window, [&window, &journalCopies] {
            if (!journalCopies.lastError().isEmpty())
                MessageBar::show(
                    &window, u"❌ تعذر نسخ سجل المبيعات احتياطياً: "_s + journalCopies.lastError(),
                    MessageBar::Kind::Error, 10000);
        });
    // A second start for the same folder brings this window to the front.
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    });
    const int rc = QApplication::exec();
    state.dispose();
    // Every box (the state's and the reservations') is closed here, while
    // the program still runs.
    closeProgramStorage();
    return rc;
}
