#include "ui/storage/backup_management_screen.h"

#include "core/storage/data_persistence_manager.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/storage/journal_copies_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QHBoxLayout* infoRow(const QString& label, const QString& value, const QString& valueName,
                     QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* l = new QLabel(label, parent);
    l->setProperty("role", u"muted"_s);
    row->addWidget(l);
    row->addStretch(1);
    auto* v = new QLabel(value, parent);
    v->setObjectName(valueName);
    v->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    row->addWidget(v);
    return row;
}

QPushButton* wideButton(const QString& text, const QString& variant, char16_t glyph,
                        const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    b->setIcon(IconFont::icon(glyph, Qt::white));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

Card* titledCard(const QString& title, const QString& name, QWidget* parent) {
    auto* card = new Card({}, parent);
    card->setObjectName(name);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(u"cardHeading"_s);
    heading->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    card->body()->addWidget(heading);
    return card;
}

} // namespace

BackupManagementScreen::BackupManagementScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"backupManagementScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 16);
    layout->setSpacing(12);
    auto* header = new PageHeader(u"إدارة ملفات النسخ الاحتياطية"_s, this);
    layout->addWidget(header);

    m_body = new QStackedWidget(this);
    auto* waiting = new QWidget(m_body);
    auto* wl = new QVBoxLayout(waiting);
    auto* progress = new QProgressBar(waiting);
    progress->setObjectName(u"backupProgress"_s);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(220, 6);
    wl->addStretch(1);
    wl->addWidget(progress, 0, Qt::AlignCenter);
    wl->addStretch(1);
    m_body->addWidget(waiting);
    m_scroll = makeScrollArea(m_body, u"backupScroll"_s);
    m_body->addWidget(m_scroll);
    layout->addWidget(m_body, 1);

    m_refresh = new QPushButton(IconFont::text(icons::Refresh), this);
    m_refresh->setObjectName(u"refreshBackupsButton"_s);
    m_refresh->setToolTip(u"تحديث المعلومات"_s);
    m_refresh->setFont(IconFont::font(26));
    m_refresh->setFixedSize(56, 56);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setStyleSheet(QString(u"QPushButton { background: %1; color: white; border: none;"
                                     u" border-radius: 28px; padding: 0; }"_s)
                                 .arg(Theme::current().primary.name()));
    m_refresh->raise();

    connect(header, &PageHeader::backClicked, this, &BackupManagementScreen::closeScreen);
    connect(m_refresh, &QPushButton::clicked, this, &BackupManagementScreen::refresh);
    refresh();
}

DataPersistenceManager& BackupManagementScreen::manager() const {
    return m_ctx.persistence;
}

void BackupManagementScreen::resizeEvent(QResizeEvent* event) {
    GradientPage::resizeEvent(event);
    // Floating at the bottom corner where a right-to-left page ends.
    m_refresh->move(28, height() - m_refresh->height() - 28);
    m_refresh->raise();
}

void BackupManagementScreen::refresh() {
    m_loading = true;
    m_body->setCurrentIndex(0);
    QTimer::singleShot(0, this, &BackupManagementScreen::load);
}

void BackupManagementScreen::load() {
    m_info = manager().getBackupFilesInfo();
    m_loading = false;
    replaceScrollContent(m_scroll, makeContent());
    m_body->setCurrentIndex(1);
    m_refresh->raise();
}

