#include "core/journal/journal_recorder.h"

#include "core/journal/journal.h"
#include "core/state/app_state.h"
#include "core/state/device_type.h"
#include "core/state/note_pricing.h"

#include <chrono>

using namespace Qt::StringLiterals;

JournalRecorder::JournalRecorder(AppState& state, Journal& journal, QObject* parent)
    : QObject(parent), m_state(state), m_journal(journal) {
    state.setMoneyRecorder(this);
}

JournalRecorder::~JournalRecorder() {
    if (m_state.moneyRecorder() == this)
        m_state.setMoneyRecorder(nullptr);
}

QString JournalRecorder::record(const JournalEntry& entry) {
    return m_journal.append(entry).error();
}

JournalLine JournalRecorder::lineOf(const AppState& state, const OrderItem& item) {
    JournalLine line{item.name, QString(), item.price, item.quantity, item.notes};
    const auto& categories = state.data().customCategories;
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        if (it->second.contains(item.name)) {
            line.category = it->first;
            break;
        }
    }
    return line;
}

std::optional<JournalEntry> JournalRecorder::sessionEntry(AppState& state, const QString& device) {
    const DeviceData& d = state.getDeviceData(device);
    const AppState::Micros elapsed = state.getElapsedTime(device);
    const QString mode = state.getMode(device);
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // The bill's own arithmetic: the same price function and the same note pricing.
    const double notePrice = NotePricing::calculateNoteTotal(d.notes);
    if (seconds <= 0 && d.orders.isEmpty() && notePrice == 0.0)
        return std::nullopt;
    JournalEntry e;
    e.type = JournalEntry::Type::Session;
    e.device = device;
    const std::optional<DeviceType> type = deviceTypeOfName(device);
    e.kind = type ? deviceTypePrefix(*type) : QString();
    e.mode = mode;
    e.customerCount = d.customerCount;
    e.playSeconds = seconds;
    e.playPrice = state.calculatePrice(device, elapsed, mode);
    for (const OrderItem& o : d.orders)
        e.lines.append(lineOf(state, o));
    e.note = d.notes;
    e.notePrice = notePrice;
    e.total = e.playPrice + e.linesAmount() + e.notePrice;
    return e;
}

QString JournalRecorder::deviceEmptying(const QString& name) {
    // Walk-in lines are journalled as they are sold.
    if (name == AppState::directSaleName())
        return {};
    if (std::optional<JournalEntry> e = sessionEntry(m_state, name))
        return record(*e);
    return {};
}

QString JournalRecorder::walkInSale(const QList<OrderItem>& items) {
    if (items.isEmpty())
        return {};
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    for (const OrderItem& o : items)
        e.lines.append(lineOf(m_state, o));
    e.total = e.linesAmount();
    return record(e);
}

QString JournalRecorder::orderLineRemoving(const QString& device, const OrderItem& line) {
    JournalEntry e;
    e.type = JournalEntry::Type::Void;
    e.device = device;
    e.lines.append(lineOf(m_state, line));
    e.total = e.linesAmount();
    return record(e);
}

QString JournalRecorder::sessionTransferring(const QString& from, const QString& to) {
    JournalEntry e;
    e.type = JournalEntry::Type::Transfer;
    e.device = from;
    e.target = to;
    return record(e);
}
