#include "ui/devices/device_management_screen.h"

#include "core/common/log.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/result_dialog.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/devices/device_admin_card.h"
#include "ui/devices/device_type_choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

using namespace Qt::StringLiterals;

namespace {

const DeviceTypeChoice& typeAt(int index) {
    return DeviceTypeChoice::all()[static_cast<size_t>(index)];
}

QString segmentStyle(const QColor& color, bool selected) {
    if (selected)
        return QString(u"QPushButton { background: %1; color: white; font-weight: 700;"
                       u" border: 1px solid %1; border-radius: 12px; padding: 10px; }"_s)
            .arg(color.name());
    return QString(u"QPushButton { background: transparent; font-weight: 400;"
                   u" border: 1px solid %1; border-radius: 12px; padding: 10px; }"_s)
        .arg(cssColor(Theme::current().border));
}

QString colouredButton(const QColor& color) {
    return QString(u"QPushButton { background: %1; color: white; border: none;"
                   u" border-radius: 12px; padding: 10px 16px; font-weight: 700; }"
                   u" QPushButton:disabled { background: rgba(128,128,128,0.35); }"_s)
        .arg(color.name());
}

} // namespace

DeviceManagementScreen::DeviceManagementScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"deviceManagementScreen"_s);
    setLayoutDirection(Qt::RightToLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 16);
    layout->setSpacing(12);
    auto* header = new PageHeader(u"إدارة الأجهزة"_s, this);
    layout->addWidget(header);
    layout->addWidget(makeForm());
    m_list = makeScrollArea(this, u"deviceList"_s);
    layout->addWidget(m_list, 1);

    connect(header, &PageHeader::backClicked, this, &DeviceManagementScreen::closeScreen);
    connect(&m_ctx.state, &AppState::changed, this, [this] {
        // A clock's second changes play time only, which this screen does
        // not show.
        if (!m_ctx.state.tickingDevice().isEmpty())
            return;
        refreshForm();
        rebuildList();
    });
    refreshForm();
    rebuildList();
}

