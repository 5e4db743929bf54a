#include "program/program.h"

#include "core/auth/auth_service.h"
#include "core/auth/staff_guard.h"
#include "core/branches/head_office.h"
#include "core/branches/journal_source.h"
#include "core/common/log.h"
#include "core/common/single_instance.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backup_service.h"
#include "core/journal/journal_import.h"
#include "core/journal/journal_recorder.h"
#include "core/preferences/preference_keys.h"
#include "core/printing/printer_service.h"
#include "core/printing/printing_stack.h"
#include "core/sound/sound_service.h"
#include "core/sound/sound_stack.h"
#include "core/sound/threaded_sound_player.h"
#include "core/state/app_state.h"
#include "core/state/billing_step.h"
#include "core/state/closed_time.h"
#include "core/state/prepaid_keeper.h"
#include "core/stock/stock_book.h"
#include "core/stock/stock_recorder.h"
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
#include "ui/grid/busy_pulse.h"
#include "ui/grid/device_card.h"
#include "ui/sessions/closed_time_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

Program::Program(const StartOptions& options, FontWarmup& fonts)
    : m_options(options), m_fonts(fonts) {}

Program::~Program() = default;

// The data folder is made, proven writable and claimed for this process
// before anything is read from or written to it.
int Program::refuseUnusableFolder(const QString& reason) const {
    const QString& dir = m_options.dataDir;
    StartNotice::error(u"❌ مجلد البيانات غير قابل للكتابة: "_s + QDir::toNativeSeparators(dir) +
                           u": "_s + reason,
                       DataFolder::unusableMessage(dir, reason));
    return 1;
}

AppContext Program::context() const {
    AppContext ctx{*m_state, *m_sound, *m_auth,   *m_printer, *m_persistence,
                   *m_boxes, *m_prefs, *m_health, m_clock,    *m_pulse};
    ctx.journal = m_journal.get();
    ctx.journalCopies = m_journalCopies.get();
    ctx.headOffice = m_headOffice.get();
    ctx.stock = m_stock.get();
    return ctx;
}

