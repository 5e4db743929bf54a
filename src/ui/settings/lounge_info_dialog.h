#pragma once

#include <QDialog>

class Preferences;
class QLineEdit;

// The lounge's name and phone as its receipts print them. Opens with what is
// stored (the name field shows "VELTRA GAME" until the owner sets another);
// "حفظ" stores both and closes. Fields "loungeNameField", "loungePhoneField";
// buttons "loungeInfoSave", "loungeInfoCancel".
class LoungeInfoDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoungeInfoDialog(Preferences& prefs, QWidget* parent = nullptr);

private:
    void save();

    Preferences& m_prefs;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
};
