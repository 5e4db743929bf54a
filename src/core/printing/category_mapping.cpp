#include "core/printing/category_mapping.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

CategoryMapping::CategoryMapping(std::initializer_list<Entry> entries) {
    for (const auto& [category, key] : entries)
        insert(category, key);
}

std::optional<QString> CategoryMapping::value(const QString& category) const {
    for (const auto& [name, key] : m_entries)
        if (name == category)
            return key;
    return std::nullopt;
}

bool CategoryMapping::contains(const QString& category) const {
    return value(category).has_value();
}

void CategoryMapping::insert(const QString& category, const QString& printerKey) {
    for (auto& entry : m_entries) {
        if (entry.first == category) {
            entry.second = printerKey;
            return;
        }
    }
    m_entries.append({category, printerKey});
}

void CategoryMapping::remove(const QString& category) {
    m_entries.removeIf([&](const Entry& e) { return e.first == category; });
}

QString CategoryMapping::toJson() const {
    if (m_entries.isEmpty())
        return u"{}"_s;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, key] : m_entries)
        object[name.toStdString()] = key.toStdString();
    return QString::fromStdString(object.dump());
}

std::optional<CategoryMapping> CategoryMapping::fromJson(const QString& text, QString* error) {
    try {
        const auto doc = nlohmann::ordered_json::parse(text.toStdString());
        if (!doc.is_object())
            throw std::runtime_error("expected a JSON object");
        CategoryMapping mapping;
        for (const auto& [name, value] : doc.items()) {
            if (!value.is_string())
                throw std::runtime_error("value of \"" + name + "\" is not a string");
            mapping.insert(QString::fromStdString(name),
                           QString::fromStdString(value.get<std::string>()));
        }
        return mapping;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}