QWidget* DeviceManagementScreen::makeForm() {
    const Theme& t = Theme::current();
    auto* card = new Card({}, this);
    card->setObjectName(u"deviceForm"_s);
    auto* body = card->body();

    auto* heading = new QHBoxLayout;
    m_headingIcon = IconFont::label(icons::Add, 24, t.primary, card);
    heading->addWidget(m_headingIcon);
    m_heading = new QLabel(card);
    m_heading->setObjectName(u"formHeading"_s);
    m_heading->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    heading->addWidget(m_heading, 1);
    body->addLayout(heading);

    // Add mode: the kind, the name it will get, the button.
    m_addPart = new QWidget(card);
    auto* add = new QVBoxLayout(m_addPart);
    add->setContentsMargins(0, 0, 0, 0);
    add->setSpacing(8);
    auto* typeLabel = new QLabel(u"نوع الجهاز"_s, m_addPart);
    typeLabel->setProperty("role", u"caption"_s);
    add->addWidget(typeLabel);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        const DeviceTypeChoice& type = typeAt(i);
        auto* b = new QPushButton(type.label, m_addPart);
        b->setObjectName(QString(u"typeSegment_"_s + type.key));
        b->setCursor(Qt::PointingHandCursor);
        segments->addWidget(b, 1);
        m_segments[static_cast<size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            m_selected = i;
            refreshForm();
        });
    }
    add->addLayout(segments);
    auto* nextLabel = new QLabel(u"الجهاز التالي سيكون:"_s, m_addPart);
    nextLabel->setProperty("role", u"caption"_s);
    add->addWidget(nextLabel);
    auto* previewBox = new QFrame(m_addPart);
    previewBox->setObjectName(u"previewBox"_s);
    previewBox->setAttribute(Qt::WA_StyledBackground);
    previewBox->setStyleSheet(QString(u"#previewBox { background: %1; border: 1px solid %2;"
                                      u" border-radius: 12px; }"_s)
                                  .arg(t.surfaceAlt.name(), cssColor(t.border)));
    auto* preview = new QHBoxLayout(previewBox);
    preview->setContentsMargins(14, 8, 14, 8);
    m_previewIcon = IconFont::label(icons::Computer, 22, t.primary, previewBox);
    preview->addWidget(m_previewIcon);
    m_preview = new QLabel(previewBox);
    m_preview->setObjectName(u"nextDevicePreview"_s);
    m_preview->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_preview->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    preview->addWidget(m_preview, 1);
    add->addWidget(previewBox);
    m_addButton = new QPushButton(u"إضافة الجهاز"_s, m_addPart);
    m_addButton->setObjectName(u"addDeviceButton"_s);
    m_addButton->setIcon(IconFont::icon(icons::Add, Qt::white));
    m_addButton->setCursor(Qt::PointingHandCursor);
    add->addWidget(m_addButton);
    body->addWidget(m_addPart);

    // Edit mode: the kept prefix joined to the editable rest of the name.
    m_editPart = new QWidget(card);
    auto* edit = new QVBoxLayout(m_editPart);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(8);
    auto* editLabel = new QLabel(u"تعديل اسم الجهاز"_s, m_editPart);
    editLabel->setProperty("role", u"caption"_s);
    edit->addWidget(editLabel);
    auto* nameBox = new QWidget(m_editPart);
    nameBox->setLayoutDirection(Qt::LeftToRight); // device names read left to right
    auto* nameRow = new QHBoxLayout(nameBox);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(0);
    m_prefixBox = new QLabel(nameBox);
    m_prefixBox->setObjectName(u"editPrefix"_s);
    m_prefixBox->setStyleSheet(
        QString(u"background: %1; border: 1px solid %2; border-top-left-radius: 10px;"
                u" border-bottom-left-radius: 10px; padding: 8px 12px; font-weight: 700;"_s)
            .arg(t.surface.name(), cssColor(t.border)));
    nameRow->addWidget(m_prefixBox);
    m_nameField = new QLineEdit(nameBox);
    m_nameField->setObjectName(u"deviceNameField"_s);
    m_nameField->setPlaceholderText(u"أدخل اسم الجهاز"_s);
    nameRow->addWidget(m_nameField, 1);
    edit->addWidget(nameBox);
    auto* editButtons = new QHBoxLayout;
    m_cancelEditButton = new QPushButton(u"إلغاء"_s, m_editPart);
    m_cancelEditButton->setObjectName(u"cancelEditButton"_s);
    m_cancelEditButton->setStyleSheet(colouredButton(QColor(0x6b, 0x72, 0x80)));
    m_saveEditButton = new QPushButton(u"حفظ التعديل"_s, m_editPart);
    m_saveEditButton->setObjectName(u"saveEditButton"_s);
    editButtons->addWidget(m_cancelEditButton, 1);
    editButtons->addWidget(m_saveEditButton, 1);
    edit->addLayout(editButtons);
    body->addWidget(m_editPart);

    connect(m_addButton, &QPushButton::clicked, this, &DeviceManagementScreen::_addDevice);
    connect(m_cancelEditButton, &QPushButton::clicked, this, &DeviceManagementScreen::_cancelEdit);
    connect(m_saveEditButton, &QPushButton::clicked, this, &DeviceManagementScreen::_saveEdit);
    connect(m_nameField, &QLineEdit::returnPressed, this, &DeviceManagementScreen::_saveEdit);
    return card;
}

QString DeviceManagementScreen::selectedType() const {
    return typeAt(m_selected).key;
}

void DeviceManagementScreen::selectType(const QString& typeKey) {
    for (int i = 0; i < 3; ++i)
        if (typeAt(i).key == typeKey)
            m_selected = i;
    refreshForm();
}

