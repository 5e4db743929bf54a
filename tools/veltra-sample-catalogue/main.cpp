// Puts a small café catalogue (and printers for its categories) into the
// cashier's stored state, so orders can be taken before anyone has typed a
// catalogue in. It takes the cashier's data folder options (--data-dir DIR,
// --user-data, or the folder it is started in) and refuses to run while the
// cashier holds that folder. A catalogue or printer mapping that already
// exists is left alone.
#include "core/common/app_identity.h"
#include "core/common/single_instance.h"
#include "core/common/start_options.h"
#include "core/printing/printer_service.h"
#include "core/state/app_state.h"
#include "core/storage/data_folder.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

struct SampleItem {
    QString category;
    QString item;
    double price;
    QString printer;
};

QList<SampleItem> sample() {
    return {
        {u"مشروبات ساخنة"_s, u"شاي"_s, 1000, u"barista"_s},
        {u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 2000, u"barista"_s},
        {u"مشروبات ساخنة"_s, u"كابتشينو"_s, 3000, u"barista"_s},
        {u"مشروبات باردة"_s, u"بيبسي"_s, 1000, u"barista"_s},
        {u"مشروبات باردة"_s, u"عصير برتقال"_s, 2500, u"barista"_s},
        {u"مشروبات باردة"_s, u"ماء"_s, 500, u"barista"_s},
        {u"مأكولات"_s, u"برغر"_s, 6000, u"kitchen"_s},
        {u"مأكولات"_s, u"بطاطا مقلية"_s, 2500, u"kitchen"_s},
        {u"مأكولات"_s, u"بيتزا"_s, 8000, u"kitchen"_s},
        {u"أراكيل"_s, u"أركيلة تفاحتين"_s, 7000, u"shisha"_s},
        {u"أراكيل"_s, u"أركيلة نعناع"_s, 7000, u"shisha"_s},
    };
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    appidentity::apply();
    QTextStream out(stdout);

    const StartOptions options = StartOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case StartOptions::Action::Run:
        break;
    case StartOptions::Action::Fail:
        QTextStream(stderr) << options.text << Qt::endl;
        return 2;
    case StartOptions::Action::ShowHelp:
    case StartOptions::Action::ShowVersion:
        out << options.text;
        return 0;
    }
    if (const Result<void> prepared = DataFolder::prepare(options.dataDir); !prepared) {
        QTextStream(stderr) << options.dataDir << ": " << prepared.error() << Qt::endl;
        return 1;
    }
    QString error;
    SingleInstance folder(options.dataDir);
    const SingleInstance::Outcome claimed = folder.claim(&error, false);
    if (claimed == SingleInstance::Outcome::Failed) {
        QTextStream(stderr) << options.dataDir << ": " << error << Qt::endl;
        return 1;
    }
    if (claimed != SingleInstance::Outcome::First) {
        QTextStream(stderr) << "The cashier is running on " << options.dataDir
                            << "; close it first." << Qt::endl;
        return 1;
    }
    QDir::setCurrent(options.dataDir);
    if (!options.preferencesFile().isEmpty())
        Preferences::setInstance(makeFilePreferences(options.preferencesFile()));
    if (!prepareProgramStorage(&error, options.dataDir)) {
        out << error << Qt::endl;
        return 1;
    }
    PrinterService printers(Preferences::instance());
    printers.ensureInitialized();
    AppState state(makeProgramStateStorage());

    int rc = 0;
    // A save requested now is held until the stored state has loaded, so its
    // completion says the catalogue read from storage is in place.
    state.storage()._saveToPrefs().then(&app, [&] {
        if (!state.customCategories().isEmpty()) {
            out << "The catalogue is not empty; nothing was changed." << Qt::endl;
        } else {
            for (const SampleItem& s : sample())
                state.addItemToCategory(s.category, s.item, s.price);
            out << "Sample catalogue added: " << sample().size() << " items." << Qt::endl;
        }
        CategoryMapping mapping = printers.categoryToPrinter();
        bool mapped = false;
        for (const SampleItem& s : sample()) {
            if (!mapping.contains(s.category) && state.customCategories().contains(s.category)) {
                mapping.insert(s.category, s.printer);
                mapped = true;
            }
        }
        QFuture<void> printerSave =
            mapped ? printers.updatePrinterSettings(printers.settings(), mapping)
                   : QtFuture::makeReadyFuture();
        printerSave
            .onFailed(&app,
                      [&](const std::exception&) {
                          out << "The printer assignment could not be stored." << Qt::endl;
                          rc = 1;
                      })
            .then(&app, [&] { return state.storage()._saveToPrefs(); })
            .unwrap()
            .then(&app, [&] {
                state.dispose();
                app.exit(rc);
            });
    });
    return QCoreApplication::exec();
}
