#pragma once

#include "core/branches/branch_sender.h"
#include "core/branches/head_office_settings.h"
#include "core/common/result.h"

#include <QObject>

#include <memory>
#include <optional>

class Preferences;
class JournalSource;

// The head-office settings with their password file, and the sender they
// drive. One per program; screens receive it through the app context.
class HeadOffice final : public QObject {
    Q_OBJECT
public:
    // `source` may be null (no journal kept): then nothing is sent.
    HeadOffice(Preferences& prefs, QString passwordPath, JournalSource* source,
               QObject* parent = nullptr);
    ~HeadOffice() override;

    const HeadOfficeSettings& settings() const { return m_settings; }
    bool hasPassword() const;
    // The stored password, for the sender only: never shown.
    QString password() const;

    // Stores the settings; `newPassword` replaces the stored password when
    // given (an empty one removes it). The sender starts again with them.
    Result<void> save(const HeadOfficeSettings& settings,
                      const std::optional<QString>& newPassword);

    // The owner's page flags a branch whose newest entry is older than this
    // many hours (3 unless set; kept in the preferences as
    // "headOffice.silentHours", beside the server's settings).
    int silentHours() const;
    bool setSilentHours(int hours);

    // Starts sending with the stored settings, when they are complete.
    void start();
    BranchSender* sender() { return m_sender.get(); }

private:
    Preferences& m_prefs;
    HeadOfficePassword m_password;
    HeadOfficeSettings m_settings;
    std::unique_ptr<BranchSender> m_sender;
};
