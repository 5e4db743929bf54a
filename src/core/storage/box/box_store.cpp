/*
 * Keeps the open boxes in a map keyed by lower-cased name, so that repeated opens share one Box.
 * The home directory must be set through init before a box is first opened, and each box receives
 * it at construction. Closing goes through the Box, which calls back into forget to leave the map.
 */
#include "core/storage/box/box_store.h"

#include <QDir>

using namespace Qt::StringLiterals;

BoxStore::~BoxStore() {
    closeAll();
}

BoxStore& BoxStore::instance() {
    static BoxStore store;
    return store;
}

void BoxStore::init(const QString& homeDirectory) {
    QString home = QDir::fromNativeSeparators(homeDirectory);
    // The size check keeps a bare "/" from becoming empty, which would read as not initialised.
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    m_home = home;
}

QString BoxStore::asideDirectory() const {
    if (!m_aside.isEmpty())
        return m_aside;
    if (m_home.isEmpty())
        return {};
    const qsizetype slash = m_home.lastIndexOf(u'/');
    // "/data/boxes" gives "/data"; "/boxes", whose only slash is at 0, and a name without a slash
    // give the home directory itself.
    return slash > 0 ? m_home.left(slash) : m_home;
}

QString BoxStore::normalizedName(const QString& name) {
    const QString lower = name.toLower();
    // Separators and dot names are refused because the name becomes part of a file path.
    if (lower.isEmpty() || lower == u"."_s || lower == u".."_s || lower.contains(u'/') ||
        lower.contains(u'\\') || lower.contains(QChar(0))) {
        throw BoxError(BoxError::Kind::InvalidValue,
                       QString(u"Invalid box name: '"_s + name + u"'"_s));
    }
    return lower;
}

std::shared_ptr<Box> BoxStore::openBox(const QString& name) {
    const QString key = normalizedName(name);
    if (auto open = box(key))
        return open;
    if (m_home.isEmpty()) {
        throw BoxError(BoxError::Kind::NotInitialised,
                       u"The box store has no home directory; call init first."_s);
    }
    std::shared_ptr<Box> opened(new Box(this, key, m_home));
    // Opened before it enters the map, so a box whose open throws is never handed out later.
    opened->open();
    m_boxes.emplace(key, opened);
    return opened;
}

std::shared_ptr<Box> BoxStore::box(const QString& name) const {
    const auto it = m_boxes.find(name.toLower());
    return it == m_boxes.end() ? nullptr : it->second;
}

bool BoxStore::isBoxOpen(const QString& name) const {
    return box(name) != nullptr;
}

void BoxStore::closeBox(const QString& name) {
    // The local pointer keeps the Box alive while its close erases the map's own reference.
    if (auto open = box(name))
        open->close();
}

void BoxStore::closeAll() {
    // Closing removes each box from the map, so work on a copy.
    const auto boxes = m_boxes;
    for (const auto& [name, open] : boxes)
        open->close();
    m_boxes.clear();
}

void BoxStore::forget(const Box* closed) {
    const auto it = m_boxes.find(closed->name());
    // Compares the object as well as the name, so a closed box can't evict a newer one opened
    // under the same name.
    if (it != m_boxes.end() && it->second.get() == closed)
        m_boxes.erase(it);
}