QWidget* BackupManagementScreen::makeContent() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 90); // room for the floating button
    layout->setSpacing(12);

    const QVariantList files = m_info.value(u"files"_s).toList();
    auto* summary = titledCard(u"📊 معلومات الملفات الاحتياطية"_s, u"backupSummary"_s, content);
    summary->body()->addLayout(infoRow(u"عدد الملفات:"_s,
                                       QString::number(m_info.value(u"total_files"_s, 0).toInt()),
                                       u"backupFileCount"_s, summary));
    summary->body()->addLayout(
        infoRow(u"الحجم الإجمالي:"_s,
                m_info.value(u"total_size_mb"_s, u"0.00"_s).toString() + u" ميجابايت"_s,
                u"backupTotalSize"_s, summary));
    layout->addWidget(summary);

    auto* actions = titledCard(u"🔧 إدارة الملفات"_s, u"backupActions"_s, content);
    auto* keep3 = wideButton(u"احتفظ بـ 3 ملفات فقط"_s, u"success"_s, icons::CleaningServices,
                             u"keepThreeButton"_s, actions);
    auto* keep1 = wideButton(u"احتفظ بملف واحد فقط"_s, u"warning"_s, icons::CleaningServices,
                             u"keepOneButton"_s, actions);
    auto* all = wideButton(u"حذف جميع الملفات"_s, u"danger"_s, icons::DeleteForever,
                           u"deleteAllBackupsButton"_s, actions);
    actions->body()->addWidget(keep3);
    actions->body()->addWidget(keep1);
    actions->body()->addWidget(all);
    layout->addWidget(actions);
    connect(keep3, &QPushButton::clicked, this, [this] { keepNewest(3); });
    connect(keep1, &QPushButton::clicked, this, [this] { keepNewest(1); });
    connect(all, &QPushButton::clicked, this, &BackupManagementScreen::deleteAll);

    if (!files.isEmpty()) {
        auto* list = titledCard(u"📁 قائمة الملفات"_s, u"backupFileList"_s, content);
        const Theme& t = Theme::current();
        for (const QVariant& v : files) {
            const QVariantMap file = v.toMap();
            const QString name = file.value(u"name"_s).toString();
            auto* entry = new QFrame(list);
            entry->setObjectName(QString(u"backupFile_"_s + name));
            entry->setAttribute(Qt::WA_StyledBackground);
            entry->setStyleSheet(QString(u"#%1 { background: %2; border-radius: 10px; }"_s)
                                     .arg(u"backupFile_"_s + name, t.surfaceAlt.name()));
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(12, 8, 12, 8);
            row->addWidget(IconFont::label(icons::Description, 20, Theme::info(), entry));
            auto* nameLabel = new QLabel(name, entry);
            nameLabel->setObjectName(u"backupFileName"_s);
            // File names read left to right but belong at the start of the row.
            nameLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            row->addWidget(nameLabel, 1);
            auto* size = new QLabel(file.value(u"size_mb"_s).toString() + u" ميجابايت"_s, entry);
            size->setObjectName(u"backupFileSize"_s);
            size->setProperty("role", u"muted"_s);
            row->addWidget(size);
            list->body()->addWidget(entry);
        }
        layout->addWidget(list);
    }

    if (m_ctx.journal)
        layout->addWidget(new JournalCopiesCard(
            m_ctx, [this] { refresh(); }, content));

    auto* tips = titledCard(u"نصائح مهمة"_s, u"backupTips"_s, content);
    tips->setAccent(Theme::info());
    auto* tipText = new QLabel(u"• النسخ الاحتياطية تُنشأ تلقائياً كل ساعة عند الحفظ\n"
                               u"• يتم الاحتفاظ بـ 3 ملفات تلقائياً وحذف الباقي\n"
                               u"• البيانات محفوظة أيضاً في مواقع أخرى آمنة\n"
                               u"• يمكنك حذف الملفات بأمان دون فقدان البيانات"_s,
                               tips);
    tipText->setObjectName(u"backupTipsText"_s);
    tipText->setWordWrap(true);
    tips->body()->addWidget(tipText);
    layout->addWidget(tips);
    layout->addStretch(1);
    return content;
}

namespace {

// What a deletion left behind, in red; empty when everything went.
QString failureText(const DataPersistenceManager::Deletion& d) {
    if (d.complete())
        return {};
    if (!d.error.isEmpty() && d.failed.isEmpty())
        return u"❌ تعذر حذف الملفات الاحتياطية: "_s + d.error;
    return u"❌ تم حذف "_s + QString::number(d.deleted.size()) + u" ملف، وتعذر حذف "_s +
           QString::number(d.failed.size()) + u": "_s + d.failed.join(u"، "_s);
}

} // namespace

void BackupManagementScreen::keepNewest(int keep) {
    const DataPersistenceManager::Deletion done = manager().cleanupOldBackups(keep);
    if (done.complete())
        MessageBar::show(this, u"✅ تم تنظيف الملفات القديمة"_s, MessageBar::Kind::Success);
    else
        MessageBar::show(this, failureText(done), MessageBar::Kind::Error, 8000);
    refresh();
}

void BackupManagementScreen::deleteAll() {
    const ConfirmDialog::Options question{
        u"⚠️ تحذير"_s,
        u"هل أنت متأكد من حذف جميع ملفات النسخ الاحتياطية الطارئة؟\nلا يمكن التراجع عن هذا الإجراء!"_s,
        icons::DeleteForever,
        Theme::danger(),
        u"إلغاء"_s,
        u"حذف الكل"_s,
        true};
    if (!ConfirmDialog::ask(this, question))
        return;
    const DataPersistenceManager::Deletion done = manager().deleteAllEmergencyBackups();
    if (done.complete())
        MessageBar::show(this,
                         u"🗑️ تم حذف جميع الملفات الاحتياطية"_s,
                         MessageBar::Kind::Warning);
    else
        MessageBar::show(this, failureText(done), MessageBar::Kind::Error, 8000);
    refresh();
}

void BackupManagementScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
