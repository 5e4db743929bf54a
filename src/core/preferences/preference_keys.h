#pragma once

#include "core/preferences/setting.h"

// The preferences the program keeps, each with its type and default, in one
// place. The keys are those of files already in use: never rename one.
namespace prefkeys {

// The sound cues.
inline const Setting<bool> soundEnabled{QStringLiteral("sound_enabled"), true};

// The remembered login.
inline const Setting<bool> loggedIn{QStringLiteral("is_logged_in"), false};
inline const Setting<QString> loggedInUser{QStringLiteral("logged_in_username"), QString()};
// Milliseconds since the epoch.
inline const Setting<qint64> loginTime{QStringLiteral("login_time"), 0};

// The owner's approval at the counter: the PIN's Argon2id verifier (never the
// PIN) and the owner who set it; wrong tries in a row and, after too many,
// until when (milliseconds since the epoch) nothing is approved.
inline const Setting<QString> approvalPinVerifier{QStringLiteral("owner_approval_pin"), QString()};
inline const Setting<QString> approvalPinOwner{QStringLiteral("owner_approval_pin_owner"),
                                               QString()};
inline const Setting<qint64> approvalFailures{QStringLiteral("owner_approval_failures"), 0};
inline const Setting<qint64> approvalLockedUntil{QStringLiteral("owner_approval_locked_until"), 0};
// The largest bill discount, in dinars, a cashier gives without an approval.
inline const Setting<qint64> cashierDiscountLimit{QStringLiteral("cashier_discount_limit"), 0};

// The owner's rounding of bills: a step of 250, 500 or 1000 dinars and "up",
// "down" or "nearest"; none stored, no rounding.
inline const Setting<qint64> billRoundingStep{QStringLiteral("bill_rounding_step"), 0};
inline const Setting<QString> billRoundingDirection{QStringLiteral("bill_rounding_direction"),
                                                    QString()};
// "segments" prices a console's mode switches from the switch on; none
// stored, the whole session at the last mode.
inline const Setting<QString> modeChangePricing{QStringLiteral("mode_change_pricing"), QString()};

// Time paid up front: every device's paid time (a JSON object from device
// name to its block, see prepaid_time.h), what happens when it ends ("open":
// play goes on as open time; none stored, the clock stops) and how many
// minutes before the end the cashier is warned.
inline const Setting<QString> prepaidSessions{QStringLiteral("prepaid_sessions"), QString()};
inline const Setting<QString> prepaidAtEnd{QStringLiteral("prepaid_at_end"), QString()};
inline const Setting<qint64> prepaidAlertMinutes{QStringLiteral("prepaid_alert_minutes"), 5};
// The owner's packages of paid time (see prepaid_package.h): a JSON array.
inline const Setting<QString> prepaidPackages{QStringLiteral("prepaid_packages"), QString()};

// How open play is billed (see billing_step.h): per so many begun minutes
// (none stored: per second) and a minimum charge in dinars (none: no minimum).
inline const Setting<qint64> billingStepMinutes{QStringLiteral("billing_step_minutes"), 0};
inline const Setting<qint64> billingMinimum{QStringLiteral("billing_minimum"), 0};

// The receipt's header.
inline const Setting<QString> loungeName{QStringLiteral("lounge_name"), QString()};
inline const Setting<QString> loungePhone{QStringLiteral("lounge_phone"), QString()};

// The main window's last size (none stored: chosen from the screen) and state.
inline const Setting<qint64> windowWidth{QStringLiteral("window_width"), 0};
inline const Setting<qint64> windowHeight{QStringLiteral("window_height"), 0};
inline const Setting<bool> windowMaximized{QStringLiteral("window_maximized"), false};

// Debtors' phone numbers, beside the debt ledger (see debt_phones.h): a JSON
// object from a debt's date and name to the number.
inline const Setting<QString> debtPhones{QStringLiteral("debt_phones"), QString()};

// The sales journal's chain head, a second record beside its ".head" file:
// JSON {"journal": the journal's path, "number", "hash"} (see Journal).
inline const Setting<QString> journalChainHead{QStringLiteral("journal.chainHead"), QString()};

// The owner's page flags a branch silent for longer than this many hours.
inline const Setting<qint64> headOfficeSilentHours{QStringLiteral("headOffice.silentHours"), 3};

// The head office this branch sends its journal to (see HeadOfficeSettings;
// the password is kept in a file of its own): the server, its port, the
// database and user, the TLS mode ("prefer" unless stored), a root
// certificate's path and this branch's name there.
inline const Setting<QString> headOfficeHost{QStringLiteral("headOffice.host"), QString()};
inline const Setting<qint64> headOfficePort{QStringLiteral("headOffice.port"), 5432};
inline const Setting<QString> headOfficeDatabase{QStringLiteral("headOffice.database"), QString()};
inline const Setting<QString> headOfficeUser{QStringLiteral("headOffice.user"), QString()};
inline const Setting<QString> headOfficeTlsMode{QStringLiteral("headOffice.tlsMode"),
                                                QStringLiteral("prefer")};
inline const Setting<QString> headOfficeRootCertificate{
    QStringLiteral("headOffice.rootCertificate"), QString()};
inline const Setting<QString> headOfficeBranch{QStringLiteral("headOffice.branch"), QString()};

// The whole state's copy in the preferences (see DataPersistenceManager): the
// wrapped document, its save time (milliseconds since the epoch), its save
// counter and the data folder that wrote it; and when the last hourly
// emergency file was written (milliseconds since the epoch; none: never).
inline const Setting<QString> stateCopy{QStringLiteral("veltra_gaming_backup_data"), QString()};
inline const Setting<qint64> stateCopyTime{QStringLiteral("last_save_timestamp"), 0};
inline const Setting<qint64> stateCopyOrder{QStringLiteral("veltra_gaming_backup_order"), 0};
inline const Setting<QString> stateCopyFolder{QStringLiteral("veltra_gaming_backup_folder"),
                                              QString()};
inline const Setting<qint64> lastEmergencyCopy{QStringLiteral("last_emergency_backup"), 0};

// The state store's own second copy of the devices, the prices (both JSON
// texts) and the theme, read when no whole copy can be.
inline const Setting<QString> devicesCopy{QStringLiteral("devicesData_backup"), QString()};
inline const Setting<QString> pricesCopy{QStringLiteral("pricesData_backup"), QString()};
inline const Setting<bool> darkModeCopy{QStringLiteral("isDarkMode_backup"), false};

// The folder the owner chose for the sales journal's copies ("" or none: the
// default "journal-backups" in the data folder).
inline const Setting<QString> journalBackupFolder{QStringLiteral("journal_backup_folder"),
                                                  QString()};

// The printers (see PrinterSettingsStore): the network switch, the cash
// drawer's two switches and the category mapping, a JSON object from category
// name to printer name ("{}": none).
inline const Setting<bool> useNetworkPrinters{QStringLiteral("use_network_printers"), false};
inline const Setting<bool> cashDrawerOnBill{QStringLiteral("cash_drawer_on_bill"), true};
inline const Setting<bool> cashDrawerOnWalkIn{QStringLiteral("cash_drawer_on_walk_in"), true};
inline const Setting<QString> categoryToPrinter{QStringLiteral("category_to_printer_mapping"),
                                                QStringLiteral("{}")};

// One printer's settings, by its name ("kitchen", "barista", "shisha",
// "cashier", "backup"): its address, queue (empty: the system's default),
// switch (only the backup printer's is off unless stored), connection kind
// ("ipp" unless stored), USB device and dots across the head.
struct PrinterSettingKeys {
    Setting<QString> address;
    Setting<QString> queue;
    Setting<bool> printsReceipts;
    Setting<QString> connection;
    Setting<QString> device;
    Setting<qint64> dots;
};
inline PrinterSettingKeys printer(const QString& name) {
    const QString prefix = name + QStringLiteral("_printer_");
    return {{prefix + QStringLiteral("ip"), QString()},
            {prefix + QStringLiteral("queue"), QString()},
            {QStringLiteral("print_") + name + QStringLiteral("_receipts"),
             name != QStringLiteral("backup")},
            {prefix + QStringLiteral("connection"), QStringLiteral("ipp")},
            {prefix + QStringLiteral("device"), QString()},
            {prefix + QStringLiteral("dots"), 576}};
}

} // namespace prefkeys