void DeviceManagementScreen::refreshForm() {
    const DeviceTypeChoice& type = typeAt(m_selected);
    const bool editing = m_editing.has_value();
    // Style sheets are costly to apply (each one re-polishes the widget and
    // its children): only a new type or mode changes them.
    const int look = m_selected * 2 + (editing ? 1 : 0);
    if (look != m_styledLook) {
        m_styledLook = look;
        IconFont::setLabel(m_headingIcon, type.glyph, type.color);
        m_heading->setText(editing ? u"تعديل الجهاز"_s : u"إضافة جهاز جديد"_s);
        m_addPart->setVisible(!editing);
        m_editPart->setVisible(editing);
        for (int i = 0; i < 3; ++i) {
            QPushButton* segment = m_segments[static_cast<size_t>(i)];
            segment->setStyleSheet(segmentStyle(typeAt(i).color, i == m_selected));
            segment->setIcon(IconFont::icon(typeAt(i).glyph,
                                            i == m_selected ? QColor(Qt::white) : typeAt(i).color));
        }
        IconFont::setLabel(m_previewIcon, type.glyph, type.color);
        m_addButton->setStyleSheet(colouredButton(type.color));
        m_saveEditButton->setStyleSheet(colouredButton(type.color));
    }
    m_preview->setText(_getNextDeviceName(type.key));
    if (editing)
        m_prefixBox->setText(typeAt(DeviceTypeChoice::indexForEdit(*m_editing)).prefix);
}

QString DeviceManagementScreen::_getNextDeviceName(const QString& typeKey) {
    QString prefix;
    for (const DeviceTypeChoice& type : DeviceTypeChoice::all())
        if (type.key == typeKey)
            prefix = type.prefix;
    std::set<qint64> taken;
    for (QString name : m_ctx.state.getDevicesByType(typeKey)) {
        name.remove(prefix);
        // A whole decimal number only: "Pc VIP", "Pc +3" or "Pc 1.5" take none.
        bool digits = !name.isEmpty();
        for (const QChar c : name)
            digits = digits && c >= u'0' && c <= u'9';
        bool ok = false;
        const qint64 n = name.toLongLong(&ok);
        if (digits && ok)
            taken.insert(n);
    }
    qint64 next = 1;
    while (taken.contains(next))
        ++next;
    return prefix + QString::number(next);
}

void DeviceManagementScreen::rebuildList() {
    AppState& state = m_ctx.state;
    std::array<QStringList, 3> names;
    QString signature;
    for (int i = 0; i < 3; ++i) {
        names[static_cast<size_t>(i)] = state.getDevicesByType(typeAt(i).key);
        for (const QString& name : names[static_cast<size_t>(i)]) {
            const DeviceData* record = state.data().devices.find(name);
            signature += name + u'\x1f' + (record && record->isRunning ? u'1' : u'0') +
                         QString::number(record ? record->orders.size() : 0) +
                         (state.canDeleteDevice(name) ? u'1' : u'0') + u'\x1e';
        }
        signature += u'\x1d';
    }
    // Running clocks notify every second; redraw only what shows a change.
    if (signature == m_listSignature && m_list->widget())
        return;
    m_listSignature = signature;

    auto* content = new QWidget;
    content->setObjectName(u"deviceListContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(8);
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const QStringList& list = names[static_cast<size_t>(i)];
        if (list.isEmpty())
            continue;
        any = true;
        const DeviceTypeChoice& type = typeAt(i);
        auto* heading = new QWidget(content);
        heading->setObjectName(QString(u"deviceSection_"_s + type.key));
        auto* row = new QHBoxLayout(heading);
        row->setContentsMargins(4, 8, 4, 0);
        row->addWidget(IconFont::label(type.glyph, 22, type.color, heading));
        auto* title =
            new QLabel(type.label + u" ("_s + QString::number(list.size()) + u")"_s, heading);
        title->setObjectName(u"sectionTitle"_s);
        title->setStyleSheet(
            QString(u"font-size: 16px; font-weight: 700; color: %1;"_s).arg(type.color.name()));
        row->addWidget(title, 1);
        layout->addWidget(heading);
        for (const QString& name : list) {
            auto* card = new DeviceAdminCard(name, state.data().devices.find(name),
                                             state.canDeleteDevice(name), content);
            connect(card, &DeviceAdminCard::editClicked, this,
                    &DeviceManagementScreen::_editDevice);
            connect(card, &DeviceAdminCard::deleteClicked, this,
                    &DeviceManagementScreen::_deleteDevice);
            layout->addWidget(card);
        }
    }
    if (!any) {
        layout->addWidget(makeEmptyState(
            content, u"devicesEmpty"_s, icons::Devices, 72,
            {{u"emptyTitle"_s, u"لا توجد أجهزة"_s, u"font-size: 18px; font-weight: 700;"_s},
             {u"emptyHint"_s, u"قم بإضافة أول جهاز لك"_s, {}, true}}));
    }
    layout->addStretch(1);
    replaceScrollContent(m_list, content);
}

