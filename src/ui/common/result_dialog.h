#pragma once

#include <QDialog>

class QLabel;

// The small outcome dialog of the editors: a green check and "نجح", or a red
// error mark and "خطأ", the message, and one button "موافق" that closes it.
// It opens window-modal and returns at once; whoever must act after it is
// closed connects to finished(). It deletes itself when closed.
//   ResultDialog::showError(this, u"يرجى إدخال اسم الجهاز"_s);
// Tests find it as a child of the parent by the object name "resultDialog"
// and click "resultOk".
class ResultDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Success, Error };

    static ResultDialog* showSuccess(QWidget* parent, const QString& message);
    static ResultDialog* showError(QWidget* parent, const QString& message);

    Kind kind() const { return m_kind; }
    QString message() const;

private:
    ResultDialog(QWidget* parent, Kind kind, const QString& message);
    static ResultDialog* openNew(QWidget* parent, Kind kind, const QString& message);

    Kind m_kind;
    QLabel* m_message = nullptr;
};
