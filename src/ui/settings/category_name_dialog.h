#pragma once

#include <QColor>
#include <QDialog>

class QLineEdit;

// The small dialog that asks for a category name, for adding and renaming.
// It only collects the text: submitted(name) carries the field's text without
// leading and trailing blanks, and the opener decides whether to accept it and
// close the dialog. Opened with open(), so tests find it by object name
// "categoryNameDialog" and type into "categoryNameField".
class CategoryNameDialog final : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        char16_t icon = 0;
        QColor color;
        QString label; // above the field; none when empty
        QString hint;
        QString text; // the field's first content
        QString confirmText;
        QString confirmVariant; // theme button variant
    };

    CategoryNameDialog(const Options& options, QWidget* parent);

    QLineEdit* field() const { return m_field; }

Q_SIGNALS:
    void submitted(const QString& name);

private:
    QLineEdit* m_field = nullptr;
};
