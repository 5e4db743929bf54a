#include "ui/reservations/reservation_dialog.h"

#include "core/common/clock.h"
#include "core/common/number_text.h"
#include "core/common/typed_number.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/reservations/date_time_picker_dialog.h"
#include "ui/reservations/reservation_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The dialog is dark in both looks: its texts are light.
const QString kFieldCss =
    u"QLineEdit, QPlainTextEdit { background: rgba(255,255,255,0.07); color: #f3f4f6;"
    u" border: 1px solid rgba(255,255,255,0.18); border-radius: 10px; padding: 8px 10px;"
    u" font-size: 15px; }"
    u" QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid #818cf8; }"_s;

QWidget* sectionTitle(QWidget* parent, char16_t glyph, const QString& text) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addWidget(IconFont::label(glyph, 22, QColor(0xa5, 0xb4, 0xfc), box));
    auto* label = new QLabel(text, box);
    label->setStyleSheet(u"color: white; font-size: 17px; font-weight: 700;"_s);
    row->addWidget(label, 1);
    return box;
}

QLabel* fieldLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(u"color: #d1d5db; font-size: 14px; font-weight: 600;"_s);
    return label;
}

QPixmap dot(const QColor& color) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return pm;
}

} // namespace

ReservationDialog::ReservationDialog(const Clock& clock, const std::optional<Reservation>& editing,
                                     QWidget* parent)
    : QDialog(parent), m_clock(clock), m_editing(editing) {
    setObjectName(u"reservationDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(editing ? u"تعديل الحجز"_s : u"إضافة حجز جديد"_s);
    if (editing) {
        m_start = editing->time;
        m_category = editing->deviceType;
        m_status = editing->status;
    } else {
        m_start = m_clock.now();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header band: title and ×.
    auto* header = new QWidget(this);
    header->setObjectName(u"reservationDialogHeader"_s);
    header->setStyleSheet(u"QWidget#reservationDialogHeader { background: rgba(255,255,255,0.06);"
                          u" border-top-left-radius: 20px; border-top-right-radius: 20px; }"_s);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 14, 16, 14);
    headerRow->addWidget(IconFont::label(editing ? icons::Edit : icons::Event, 26,
                                         QColor(0xa5, 0xb4, 0xfc), header));
    auto* title = new QLabel(windowTitle(), header);
    title->setObjectName(u"reservationDialogTitle"_s);
    title->setStyleSheet(u"color: white; font-size: 20px; font-weight: 700;"_s);
    headerRow->addWidget(title, 1);
    auto* close = new QPushButton(header);
    close->setObjectName(u"reservationDialogClose"_s);
    close->setToolTip(u"إغلاق"_s);
    close->setIcon(IconFont::icon(icons::Close, Qt::white));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,0.08);"
                         u" border: none; border-radius: 18px; }"
                         u" QPushButton:hover { background: rgba(239,68,68,0.6); }"_s);
    connect(close, &QPushButton::clicked, this, &ReservationDialog::reject);
    headerRow->addWidget(close);
    layout->addWidget(header);

    auto* scroll = makeScrollArea(this, u"reservationForm"_s);
    scroll->setStyleSheet(
        u"QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px; }"
        u" QScrollBar::handle:vertical { background: rgba(255,255,255,0.28); border-radius: 3px;"
        u" min-height: 32px; }"
        u" QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        u" QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s);
    scroll->setWidget(buildForm());
    layout->addWidget(scroll, 1);

    // Footer: cancel, and save twice as wide.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 18);
    footer->setSpacing(12);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"reservationCancel"_s);
    cancel->setMinimumHeight(44);
    cancel->setStyleSheet(u"QPushButton { color: #e5e7eb; background: transparent;"
                          u" border: 1px solid rgba(255,255,255,0.3); border-radius: 12px;"
                          u" font-size: 15px; }"_s);
    auto* save = new QPushButton(IconFont::icon(icons::Save, Qt::white), u"حفظ الحجز"_s, this);
    save->setObjectName(u"reservationSave"_s);
    save->setMinimumHeight(44);
    save->setProperty("variant", u"primary"_s);
    save->setDefault(true);
    footer->addWidget(cancel, 1);
    footer->addWidget(save, 2);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &ReservationDialog::reject);
    connect(save, &QPushButton::clicked, this, &ReservationDialog::_submit);

    if (parent)
        resize(sizeForWindow(parent->window()->size()));
}

