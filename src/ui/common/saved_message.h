#pragma once

#include "ui/common/message_bar.h"

#include <functional>

struct AppContext;
class QObject;
class QWidget;

// Calls done once the save that carries the changes made so far has ended,
// with why it did not reach the disk (the red bar's reason), or an empty
// text when it did. Not called when context is gone by then.
void whenSaved(const AppContext& ctx, QObject* context, std::function<void(const QString&)> done);

// Says a change is done only once the state's save behind it has ended and
// saving has not stopped (the red bar's own test); otherwise the red text
// names why, so the cashier is never told "saved" about data that is not.
//   showWhenSaved(m_ctx, this, u"تم إضافة دين"_s, MessageBar::Kind::Success);
// Nothing is shown when host is gone by then.
void showWhenSaved(const AppContext& ctx, QWidget* host, const QString& done,
                   MessageBar::Kind kind);
