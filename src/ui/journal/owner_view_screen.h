#pragma once

#include "core/branches/owner_figures.h"
#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <optional>

class BranchTakingsChart;
class HeadOffice;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

// "الفروع", the owner's page: every branch side by side for a day, a week or
// a month, read from the head office with the owner's own login (typed here,
// kept only while the page is open: a branch's machine holds no login that
// reads the other branches). Takings per branch, per kind of device and per
// category, each branch's closes with counted cash and difference, and a
// chart of takings per branch per day. The server is asked on a thread of
// its own; the page shows "جارٍ التحميل" meanwhile.
//
// Controls: "ownerUser", "ownerPassword", "ownerShow", "spanDay", "spanWeek",
// "spanMonth", "ownerDate", "ownerSpanLabel", "ownerError", "ownerTotal",
// tables "ownerBranchTable", "ownerKindTable", "ownerCategoryTable",
// "ownerClosesTable", the chart "branchTakingsChart"; header "backButton".
// While shown, once loaded, the page asks again every refresh interval (a
// minute), so an open month goes on counting. "ownerSilentHours" is the
// owner's limit: a branch whose newest entry is older is named in red in
// "ownerSilentBranches" (and marked in the branch table), so a branch that
// stopped sending is not read as one with low takings.
class OwnerViewScreen final : public GradientPage {
    Q_OBJECT
public:
    OwnerViewScreen(const AppContext& ctx, HeadOffice& office, QWidget* parent = nullptr);

    void _load();
    const std::optional<OwnerFigures>& figures() const { return m_figures; }
    void setRefreshInterval(int ms);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

Q_SIGNALS:
    // A load ended, with figures or with the error shown.
    void loaded();

private:
    void _show(const std::optional<OwnerFigures>& figures, const PgError& error);
    void setSpan(OwnerFigures::Span span);
    void closeScreen();
    void showSilences();

    AppContext m_ctx;
    HeadOffice& m_office;
    OwnerFigures::Span m_span = OwnerFigures::Span::Month;
    int m_request = 0;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_show = nullptr;
    QList<QPushButton*> m_spans;
    QDateEdit* m_date = nullptr;
    QLabel* m_spanLabel = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_total = nullptr;
    QTableWidget* m_branches = nullptr;
    QTableWidget* m_kinds = nullptr;
    QTableWidget* m_categories = nullptr;
    QTableWidget* m_closes = nullptr;
    BranchTakingsChart* m_chart = nullptr;
    std::optional<OwnerFigures> m_figures;
    QSpinBox* m_silentHours = nullptr;
    QLabel* m_silent = nullptr;
    QTimer* m_refresh = nullptr;
};