QSize ReservationDialog::sizeForWindow(const QSize& window) {
    const int w =
        window.width() > 800 ? qRound(window.width() * 0.7) : qRound(window.width() * 0.9);
    const int h =
        window.height() > 600 ? qRound(window.height() * 0.8) : qRound(window.height() * 0.9);
    return {qMax(400, w), qMax(500, h)};
}

QLineEdit* ReservationDialog::addField(QWidget* parent, QVBoxLayout* into, const QString& label,
                                       const QString& objectName, const QString& text,
                                       Qt::InputMethodHints hints, const QString& requiredMessage) {
    into->addWidget(fieldLabel(parent, label));
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setInputMethodHints(hints);
    edit->setMinimumHeight(42);
    into->addWidget(edit);
    if (!requiredMessage.isEmpty()) {
        auto* error = new QLabel(requiredMessage, parent);
        error->setObjectName(QString(objectName + u"Error"_s));
        error->setStyleSheet(u"color: #f87171; font-size: 13px;"_s);
        error->hide();
        into->addWidget(error);
    }
    return edit;
}

QWidget* ReservationDialog::buildForm() {
    auto* form = new QWidget;
    form->setAttribute(Qt::WA_TranslucentBackground);
    form->setStyleSheet(kFieldCss);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->setSpacing(8);
    const Reservation* r = m_editing ? &*m_editing : nullptr;

    layout->addWidget(sectionTitle(form, icons::Person, u"معلومات الزبون"_s));
    _nameController = addField(form, layout, u"اسم الزبون"_s, u"reservationName"_s,
                               r ? r->name : QString(), Qt::ImhNone, u"الرجاء إدخال الاسم"_s);
    _phoneController =
        addField(form, layout, u"رقم الهاتف"_s, u"reservationPhone"_s, r ? r->phone : QString(),
                 Qt::ImhDialableCharactersOnly, u"الرجاء إدخال رقم الهاتف"_s);

    layout->addWidget(sectionTitle(form, icons::Event, u"تفاصيل الحجز"_s));
    layout->addWidget(fieldLabel(form, u"نوع الجهاز"_s));
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(10);
    for (const DeviceCategory c :
         {DeviceCategory::pc, DeviceCategory::playstation, DeviceCategory::table}) {
        auto* box = new QPushButton(IconFont::icon(reservationstyle::categoryIcon(c), Qt::white),
                                    deviceCategoryLabel(c), form);
        static const char* const keys[] = {"pc", "playstation", "table"};
        box->setObjectName(
            QString(u"deviceChoice:"_s + QLatin1StringView(keys[static_cast<int>(c)])));
        box->setMinimumHeight(48);
        box->setCursor(Qt::PointingHandCursor);
        box->setProperty("category", static_cast<int>(c));
        connect(box, &QPushButton::clicked, this, [this, c] { selectCategory(c); });
        kinds->addWidget(box, 1);
        m_categoryBoxes.append(box);
    }
    layout->addLayout(kinds);
    selectCategory(m_category);

    auto* pair = new QHBoxLayout;
    pair->setSpacing(14);
    auto* countCol = new QVBoxLayout;
    auto* durationCol = new QVBoxLayout;
    _countController = addField(form, countCol, u"عدد الأشخاص"_s, u"reservationCount"_s,
                                r ? QString::number(r->count) : u"1"_s, Qt::ImhDigitsOnly,
                                u"الرجاء إدخال العدد"_s);
    _durationController = addField(form, durationCol, u"المدة (دقيقة)"_s, u"reservationDuration"_s,
                                   r ? QString::number(r->duration) : u"60"_s, Qt::ImhDigitsOnly,
                                   u"الرجاء إدخال المدة"_s);
    countCol->addStretch(1);
    durationCol->addStretch(1);
    pair->addLayout(countCol, 1);
    pair->addLayout(durationCol, 1);
    layout->addLayout(pair);
    _priceController = addField(form, layout, u"السعر المتوقع (دينار)"_s, u"reservationPrice"_s,
                                r ? shortestNumberText(r->expectedPrice) : u"0"_s,
                                Qt::ImhFormattedNumbersOnly, {});
    // Like every other amount: only a number can be typed (an Arabic
    // keyboard's digits become 0-9).
    connect(_priceController, &QLineEdit::textEdited, this,
            [edit = _priceController](const QString& typed) {
                QString kept;
                int cursor = edit->cursorPosition();
                const int typedCursor = cursor;
                const QString latin = typednumber::latinDigits(typed);
                for (qsizetype i = 0; i < latin.size(); ++i) {
                    const QChar c = latin.at(i);
                    if ((c >= u'0' && c <= u'9') || c == u'.')
                        kept.append(c);
                    else if (i < typedCursor)
                        --cursor;
                }
                if (kept == typed)
                    return;
                edit->setText(kept);
                edit->setCursorPosition(cursor);
            });

    layout->addWidget(fieldLabel(form, u"وقت الحجز"_s));
    auto* timeBox = new QPushButton(form);
    timeBox->setObjectName(u"reservationTimeBox"_s);
    timeBox->setCursor(Qt::PointingHandCursor);
    timeBox->setMinimumHeight(48);
    timeBox->setStyleSheet(u"QPushButton#reservationTimeBox { background: rgba(255,255,255,0.07);"
                           u" border: 1px solid rgba(255,255,255,0.18); border-radius: 10px; }"
                           u" QPushButton#reservationTimeBox:hover { border-color: #818cf8; }"_s);
    auto* timeRow = new QHBoxLayout(timeBox);
    timeRow->setContentsMargins(12, 6, 12, 6);
    timeRow->addWidget(IconFont::label(icons::AccessTime, 22, QColor(0xa5, 0xb4, 0xfc), timeBox));
    m_startText = new QLabel(timeBox);
    m_startText->setObjectName(u"reservationTimeText"_s);
    m_startText->setStyleSheet(u"color: white; font-size: 16px; font-weight: 600;"_s);
    m_startText->setAttribute(Qt::WA_TransparentForMouseEvents);
    timeRow->addWidget(m_startText, 1);
    timeRow->addWidget(IconFont::label(icons::Edit, 20, QColor(0xd1, 0xd5, 0xdb), timeBox));
    connect(timeBox, &QPushButton::clicked, this, &ReservationDialog::_pickDateTime);
    layout->addWidget(timeBox);
    showStart();

    if (m_editing) {
        layout->addWidget(fieldLabel(form, u"حالة الحجز"_s));
        m_statusBox = new QComboBox(form);
        m_statusBox->setObjectName(u"reservationStatus"_s);
        m_statusBox->setMinimumHeight(42);
        // A right-to-left drop-down with item icons and the theme's padding
        // draws its closed text clipped to its first letter: this one lays
        // out left to right (the Arabic words still read right to left).
        m_statusBox->setLayoutDirection(Qt::LeftToRight);
        for (int i = 0; i < kReservationStatusCount; ++i) {
            const auto s = static_cast<ReservationStatus>(i);
            m_statusBox->addItem(QIcon(dot(reservationstyle::statusColor(s))),
                                 reservationStatusLabel(s), i);
        }
        m_statusBox->setCurrentIndex(static_cast<int>(m_status));
        connect(m_statusBox, &QComboBox::currentIndexChanged, this,
                [this](int i) { m_status = static_cast<ReservationStatus>(i); });
        layout->addWidget(m_statusBox);
    }

    layout->addWidget(fieldLabel(form, u"ملاحظات إضافية"_s));
    _notesController = new QPlainTextEdit(r ? r->notes : QString(), form);
    _notesController->setObjectName(u"reservationNotes"_s);
    _notesController->setTabChangesFocus(true);
    const int line = _notesController->fontMetrics().lineSpacing();
    _notesController->setFixedHeight(3 * line + 28);
    layout->addWidget(_notesController);
    layout->addStretch(1);
    return form;
}

