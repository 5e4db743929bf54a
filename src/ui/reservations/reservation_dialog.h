#pragma once

#include "core/reservations/reservation.h"

#include <QDialog>
#include <QList>

#include <optional>

class Clock;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Adds or edits one booking. Opened modally with open(); the caller reads
// result() once finished() is emitted: the new record, or none (cancel, ×,
// Escape). Sized by its window: 70 % of a window wider than 800 (else 90 %,
// at least 400) by 80 % of one higher than 600 (else 90 %, at least 500).
//
// Controls for tests: "reservationName", "reservationPhone",
// "reservationCount", "reservationDuration", "reservationPrice",
// "reservationNotes", each with "<name>Error" under it where it is required;
// "deviceChoice:pc|playstation|table"; "reservationTimeBox" showing
// "reservationTimeText"; "reservationStatus" (editing only);
// "reservationSave", "reservationCancel", "reservationDialogClose".
class ReservationDialog final : public QDialog {
    Q_OBJECT
public:
    // A new booking starts at clock's now.
    ReservationDialog(const Clock& clock, const std::optional<Reservation>& editing,
                      QWidget* parent = nullptr);

    const std::optional<Reservation>& result() const { return m_result; }
    bool isEditing() const { return m_editing.has_value(); }
    LocalDateTime selectedStart() const { return m_start; }
    DeviceCategory selectedCategory() const { return m_category; }
    ReservationStatus selectedStatus() const { return m_status; }

    // The size for a window of this size.
    static QSize sizeForWindow(const QSize& window);

    void _pickDateTime();
    void _submit();

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildForm();
    QLineEdit* addField(QWidget* parent, QVBoxLayout* into, const QString& label,
                        const QString& objectName, const QString& text, Qt::InputMethodHints hints,
                        const QString& requiredMessage);
    void selectCategory(DeviceCategory category);
    void showStart();
    bool validate();

    const Clock& m_clock;
    std::optional<Reservation> m_editing;
    std::optional<Reservation> m_result;
    LocalDateTime m_start;
    DeviceCategory m_category = DeviceCategory::pc;
    ReservationStatus m_status = ReservationStatus::pending;

    QLineEdit* _nameController = nullptr;
    QLineEdit* _phoneController = nullptr;
    QLineEdit* _durationController = nullptr;
    QLineEdit* _countController = nullptr;
    QLineEdit* _priceController = nullptr;
    QPlainTextEdit* _notesController = nullptr;
    QList<QPushButton*> m_categoryBoxes;
    QLabel* m_startText = nullptr;
    QComboBox* m_statusBox = nullptr;
};
