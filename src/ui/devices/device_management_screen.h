#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <QFuture>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Adds, renames and deletes the lounge's devices. New devices are named by
// kind and the lowest free number; a rename keeps the kind's prefix. Every
// registry call is waited for and its outcome shown in a result dialog.
//
// Controls: "typeSegment_PC" / "_PS4" / "_Table", "nextDevicePreview",
// "addDeviceButton"; in edit mode "editPrefix", "deviceNameField",
// "cancelEditButton", "saveEditButton"; per device "deviceCard_<name>" with
// "editDevice_<name>" and "deleteDevice_<name>"; "devicesEmpty".
class DeviceManagementScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit DeviceManagementScreen(const AppContext& ctx, QWidget* parent = nullptr);

    // "PC", "PS4" or "Table"; "PS4" when the screen opens.
    QString selectedType() const;
    void selectType(const QString& typeKey);
    std::optional<QString> editingName() const { return m_editing; }

    QString _getNextDeviceName(const QString& typeKey);
    void _addDevice();
    void _editDevice(const QString& name);
    void _saveEdit();
    void _cancelEdit();
    void _deleteDevice(const QString& name);
    void _showErrorDialog(const QString& message);
    void _showSuccessDialog(const QString& message);
    void closeScreen();

private:
    QWidget* makeForm();
    void refreshForm();
    void rebuildList();
    QWidget* makeDeviceCard(const QString& name, QWidget* parent);
    // Runs a registry call; on success, after a short pause, then() with the
    // list redrawn; on failure the error dialog with the failure's text.
    void await(QFuture<void> future, std::function<void()> then,
               std::function<void()> onFailure = {});
    void setBusy(bool busy);

    AppContext m_ctx;
    int m_selected = 1;
    std::optional<QString> m_editing;
    bool m_busy = false;
    QString m_listSignature;
    // The type and mode the form's style sheets were made for; -1 none yet.
    int m_styledLook = -1;

    QLabel* m_headingIcon = nullptr;
    QLabel* m_heading = nullptr;
    QWidget* m_addPart = nullptr;
    QWidget* m_editPart = nullptr;
    std::array<QPushButton*, 3> m_segments{};
    QLabel* m_previewIcon = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_prefixBox = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_cancelEditButton = nullptr;
    QPushButton* m_saveEditButton = nullptr;
    QScrollArea* m_list = nullptr;
};
