#include "core/state/ledger_entry.h"

using Json = nlohmann::ordered_json;

LedgerEntry::LedgerEntry() : m_object(std::make_shared<const Json>(Json::object())) {}

LedgerEntry::LedgerEntry(Json object) : m_object(std::make_shared<const Json>(std::move(object))) {}

LedgerEntry LedgerEntry::expense(const QString& type, double amount, const QString& description,
                                 const LocalDateTime& date, bool paidElsewhere) {
    Json j = Json::object();
    j["type"] = type.toStdString();
    j["amount"] = amount;
    j["description"] = description.toStdString();
    j["date"] = date.toStdString();
    if (paidElsewhere)
        j["paidFrom"] = "elsewhere";
    return LedgerEntry(std::move(j));
}

LedgerEntry LedgerEntry::revenue(double amount, const QString& description,
                                 const LocalDateTime& date) {
    Json j = Json::object();
    j["amount"] = amount;
    j["description"] = description.toStdString();
    j["date"] = date.toStdString();
    return LedgerEntry(std::move(j));
}

LedgerEntry LedgerEntry::debt(const QString& name, double amount, const LocalDateTime& date) {
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["amount"] = amount;
    j["date"] = date.toStdString();
    return LedgerEntry(std::move(j));
}

double LedgerEntry::amount() const {
    if (!m_object->is_object())
        return 0.0;
    auto it = m_object->find("amount");
    if (it == m_object->end() || !it->is_number())
        return 0.0;
    return it->get<double>();
}

bool LedgerEntry::has(const char* key) const {
    return m_object->is_object() && m_object->contains(key);
}

QString LedgerEntry::text(const char* key) const {
    if (!m_object->is_object())
        return {};
    auto it = m_object->find(key);
    if (it == m_object->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<LocalDateTime> LedgerEntry::date() const {
    if (!m_object->is_object())
        return std::nullopt;
    auto it = m_object->find("date");
    if (it == m_object->end() || !it->is_string())
        return std::nullopt;
    return LocalDateTime::parse(std::string_view(it->get_ref<const std::string&>()));
}
