// Feeds arbitrary bytes to the readers of the files the program reads at
// start: the whole-state document (as the main file, through the wrapper
// decoding of DataPersistenceManager, and as a bare document) and the
// preferences file with the document copy it holds. A damaged file may only be
// refused; anything else is a finding: a crash, a sanitizer report, an
// exception other than the readers' own, or a loaded state that the writer
// then stores in a form the same reader does not read back to that state.

#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/json_text.h"
#include "core/storage/preferences.h"
#include "core/storage/state_document_writer.h"
#include "core/storage/state_store.h"
#include "core/storage/stored_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    QTemporaryDir dir;
    // The state's own store reads from an empty folder; each input gets a
    // manager of its own over the input's files.
    std::unique_ptr<Preferences> storePrefs = makeMemoryPreferences();
    std::unique_ptr<DataPersistenceManager> storeDocuments;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DataPersistenceManager> documents;
    BoxStore boxes;
    StateStore* store = nullptr;
    std::unique_ptr<AppState> state;

    Fixture() {
        QDir(dir.path()).mkdir(u"work"_s);
        QDir(dir.path()).mkdir(u"empty"_s);
        storeDocuments =
            std::make_unique<DataPersistenceManager>(dir.filePath(u"empty"_s), storePrefs.get());
        boxes.init(dir.filePath(u"boxes"_s));
        auto owned = std::make_unique<StateStore>(*storeDocuments, boxes, storePrefs.get());
        store = owned.get();
        state = std::make_unique<AppState>(std::move(owned));
        state->setSessionTimersEnabled(false);
    }
    QString work(const QString& name) const { return dir.filePath(u"work/"_s + name); }
    void clearWork() const {
        QDir w(dir.filePath(u"work"_s));
        for (const QString& f : w.entryList(QDir::Files | QDir::Hidden | QDir::System))
            w.remove(f);
    }
};

Fixture* fixture = nullptr;

[[noreturn]] void finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "finding: %s %s\n", what, detail.c_str());
    std::abort();
}

bool sameLedger(const QList<LedgerEntry>& a, const QList<LedgerEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).json() != b.at(i).json())
            return false;
    }
    return true;
}

bool sameState(const LoungeData& a, const LoungeData& b) {
    return a.devices == b.devices && a.deletedDevices == b.deletedDevices &&
           a.pcPrice == b.pcPrice && a.pcPrices == b.pcPrices && a.tablePrices == b.tablePrices &&
           a.ps4Prices == b.ps4Prices && a.orderPrices == b.orderPrices &&
           a.customCategories == b.customCategories &&
           a.defaultCategoryNames == b.defaultCategoryNames &&
           a.completedMonths == b.completedMonths && a.isDarkMode == b.isDarkMode &&
           sameLedger(a.todayExpenses, b.todayExpenses) &&
           sameLedger(a.manualRevenues, b.manualRevenues) && sameLedger(a.debts, b.debts);
}

// Applies a document as a load does. A state it gives must survive the
// writer and the reader again unchanged (or be refused by the writer).
void applyDocument(const ordered_json& doc) {
    AppState& state = *fixture->state;
    state.dataForStore() = LoungeData();
    try {
        fixture->store->_loadFromSavedData(doc);
    } catch (const std::exception&) {
        return; // refused, as a damaged document must be
    }
    const LoungeData loaded = state.data();
    StateDocumentWriter writer;
    try {
        writer.update(loaded);
    } catch (const NonFiniteNumberError&) {
        return; // a number too large for a double read as infinity: never stored
    }
    const LocalDateTime when(2024, 3, 5, 18, 7, 9, 120);
    for (const std::string& text :
         {writer.wholeStateDocument(when), writer.emergencyDocument(when)}) {
        ordered_json again;
        try {
            again = ordered_json::parse(text);
        } catch (const std::exception& e) {
            finding("the writer made invalid JSON", e.what());
        }
        state.dataForStore() = LoungeData();
        try {
            fixture->store->_loadFromSavedData(again);
        } catch (const std::exception& e) {
            finding("the reader refused the writer's document", e.what());
        }
        if (!sameState(state.data(), loaded))
            finding("the document did not read back to the same state", text);
    }
}

void loadStored() {
    std::optional<ordered_json> doc;
    try {
        doc = fixture->documents->loadAllData();
    } catch (const std::exception& e) {
        finding("loadAllData threw", e.what());
    }
    if (doc)
        applyDocument(*doc);
}

void writeFile(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        finding("cannot write the input file");
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Log lines would drown the fuzzer's output and slow it down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QCoreApplication app(*argc, *argv);
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks where the rest goes.
    const uint8_t where = data[0] % 3;
    ++data;
    --size;
    fixture->prefs = makeMemoryPreferences();
    fixture->documents = std::make_unique<DataPersistenceManager>(fixture->dir.filePath(u"work"_s),
                                                                  fixture->prefs.get());
    fixture->clearWork();

    if (where == 0) {
        // A bare document, read as the program reads stored JSON.
        ordered_json doc;
        try {
            doc = storedjson::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        } catch (const std::exception&) {
            return 0; // refused, as a damaged document must be
        }
        applyDocument(doc);
    } else if (where == 1) {
        // The main file in the working folder.
        writeFile(fixture->work(u"veltra_gaming_backup.json"_s), data, size);
        loadStored();
    } else {
        // The preferences file, and the document copy inside it.
        const QString path = fixture->work(u"preferences.json"_s);
        writeFile(path, data, size);
        auto prefs = makeFilePreferences(path);
        const char* keys[] = {"veltra_gaming_backup_data",
                              "last_save_timestamp",
                              "last_emergency_backup",
                              "devicesData_backup",
                              "pricesData_backup",
                              "isDarkMode_backup",
                              "is_logged_in",
                              "logged_in_username",
                              "login_time",
                              "sound_enabled",
                              "category_to_printer_mapping"};
        struct Seen {
            std::optional<bool> b;
            std::optional<qint64> i;
            std::optional<QString> s;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> before;
        for (const char* k : keys) {
            const QString key = QString::fromLatin1(k);
            before.push_back({prefs->getBool(key), prefs->getInt(key), prefs->getString(key)});
        }
        // What it holds is written out and read back unchanged.
        prefs->setString(u"fuzz_marker"_s, u"نرگيلة (تفاحتين)"_s);
        if (prefs->commit()) {
            auto again = makeFilePreferences(path);
            for (size_t k = 0; k < std::size(keys); ++k) {
                const QString key = QString::fromLatin1(keys[k]);
                if (!(Seen{again->getBool(key), again->getInt(key), again->getString(key)} ==
                      before[k]))
                    finding("a preference changed on the way through the file", keys[k]);
            }
        }
        fixture->prefs = std::move(prefs);
        fixture->documents = std::make_unique<DataPersistenceManager>(
            fixture->dir.filePath(u"work"_s), fixture->prefs.get());
        QFile::remove(fixture->work(u"veltra_gaming_backup.json"_s));
        loadStored();
    }
    return 0;
}