void ReservationDialog::selectCategory(DeviceCategory category) {
    m_category = category;
    for (QPushButton* box : std::as_const(m_categoryBoxes)) {
        const bool on = box->property("category").toInt() == static_cast<int>(category);
        const QColor glyph = on ? QColor(0x1e, 0x29, 0x3b) : Qt::white;
        box->setIcon(IconFont::icon(reservationstyle::categoryIcon(static_cast<DeviceCategory>(
                                        box->property("category").toInt())),
                                    glyph));
        box->setProperty("selected", on);
        box->setStyleSheet(
            on ? u"QPushButton { background: #bfdbfe; color: #1e293b; border: 1px solid #93c5fd;"
                 u" border-radius: 12px; font-weight: 700; font-size: 15px; }"_s
               : u"QPushButton { background: transparent; color: #e5e7eb;"
                 u" border: 1px solid rgba(255,255,255,0.25); border-radius: 12px; font-size: 15px; }"_s);
    }
}

void ReservationDialog::showStart() {
    m_startText->setText(m_start.toQDateTime().toString(u"yyyy/MM/dd - HH:mm"_s));
}

void ReservationDialog::_pickDateTime() {
    const QDate today = m_clock.now().date();
    auto* datePicker =
        new DateTimePickerDialog(m_start.date(), today.addDays(-365), today.addDays(365), this);
    connect(datePicker, &QDialog::finished, this, [this, datePicker](int result) {
        datePicker->deleteLater();
        if (result != QDialog::Accepted)
            return;
        const QDate date = datePicker->date();
        auto* timePicker = new DateTimePickerDialog(QTime(m_start.hour(), m_start.minute()), this);
        connect(timePicker, &QDialog::finished, this, [this, timePicker, date](int picked) {
            timePicker->deleteLater();
            if (picked != QDialog::Accepted)
                return;
            const QTime time = timePicker->time();
            m_start =
                LocalDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute());
            showStart();
        });
        timePicker->open();
    });
    datePicker->open();
}

