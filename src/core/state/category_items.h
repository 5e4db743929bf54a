#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class AppState;
struct LoungeData;

// The items editor's save as one catalogue operation: the category's items
// become exactly these names, in this order, at these prices (the category
// is made if missing, and keeps its place); a former item's price goes
// unless some category still lists the name. One save request, one
// emergency save and one change notification, however many items: removing
// and adding item by item saved the whole state twice per item and left the
// category empty on disk for as long as that took. A price that is not a
// finite number changes nothing.
namespace categoryitems {

void replace(AppState& state, const QString& category,
             const QList<std::pair<QString, double>>& items);

} // namespace categoryitems

namespace catalogueprices {

// Drops the prices of these names that no category lists any more.
void dropUnlisted(LoungeData& data, const QStringList& items);

} // namespace catalogueprices
