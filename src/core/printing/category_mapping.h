#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Category name -> printer key, in the order the entries were made. The order
// is kept because it is stored as written and the settings page lists
// categories in it.
class CategoryMapping {
public:
    using Entry = std::pair<QString, QString>;

    CategoryMapping() = default;
    CategoryMapping(std::initializer_list<Entry> entries);

    std::optional<QString> value(const QString& category) const;
    bool contains(const QString& category) const;
    // Replaces the value in place for a known category, appends otherwise.
    void insert(const QString& category, const QString& printerKey);
    void remove(const QString& category);

    const QList<Entry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Compact JSON object text, "{}" when empty.
    QString toJson() const;
    // A JSON object whose values are all strings; anything else is an error,
    // described in `error`.
    static std::optional<CategoryMapping> fromJson(const QString& text, QString* error);

    friend bool operator==(const CategoryMapping&, const CategoryMapping&) = default;

private:
    QList<Entry> m_entries;
};
