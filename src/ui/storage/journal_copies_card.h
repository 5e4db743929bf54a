#pragma once

#include "ui/common/app_context.h"
#include "ui/common/card.h"

#include <functional>

class QLabel;
class QLineEdit;
struct ChainReport;
struct JournalCopy;

// The sales journal's second copies on the backup screen: the folder they go
// to (the owner may choose another, such as a USB stick), the last failed
// copy in red with its reason, a copy made now, and the list of copies,
// newest first, each of which can replace the journal after a confirmation
// (the current journal is kept aside first).
//
// Controls: "journalBackupFolderField", "journalBackupFolderBrowse",
// "journalBackupFolderSave", "journalCopyError", "journalCopyNowButton",
// "journalCopiesEmpty", "journalVerifyButton" and "journalVerifyResult"
// (the chain verified on the owner's word), per copy "journalCopy_<name>" with "journalCopyTime",
// "journalCopySize" and "restoreJournalCopy_<name>".
class JournalCopiesCard final : public Card {
    Q_OBJECT
public:
    // changed: the list should be shown again (a copy made or restored, the
    // folder changed).
    JournalCopiesCard(const AppContext& ctx, std::function<void()> changed,
                      QWidget* parent = nullptr);

    void saveFolder();
    void copyNow();
    void restore(const JournalCopy& copy);
    // What the owner reads after a verification of the chain.
    static QString verificationText(const ChainReport& report);

private:
    void addCopy(const JournalCopy& copy);
    void showVerification(const ChainReport& report);

    AppContext m_ctx;
    std::function<void()> m_changed;
    QLineEdit* m_folder = nullptr;
    QLabel* m_verifyResult = nullptr;
};
