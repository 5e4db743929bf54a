// Puts a small café catalogue (and printers for its categories) into the
// cashier's stored state, so orders can be taken before anyone has typed a
// catalogue in. Run it in the cashier's working folder while the cashier is
// closed. A catalogue or printer mapping that already exists is left alone.
#include "core/common/app_identity.h"
#include "core/printing/printer_service.h"
#include "core/state/app_state.h"
#include "core/storage/program_storage.h"

#include <QCoreApplication>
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

    QString error;
    if (!prepareProgramStorage(&error)) {
        out << error << Qt::endl;
        return 1;
    }
    PrinterService& printers = PrinterService::instance();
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
