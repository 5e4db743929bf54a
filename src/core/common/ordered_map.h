#pragma once

#include <QList>

#include <algorithm>
#include <list>
#include <optional>
#include <utility>

// A map that keeps its keys in insertion order, as the stored documents list
// them. Setting a present key keeps its place; a new key goes to the end.
// Elements live in a list, so a reference to a value stays valid while other
// keys are added or removed. Lookups are linear: the maps held here are small
// (devices, prices, categories).
template <typename Key, typename Value> class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;
    using iterator = typename std::list<Entry>::iterator;
    using const_iterator = typename std::list<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> init) {
        for (const auto& e : init)
            insert(e.first, e.second);
    }

    bool contains(const Key& key) const { return findEntry(key) != m_entries.end(); }
    Value* find(const Key& key) {
        auto it = findEntry(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    const Value* find(const Key& key) const {
        auto it = findEntry(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    Value value(const Key& key, const Value& fallback = Value{}) const {
        const Value* v = find(key);
        return v ? *v : fallback;
    }
    // Inserts a default value at the end when the key is missing.
    Value& operator[](const Key& key) {
        if (Value* v = find(key))
            return *v;
        m_entries.emplace_back(key, Value{});
        return m_entries.back().second;
    }
    Value& insert(const Key& key, Value value) {
        if (Value* v = find(key)) {
            *v = std::move(value);
            return *v;
        }
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }
    bool remove(const Key& key) {
        auto it = findEntry(key);
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }
    std::optional<Value> take(const Key& key) {
        auto it = findEntry(key);
        if (it == m_entries.end())
            return std::nullopt;
        std::optional<Value> v(std::move(it->second));
        m_entries.erase(it);
        return v;
    }
    void clear() { m_entries.clear(); }

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QList<Key> keys() const {
        QList<Key> out;
        out.reserve(size());
        for (const auto& e : m_entries)
            out.append(e.first);
        return out;
    }
    QList<Value> values() const {
        QList<Value> out;
        out.reserve(size());
        for (const auto& e : m_entries)
            out.append(e.second);
        return out;
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    const_iterator findEntry(const Key& key) const {
        return std::find_if(m_entries.begin(), m_entries.end(),
                            [&](const Entry& e) { return e.first == key; });
    }
    iterator findEntry(const Key& key) {
        return std::find_if(m_entries.begin(), m_entries.end(),
                            [&](const Entry& e) { return e.first == key; });
    }

    std::list<Entry> m_entries;
};