int Program::run() {
    const QString& dataDir = m_options.dataDir;
    if (const Result<void> folder = DataFolder::prepare(dataDir); !folder)
        return refuseUnusableFolder(folder.error());
    QString folderError;
    m_instance = std::make_unique<SingleInstance>(dataDir);
    switch (m_instance->claim(&folderError)) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
        qCInfo(lcUi).noquote()
            << u"🪟 البرنامج يعمل بالفعل على هذا المجلد، تم إظهار نافذته: "_s +
                   QDir::toNativeSeparators(dataDir);
        return 0;
    case SingleInstance::Outcome::Busy:
        StartNotice::information(
            u"⚠️ البرنامج يعمل بالفعل على هذا المجلد: "_s +
                QDir::toNativeSeparators(dataDir),
            u"البرنامج يعمل بالفعل على مجلد البيانات هذا:\n%1\n\n"
            "استخدم النافذة المفتوحة، فلا يُفتح كاشير ثانٍ على البيانات نفسها."_s.arg(
                QDir::toNativeSeparators(dataDir)));
        return 0;
    case SingleInstance::Outcome::Failed:
        return refuseUnusableFolder(folderError);
    }
    // Everything the program keeps "in its working folder" lands in the data folder.
    // SIGTERM / SIGINT end the loop normally; the session ending or the quit
    // runs the final save. Installed this early so that a stop asked for
    // during the start still ends as a clean quit once the loop runs.
    TerminationSignals::install();
    if (!QDir::setCurrent(dataDir))
        return refuseUnusableFolder(u"the folder cannot be entered"_s);
    if (!m_options.preferencesFile().isEmpty())
        Preferences::setInstance(makeFilePreferences(m_options.preferencesFile()));
    m_prefs = &Preferences::instance();
    m_health = &StorageHealth::instance();
    FirstFrameProbe::install({QStringLiteral("loginScreen"), QStringLiteral("homeScreen")});

    // Printers: their settings are loaded before any screen needs them.
    m_printer = std::make_unique<PrinterService>(*m_prefs);
    m_printer->ensureInitialized();
    // Cues play on a thread of their own: loading the audio libraries or a
    // sound server that does not answer never holds the window.
    m_sound = std::make_unique<SoundService>(std::make_unique<ThreadedSoundPlayer>(
                                                 [](std::function<void()> click) {
                                                     return std::make_unique<StackSoundPlayer>(
                                                         std::move(click));
                                                 },
                                                 [] { QApplication::beep(); }),
                                             *m_prefs);
    m_auth = AuthService::fromAccountsFile(*m_prefs);
    m_auth->setClock([this] { return m_clock.msecsSinceEpoch(); });

    // The box folder of this process; without its check file there is no start.
    m_boxes = std::make_unique<BoxStore>();
    QString storageError;
    QString copyNotice;
    if (!prepareProgramStorage(&storageError, dataDir, m_boxes.get(), nullptr, &copyNotice))
        return refuseUnusableFolder(storageError);
    // An incomplete copy of the earlier run's data: the start goes on, the
    // earlier copy is kept, and the cashier reads why on the window.
    m_health->setNotice(copyNotice);

    // The one state, then the root window above it.
    // The saves asked for while starting wait for the first frame (see
    // holdSaves): the first screen comes up without waiting for the disk.
    m_persistence = std::make_unique<DataPersistenceManager>(QString(), m_prefs);
    auto storage = std::make_unique<StateStore>(*m_persistence, *m_boxes, m_prefs);
    storage->setHealth(m_health);
    StateStore* store = storage.get();
    store->holdSaves();
    m_state = std::make_unique<AppState>(std::move(storage));
    AppState& state = *m_state;
    state.setModeChangePricing(ModeChangePricing::from(*m_prefs));
    state.setBillingStep(BillingStep::from(*m_prefs));
    m_prepaidKeeper = std::make_unique<PrepaidKeeper>(state, *m_prefs);
    // Asked to stop while the data loaded: nothing has changed yet, so the
    // program ends before its window rather than after.
    if (TerminationSignals::install()->arrived()) {
        qCInfo(lcStorage).noquote()
            << u"🛑 طُلب الإنهاء أثناء تحميل البيانات"_s;
        closeProgramStorage(m_boxes.get());
        return 0;
    }
    // Clocks that ran while the program was closed, from the last save's time
    // (read before this run saves anything); asked once the window shows.
    const ClosedTime closedTime =
        ClosedTime::find(state, prefkeys::stateCopyTime.stored(*m_prefs), m_clock.now());
    runOnCleanExit([&state] { state.dispose(); }, [&state] { state.storage()._emergencySave(); });
    QObject::connect(&state, &AppState::categoryRenamed, m_printer.get(),
                     &PrinterService::updateCategoryName);

    // The sales journal: its database in the data folder, fed by the state's
    // money events before they happen. The box earlier versions kept it in is
    // imported once and kept beside the data.
    m_journal = std::make_unique<Journal>(dataDir);
    Journal& journal = *m_journal;
    journal.setBackupFolder(prefkeys::journalBackupFolder.read(*m_prefs));
    // The whole-file check runs beside the first frame, not before it.
    journal.setHeadPreferences(m_prefs);
    journal.load(Journal::Check::InBackground);
    const JournalImport::Outcome imported =
        JournalImport::run(journal, m_boxes->homeDirectory(), dataDir);
    m_recorder = std::make_unique<JournalRecorder>(state, journal);
    // Who did it, in every entry; what a cashier may not do unaided refused
    // before it reaches the journal.
    AuthService& auth = *m_auth;
    journal.setAuthorSource([&auth] { return JournalAuthor{auth.currentUser(), auth.approver()}; });
    m_staffGuard = std::make_unique<StaffGuard>(state, auth);
    // The café's stock, in the journal's file: a sale's moves go in its
    // entry's transaction, the device orders come through its recorder.
    m_stock = std::make_unique<StockBook>(journal, m_clock);
    m_stockRecorder = std::make_unique<StockRecorder>(state, *m_stock);
    m_journalCopies = std::make_unique<JournalBackupService>(journal);
    JournalBackupService& journalCopies = *m_journalCopies;
    journalCopies.setInBackground(true);
    journalCopies.start();

    // The head office: the journal's entries go there too. Its password sits
    // beside the preferences, in a file of its own.
    const QString configDir =
        m_options.preferencesFile().isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            : QFileInfo(m_options.preferencesFile()).absolutePath();
    m_journalSource = std::make_unique<JournalSourceOf>(journal);
    m_headOffice = std::make_unique<HeadOffice>(
        *m_prefs, QDir(configDir).filePath(HeadOfficePassword::fileName), m_journalSource.get());
    HeadOffice& headOffice = *m_headOffice;
    QObject::connect(&journal, &Journal::appended, headOffice.sender(),
                     &BranchSender::notifyAppended);
    QObject::connect(&journal, &Journal::replaced, headOffice.sender(),
                     &BranchSender::notifyReplaced);

    m_pulse = std::make_unique<BusyPulse>();
    const AppContext ctx = context();
    m_fonts.wait();
    m_window = std::make_unique<MyApp>(ctx);
    MyApp& window = *m_window;
    BoxStore* boxes = m_boxes.get();
    window.setCloseBoxes([boxes] { boxes->closeAll(); });
    // Entries the head office gave back: the cashier is told which.
    QObject::connect(&journal, &Journal::tookBack, &window, [&window](const QString& text) {
        MessageBar::show(&window, u"♻️ "_s + text, MessageBar::Kind::Warning, 30000);
    });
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
    // Shown and focused once the event loop runs, when the window is ready.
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
    QObject::connect(m_instance.get(), &SingleInstance::activationRequested, &window, [&window] {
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
    closeProgramStorage(m_boxes.get());
    return rc;
}
