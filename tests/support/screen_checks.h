#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Saves a picture of the widget as build/artifacts/screens/<name>.png, after
// the event loop has had a moment to lay it out.
bool saveScreen(QWidget& w, const QString& name);

// The first visible label or button whose text needs more room than it got,
// described for a failure message; empty when nothing is cut off once pending
// layout requests have run (it waits up to 2 s for that). Labels named
// in skip elide on purpose; fixed-size buttons hold one icon glyph.
QString firstClipped(QWidget& root, const QString& where, const QStringList& skip = {});

} // namespace testsupport