bool ReservationDialog::validate() {
    bool ok = true;
    for (QLineEdit* edit :
         {_nameController, _phoneController, _countController, _durationController}) {
        // Required means not empty: a text of blanks passes.
        const bool missing = edit->text().isEmpty();
        if (auto* error = findChild<QLabel*>(QString(edit->objectName() + u"Error"_s)))
            error->setVisible(missing);
        ok = ok && !missing;
    }
    return ok;
}

void ReservationDialog::_submit() {
    if (!validate())
        return;
    bool durationOk = false;
    bool countOk = false;
    // Digits as an Arabic keyboard types them read as digits.
    const qint64 duration =
        typednumber::latinDigits(_durationController->text()).toLongLong(&durationOk, 10);
    const qint64 count =
        typednumber::latinDigits(_countController->text()).toLongLong(&countOk, 10);
    if (!durationOk || !countOk)
        return;
    bool priceOk = false;
    double price = typednumber::latinDigits(_priceController->text()).toDouble(&priceOk);
    // A price that cannot be stored as a JSON number counts as not given.
    if (!priceOk || !std::isfinite(price))
        price = 0;

    Reservation r;
    r.name = _nameController->text();
    r.phone = _phoneController->text();
    r.time = m_start;
    r.duration = duration;
    r.count = count;
    r.deviceType = m_category;
    r.status = m_status;
    r.expectedPrice = price;
    r.notes = _notesController->toPlainText();
    m_result = r;
    accept();
}

void ReservationDialog::reject() {
    m_result.reset();
    QDialog::reject();
}

void ReservationDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomLeft());
    g.setColorAt(0, QColor(0x1e, 0x1b, 0x4b));
    g.setColorAt(1, QColor(0x0f, 0x17, 0x2a));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawPath(path);
}
