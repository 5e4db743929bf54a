#pragma once

#include <QString>

#include <variant>

// A key of a box: a text (what the program uses) or an unsigned 32-bit integer
// (readable for completeness). Integer keys sort before text keys.
class BoxKey {
public:
    BoxKey(const QString& text) : m_key(text) {} // NOLINT: implicit on purpose
    BoxKey(quint32 index) : m_key(index) {}      // NOLINT: implicit on purpose

    bool isText() const { return m_key.index() == 1; }
    bool isIndex() const { return m_key.index() == 0; }
    QString text() const { return isText() ? std::get<QString>(m_key) : QString(); }
    quint32 index() const { return isIndex() ? std::get<quint32>(m_key) : 0; }
    // The key as text either way (an integer key as its decimal digits).
    QString toString() const { return isText() ? text() : QString::number(index()); }

    friend bool operator==(const BoxKey& a, const BoxKey& b) { return a.m_key == b.m_key; }
    friend bool operator<(const BoxKey& a, const BoxKey& b) { return a.m_key < b.m_key; }

private:
    std::variant<quint32, QString> m_key;
};
