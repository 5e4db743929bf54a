#pragma once

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

// A modal yes/no question. Clicking outside never closes it; Escape counts
// as the cancel answer.
//
//   if (ConfirmDialog::ask(this, u"هل أنت متأكد ...؟"_s)) ...
//
// ask(parent, message) is the "تأكيد العملية" question of the device screens:
// a blue swap icon when the message mentions "نقل", an orange warning
// otherwise, buttons "إلغاء" (false) and "تأكيد" (true). Other questions
// pass Options.
//
// Test seam: setNextAnswer(true/false) makes the next ask() return that
// answer at once without showing anything; lastMessage() is the text of the
// last question asked (shown or answered by the seam).
class ConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        char16_t icon = 0;
        QColor iconColor;
        QString cancelText;
        QString confirmText;
        bool destructive = false; // confirm button in red
    };

    static bool ask(QWidget* parent, const QString& message);
    static bool ask(QWidget* parent, const Options& options);
    // With the confirm button in another theme variant ("success": green).
    static bool ask(QWidget* parent, const Options& options, const QString& confirmVariant);
    // With more content below the message (amounts, an action of its own),
    // made by `details` when the dialog is built; the test seam answers
    // without building it.
    using Details = std::function<QWidget*(QDialog* dialog)>;
    static bool ask(QWidget* parent, const Options& options, const Details& details);

    static void setNextAnswer(std::optional<bool> answer);
    static QString lastMessage();

    // The device screens' options for a message.
    static Options operationOptions(const QString& message);
    // "تغييرات غير محفوظة": leave without saving what `unsaved` says was not
    // saved ("لم يتم حفظ …")? True to leave; staying is the cancel answer.
    static bool askToLeaveUnsaved(QWidget* parent, const QString& unsaved);

private:
    ConfirmDialog(QWidget* parent, const Options& options, const QString& confirmVariant = {},
                  const Details& details = {});
};
