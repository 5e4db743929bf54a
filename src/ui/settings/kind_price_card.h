#pragma once

#include "ui/common/card.h"

#include <QList>

class QLineEdit;
class QPushButton;

// One price for a whole kind, at the top of its page on the prices screen:
// the owner types a price (or a single and a multi price for consoles) and
// "تطبيق على الكل" writes it into every device's field of the page. Nothing
// is stored until the screen's own save. The fields are made by the screen,
// so they filter what is typed as every price field does.
// Button "applyKindPrice_<kind key>".
class KindPriceCard final : public Card {
    Q_OBJECT
public:
    struct Field {
        QString caption; // "" for a kind with one price
        QLineEdit* edit = nullptr;
    };

    KindPriceCard(const QString& typeKey, const QString& title, const QList<Field>& fields,
                  QWidget* parent = nullptr);

    QList<QLineEdit*> fields() const;
    QPushButton* applyButton() const { return m_apply; }

Q_SIGNALS:
    void applyRequested();

private:
    QList<Field> m_fields;
    QPushButton* m_apply = nullptr;
};
