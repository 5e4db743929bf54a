#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// Whether the lounge's data is being saved at the moment. The state's saves
// report here; while the last one reached no layer that holds the whole
// state (the main file, the box), saving has stopped and the cashier must
// see it until a save succeeds again.
class StorageHealth final : public QObject {
    Q_OBJECT
public:
    static StorageHealth& instance();

    explicit StorageHealth(QObject* parent = nullptr);

    void reportSaved(const QDateTime& at = QDateTime::currentDateTime());
    void reportFailed(const QString& reason);

    bool savingStopped() const { return !m_reason.isEmpty(); }
    QString reason() const { return m_reason; }
    // Invalid before the first good save of this run.
    QDateTime lastGoodSave() const { return m_lastGood; }
    // "تعذر حفظ البيانات: <reason>", with the time of the last good save.
    QString barText() const;

    // A problem found at start that the cashier must read (an incomplete
    // copy of the earlier run's data); shown until dismissed.
    void setNotice(const QString& text);
    // Adds a line to the notice (nothing when it says that already).
    void addNotice(const QString& text);
    void dismissNotice() { setNotice({}); }
    QString notice() const { return m_notice; }

Q_SIGNALS:
    void changed();

private:
    QString m_reason;
    QString m_notice;
    QDateTime m_lastGood;
};
