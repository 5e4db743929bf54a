#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <QVariantMap>

class DataPersistenceManager;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The emergency backup files: how many and how big, thinning them to three
// or one, deleting them all, the list of files and a few tips. Every change
// is made by DataPersistenceManager; the page shows what it reports.
//
// Controls: "backupFileCount", "backupTotalSize", "keepThreeButton",
// "keepOneButton", "deleteAllBackupsButton", "backupFileList" (only with
// files), "backupTips", the floating "refreshBackupsButton".
class BackupManagementScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit BackupManagementScreen(const AppContext& ctx, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QVariantMap backupInfo() const { return m_info; }

    // Shows the progress mark, fetches the information, shows the content.
    void refresh();
    void keepNewest(int keep);
    void deleteAll();
    void closeScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QWidget* makeContent();
    DataPersistenceManager& manager() const;

    AppContext m_ctx;
    bool m_loading = true;
    QVariantMap m_info;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_refresh = nullptr;
};
