#pragma once

#include <QDialog>

class Preferences;
class QComboBox;
class QLabel;

// The owner's rounding of every bill: the step (none, 250, 500, 1000
// dinars) and the direction (up, down, nearest). Opens with what is stored;
// "حفظ" stores it and closes. The example line shows what a bill of 4,120
// dinars would come to. Controls for tests: "roundingStep" (0 none, 1 250,
// 2 500, 3 1000), "roundingDirection" (0 nearest, 1 up, 2 down),
// "roundingExample", buttons "roundingSave", "roundingCancel".
class BillRoundingDialog final : public QDialog {
    Q_OBJECT
public:
    explicit BillRoundingDialog(Preferences& prefs, QWidget* parent = nullptr);

private:
    void showExample();
    void save();

    Preferences& m_prefs;
    QComboBox* m_step = nullptr;
    QComboBox* m_direction = nullptr;
    QLabel* m_example = nullptr;
};
