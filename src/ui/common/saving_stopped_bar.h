#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class StorageHealth;

// The red bar across the top of the window while saving has stopped
// ("تعذر حفظ البيانات: <reason>", with the time of the last good save). It
// stays until a save succeeds; the cashier cannot close it, since every
// change made meanwhile would be lost at a crash. A notice found at start
// shows in the same place until the cashier closes it ("فهمت").
class SavingStoppedBar final : public QFrame {
    Q_OBJECT
public:
    explicit SavingStoppedBar(StorageHealth& health, QWidget* parent = nullptr);

    QString text() const;

private:
    void follow();

    StorageHealth& m_health;
    QLabel* m_label = nullptr;
    QPushButton* m_dismiss = nullptr;
};
