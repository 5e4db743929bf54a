#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <QHash>
#include <QStringList>
#include <optional>

#include <array>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class IconTabBar;
class KindPriceCard;

// The hourly price of every device in one form: a tab each for PCs, consoles
// (a single and a multi price) and tables. Nothing is written until the whole
// form is valid; then every price goes back to AppState and the page closes.
//
// Fields: "pcPrice_<name>", "singlePrice_<name>" / "multiPrice_<name>",
// "tablePrice_<name>". Each page opens with one price for the whole kind
// (KindPriceCard: "kindPrice_<kind>", "kindSinglePrice_PS4" /
// "kindMultiPrice_PS4"), which fills every field of the page. A field lives until the page closes,
// so typed text survives the redraws that every state change causes; a device added while the page
// is open gets its field on the next redraw. The consoles' page also holds the
// owner's choice of how a mode switch is priced (ModeChangePricingCard),
// stored as soon as it is flipped.
class PricesSettingsScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit PricesSettingsScreen(const AppContext& ctx, QWidget* parent = nullptr);

    void _savePrices();
    // Closes the page without saving.
    void closeScreen();

    // Removes every character that is not 0-9 from a price field's text.
    static QString digitsOnly(const QString& text);
    // The highest hourly price the form takes, in dinars.
    static constexpr double kMaxHourlyPrice = 1'000'000.0;
    // A price field's text is a price: a finite decimal number above 0.
    static bool isValidPrice(const QString& text);

private:
    enum Kind { Pcs, Consoles, Tables };
    struct KindPage {
        QString typeKey;
        QStringList madeOrder; // devices in the order their fields were made
        QHash<QString, QWidget*> cards;
        QHash<QString, QList<QLineEdit*>> fields;
        QStringList shown; // the devices listed on the last redraw
        QVBoxLayout* layout = nullptr;
        QWidget* empty = nullptr;
        KindPriceCard* all = nullptr;
    };

    void rebuild();
    QWidget* makeCard(Kind kind, const QString& name);
    QLineEdit* makeField(const QString& objectName, double price, QWidget* parent);
    QWidget* makePage(Kind kind, const QString& emptyText);
    // The first device whose fields do not hold a valid price, with its message.
    std::optional<QString> firstInvalid() const;
    QString textOf(Kind kind, const QString& name, int field) const;
    // Writes the kind's one price into every device field of its page.
    void applyKindPrice(Kind kind);

    AppContext m_ctx;
    IconTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<KindPage, 3> m_pages;
};