void DeviceManagementScreen::setBusy(bool busy) {
    m_busy = busy;
    m_addButton->setEnabled(!busy);
    m_saveEditButton->setEnabled(!busy);
}

void DeviceManagementScreen::await(QFuture<void> future, std::function<void()> then,
                                   std::function<void()> onFailure) {
    setBusy(true);
    future
        .then(this,
              [this, then] {
                  // A short pause before the outcome, as the registry's save
                  // settles.
                  QTimer::singleShot(100, this, [this, then] {
                      setBusy(false);
                      rebuildList();
                      then();
                  });
              })
        .onFailed(this,
                  [this, onFailure](const StateError& e) {
                      setBusy(false);
                      if (onFailure)
                          onFailure();
                      _showErrorDialog(u"Exception: "_s + e.message());
                  })
        .onFailed(this, [this, onFailure](const std::exception& e) {
            setBusy(false);
            if (onFailure)
                onFailure();
            _showErrorDialog(QString::fromUtf8(e.what()));
        });
}

void DeviceManagementScreen::_addDevice() {
    if (m_busy)
        return;
    const QString typeKey = selectedType();
    const QString name = _getNextDeviceName(typeKey);
    await(m_ctx.state.addDevice(name, typeKey), [this, name] {
        m_nameField->clear();
        _showSuccessDialog(u"تم إضافة الجهاز بنجاح: "_s + name);
    });
}

void DeviceManagementScreen::_editDevice(const QString& name) {
    m_editing = name;
    const QStringList parts = name.split(u' ');
    if (parts.size() > 1)
        m_nameField->setText(parts.mid(1).join(u' '));
    refreshForm();
    m_nameField->setFocus();
    m_nameField->selectAll();
}

void DeviceManagementScreen::_saveEdit() {
    if (!m_editing || m_busy)
        return;
    const QString text = m_nameField->text().trimmed();
    if (text.isEmpty()) {
        _showErrorDialog(u"يرجى إدخال اسم الجهاز"_s);
        return;
    }
    const QString oldName = *m_editing;
    const QString newName = typeAt(DeviceTypeChoice::indexForEdit(oldName)).prefix + text;
    await(m_ctx.state.renameDevice(oldName, newName), [this] {
        _cancelEdit();
        _showSuccessDialog(u"تم تعديل اسم الجهاز بنجاح"_s);
    });
}

void DeviceManagementScreen::_cancelEdit() {
    m_editing.reset();
    m_nameField->clear();
    refreshForm();
}

void DeviceManagementScreen::_deleteDevice(const QString& name) {
    if (m_busy)
        return;
    if (!m_ctx.state.canDeleteDevice(name)) {
        _showErrorDialog(
            u"لا يمكن حذف الجهاز. تأكد من إيقاف الجهاز وإنهاء جميع الطلبات والحجوزات"_s);
        return;
    }
    const ConfirmDialog::Options question{u"تأكيد الحذف"_s,
                                          u"هل أنت متأكد من حذف الجهاز \""_s + name +
                                              u"\"؟\nلا يمكن التراجع عن هذا الإجراء."_s,
                                          icons::Warning,
                                          Theme::warning(),
                                          u"إلغاء"_s,
                                          u"حذف"_s,
                                          true};
    if (!ConfirmDialog::ask(this, question))
        return;
    await(m_ctx.state.removeDevice(name), [this, name] {
        // The form must not go on editing a device that is gone.
        if (m_editing == name)
            _cancelEdit();
        _showSuccessDialog(u"تم حذف الجهاز بنجاح"_s);
    });
}

void DeviceManagementScreen::_showErrorDialog(const QString& message) {
    ResultDialog::showError(this, message);
}

void DeviceManagementScreen::_showSuccessDialog(const QString& message) {
    ResultDialog::showSuccess(this, message);
}

void DeviceManagementScreen::closeScreen() {
    disconnect(&m_ctx.state, nullptr, this, nullptr);
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
