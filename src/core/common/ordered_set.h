#pragma once

#include <QList>

#include <initializer_list>

// A set that keeps insertion order and holds each value once (deleted device
// names, closed months). Adding a present value keeps its place.
template <typename T> class OrderedSet {
public:
    using const_iterator = typename QList<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> init) {
        for (const auto& v : init)
            insert(v);
    }

    bool contains(const T& v) const { return m_values.contains(v); }
    // True when the value was not present.
    bool insert(const T& v) {
        if (m_values.contains(v))
            return false;
        m_values.append(v);
        return true;
    }
    bool remove(const T& v) { return m_values.removeOne(v); }
    void clear() { m_values.clear(); }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const QList<T>& values() const { return m_values; }

    const_iterator begin() const { return m_values.cbegin(); }
    const_iterator end() const { return m_values.cend(); }

    friend bool operator==(const OrderedSet&, const OrderedSet&) = default;

private:
    QList<T> m_values;
};
