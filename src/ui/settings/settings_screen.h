#pragma once

#include "core/auth/staff_role.h"
#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

class QLabel;
class SettingsCard;
class ToggleSwitch;
class UrlOpener;

// The settings hub over the home screen: one card per editor, the sound
// switch, the about dialog and logout. It keeps only the sound flag, read
// from the sound service when made; every editor saves its own changes.
//
// Cards: "settingsCard_prices", "settingsCard_printers", "settingsCard_devices",
// "settingsCard_backup", "settingsCard_orderPrices", "settingsCard_reports",
// "settingsCard_dayClose" (only with a sales journal), "settingsCard_debts",
// "settingsCard_sound" (with "soundSwitch"),
// "settingsCard_about"; header buttons "backButton" and "logoutButton".
// The owner's editors (prices, printers, devices, catalogue, rounding, head
// office) are locked with the reason for an account that may not use them.
class SettingsScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit SettingsScreen(const AppContext& ctx, QWidget* parent = nullptr);

    bool soundEnabled() const { return m_soundEnabled; }
    // Replaces the system URL opener of the about dialog (tests); not owned.
    void setUrlOpener(UrlOpener* opener);

    void _onSoundToggled(bool on);
    void _logout();
    void _showAboutDialog();

Q_SIGNALS:
    // The cashier logged out from here; the shell puts the start gate in
    // place of every page.
    void loggedOut();

private:
    // The editors of the printers, the café catalogue and the books.
    void _openPrinterSettings();
    void _openOrderPrices();
    void _openFinancialReports();
    void _openDebts();

    // A card the account at the counter may not open is shown locked.
    void ownerOnly(SettingsCard* card, StaffAction action);
    // Asked again when a card is opened; refused with the reason.
    bool allowed(StaffAction action);
    void openPage(QWidget* page);
    void closeScreen();
    QWidget* makeSoundCard();
    QWidget* makePrinterLabels();
    SettingsCard* addCard(const QString& key, char16_t glyph, const QColor& color,
                          const QString& title, const QString& description);

    AppContext m_ctx;
    UrlOpener* m_urlOpener = nullptr;
    QWidget* m_list = nullptr;
    QLabel* m_soundIcon = nullptr;
    ToggleSwitch* m_soundSwitch = nullptr;
    bool m_soundEnabled = true;
};
