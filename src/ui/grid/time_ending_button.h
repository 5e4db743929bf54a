#pragma once

#include "ui/common/app_context.h"

#include <QPushButton>

// The home screen's way to the devices whose paid time is ending or has
// ended: "⏳ الوقت ينتهي (2)", shown while there are any; a click lists them
// (TimeEndingDialog) and a row opens that device. Object name
// "timeEndingButton".
class TimeEndingButton final : public QPushButton {
    Q_OBJECT
public:
    explicit TimeEndingButton(const AppContext& ctx, QWidget* parent = nullptr);

    void refresh();

private:
    void openList();

    AppContext m_ctx;
    int m_count = -1;
};
