#include "ui/storage/journal_copies_card.h"

#include "core/auth/auth_service.h"
#include "core/common/private_folder.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backup_service.h"
#include "core/journal/journal_backups.h"
#include "core/preferences/preference_keys.h"
#include "core/storage/preferences.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

QString sizeText(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2) + u" ميجابايت"_s;
}

QString timeText(const QDateTime& t) {
    return t.toString(u"yyyy/MM/dd - HH:mm"_s);
}

// A folder the copies can go to: made when missing, and a file can be written there.
QString unusable(const QString& folder) {
    if (folder.trimmed().isEmpty())
        return u"لم يُحدَّد مجلد"_s;
    if (!privatefolder::make(folder))
        return u"تعذر إنشاء المجلد"_s;
    QTemporaryFile probe(QDir(folder).filePath(u"write-test-XXXXXX"_s));
    if (!probe.open() || probe.write("ok") != 2 || !probe.flush())
        return u"لا يمكن الكتابة في المجلد: "_s + probe.errorString();
    return {};
}

} // namespace

JournalCopiesCard::JournalCopiesCard(const AppContext& ctx, std::function<void()> changed,
                                     QWidget* parent)
    : Card({}, parent), m_ctx(ctx), m_changed(std::move(changed)) {
    setObjectName(u"journalCopiesCard"_s);
    auto* heading = new QLabel(u"🧾 نسخ سجل المبيعات"_s, this);
    heading->setObjectName(u"cardHeading"_s);
    heading->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    body()->addWidget(heading);
    auto* about = new QLabel(u"تُكتب نسخة بعد كل إغلاق يوم (تبقى آخر 30 نسخة)، "
                             u"ونسخة تتجدد كل ساعة أثناء اليوم."_s,
                             this);
    about->setWordWrap(true);
    about->setProperty("role", u"muted"_s);
    body()->addWidget(about);

    Journal* journal = m_ctx.journal;
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(u"مجلد النسخ:"_s, this));
    m_folder = new QLineEdit(
        journal ? QDir::toNativeSeparators(journal->backupFolder()) : QString(), this);
    m_folder->setObjectName(u"journalBackupFolderField"_s);
    m_folder->setLayoutDirection(Qt::LeftToRight);
    folderRow->addWidget(m_folder, 1);
    auto* browse = new QPushButton(u"اختيار…"_s, this);
    browse->setObjectName(u"journalBackupFolderBrowse"_s);
    browse->setProperty("variant", u"ghost"_s);
    folderRow->addWidget(browse);
    auto* save = new QPushButton(u"حفظ المجلد"_s, this);
    save->setObjectName(u"journalBackupFolderSave"_s);
    folderRow->addWidget(save);
    body()->addLayout(folderRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, u"مجلد نسخ سجل المبيعات"_s, m_folder->text());
        if (!dir.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(dir));
    });
    connect(save, &QPushButton::clicked, this, &JournalCopiesCard::saveFolder);

    if (m_ctx.journalCopies && !m_ctx.journalCopies->lastError().isEmpty()) {
        auto* error =
            new QLabel(u"❌ فشل آخر نسخ لسجل المبيعات: "_s + m_ctx.journalCopies->lastError(), this);
        error->setObjectName(u"journalCopyError"_s);
        error->setWordWrap(true);
        error->setStyleSheet(
            u"color: %1; font-size: 15px; font-weight: 700;"_s.arg(Theme::danger().name()));
        body()->addWidget(error);
    }

    auto* now = new QPushButton(u"نسخ سجل المبيعات الآن"_s, this);
    now->setObjectName(u"journalCopyNowButton"_s);
    now->setProperty("variant", u"success"_s);
    now->setIcon(IconFont::icon(icons::Refresh, Qt::white));
    now->setMinimumHeight(44);
    now->setEnabled(m_ctx.journalCopies != nullptr);
    body()->addWidget(now);
    connect(now, &QPushButton::clicked, this, &JournalCopiesCard::copyNow);

    // The chain verified on the owner's word, and what the last verification found.
    auto* verify = new QPushButton(u"التحقق من سلسلة القيود"_s, this);
    verify->setObjectName(u"journalVerifyButton"_s);
    verify->setMinimumHeight(40);
    verify->setEnabled(journal != nullptr);
    body()->addWidget(verify);
    m_verifyResult = new QLabel(this);
    m_verifyResult->setObjectName(u"journalVerifyResult"_s);
    m_verifyResult->setWordWrap(true);
    m_verifyResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(m_verifyResult);
    if (journal) {
        if (journal->lastVerification())
            showVerification(*journal->lastVerification());
        else
            m_verifyResult->hide();
        connect(journal, &Journal::verified, this, &JournalCopiesCard::showVerification);
        connect(verify, &QPushButton::clicked, this, [this, journal] {
            m_verifyResult->show();
            m_verifyResult->setText(u"جارٍ التحقق…"_s);
            journal->verifyChain();
        });
    }

    const QList<JournalCopy> copies =
        journal ? JournalBackups::list(journal->backupFolder()) : QList<JournalCopy>();
    if (copies.isEmpty()) {
        auto* none = new QLabel(u"لا توجد نسخ بعد"_s, this);
        none->setObjectName(u"journalCopiesEmpty"_s);
        none->setProperty("role", u"muted"_s);
        body()->addWidget(none);
    }
    for (const JournalCopy& c : copies)
        addCopy(c);
}

QString JournalCopiesCard::verificationText(const ChainReport& r) {
    if (r.ok())
        return u"✅ سلسلة القيود سليمة: "_s + QString::number(r.entries) + u" قيداً، آخرها رقم "_s +
               QString::number(r.lastNumber);
    return u"❌ سلسلة القيود لا تطابق: "_s + r.text();
}

void JournalCopiesCard::showVerification(const ChainReport& report) {
    m_verifyResult->show();
    m_verifyResult->setText(verificationText(report));
    m_verifyResult->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(
        (report.ok() ? Theme::success() : Theme::danger()).name()));
}

void JournalCopiesCard::addCopy(const JournalCopy& copy) {
    auto* entry = new QFrame(this);
    entry->setObjectName(u"journalCopy_"_s + copy.name);
    entry->setAttribute(Qt::WA_StyledBackground);
    entry->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 10px; }"_s.arg(
        entry->objectName(), Theme::current().surfaceAlt.name()));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(IconFont::label(icons::Description, 20, Theme::info(), entry));
    auto* name = new QLabel(copy.hourly ? copy.name + u" (الساعية)"_s : copy.name, entry);
    name->setObjectName(u"journalCopyName"_s);
    name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    row->addWidget(name, 1);
    auto* time = new QLabel(timeText(copy.taken), entry);
    time->setObjectName(u"journalCopyTime"_s);
    row->addWidget(time);
    auto* size = new QLabel(sizeText(copy.size), entry);
    size->setObjectName(u"journalCopySize"_s);
    size->setProperty("role", u"muted"_s);
    row->addWidget(size);
    auto* restore = new QPushButton(u"استرجاع"_s, entry);
    restore->setObjectName(u"restoreJournalCopy_"_s + copy.name);
    restore->setProperty("variant", u"danger"_s);
    restore->setCursor(Qt::PointingHandCursor);
    if (!m_ctx.auth.may(StaffAction::RestoreJournal)) {
        restore->setEnabled(false);
        restore->setToolTip(staffrole::ownerOnlyReason());
    }
    row->addWidget(restore);
    connect(restore, &QPushButton::clicked, this, [this, copy] { this->restore(copy); });
    body()->addWidget(entry);
}

void JournalCopiesCard::saveFolder() {
    if (!m_ctx.journal)
        return;
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    if (const QString why = unusable(folder); !why.isEmpty()) {
        MessageBar::show(this, u"❌ مجلد النسخ غير صالح: "_s + why, MessageBar::Kind::Error);
        return;
    }
    const QString absolute = QDir(folder).absolutePath();
    Preferences& prefs = m_ctx.prefs;
    prefkeys::journalBackupFolder.write(prefs, absolute);
    if (!prefs.commit()) {
        MessageBar::show(this, u"❌ تعذر حفظ الإعداد"_s, MessageBar::Kind::Error);
        return;
    }
    m_ctx.journal->setBackupFolder(absolute);
    MessageBar::show(this, u"✅ سيُنسخ سجل المبيعات إلى: "_s + QDir::toNativeSeparators(absolute),
                     MessageBar::Kind::Success);
    if (m_changed)
        m_changed();
}

void JournalCopiesCard::copyNow() {
    if (!m_ctx.journalCopies)
        return;
    QPointer<QWidget> window = this->window();
    const bool ok = m_ctx.journalCopies->copyHourly();
    if (window)
        MessageBar::show(window,
                         ok ? u"✅ تم نسخ سجل المبيعات"_s
                            : u"❌ تعذر نسخ سجل المبيعات: "_s + m_ctx.journalCopies->lastError(),
                         ok ? MessageBar::Kind::Success : MessageBar::Kind::Error);
    if (m_changed)
        m_changed();
}

void JournalCopiesCard::restore(const JournalCopy& copy) {
    if (!m_ctx.journal)
        return;
    if (!m_ctx.auth.may(StaffAction::RestoreJournal)) {
        MessageBar::show(this, staffrole::ownerOnlyReason(), MessageBar::Kind::Error);
        return;
    }
    ConfirmDialog::Options question;
    question.title = u"استرجاع سجل المبيعات"_s;
    question.message = u"سيُستبدل سجل المبيعات الحالي بالنسخة "_s + copy.name + u" المأخوذة في "_s +
                       timeText(copy.taken) +
                       u".\nيُحفظ السجل الحالي جانباً كما هو قبل الاسترجاع، "
                       u"وما سُجّل بعد هذه النسخة لا يظهر في السجل المسترجع."_s;
    question.icon = icons::Refresh;
    question.iconColor = Theme::danger();
    question.cancelText = u"إلغاء"_s;
    question.confirmText = u"استرجاع"_s;
    question.destructive = true;
    if (!ConfirmDialog::ask(this, question))
        return;
    QPointer<QWidget> window = this->window();
    QString kept;
    const QString why = m_ctx.journal->restore(copy.path, &kept);
    if (window) {
        if (why.isEmpty())
            MessageBar::show(window,
                             u"✅ تم استرجاع سجل المبيعات، والسجل السابق محفوظ في: "_s +
                                 QDir::toNativeSeparators(kept),
                             MessageBar::Kind::Success, 8000);
        else
            MessageBar::show(window, u"❌ تعذر استرجاع سجل المبيعات: "_s + why,
                             MessageBar::Kind::Error, 8000);
    }
    if (m_changed)
        m_changed();
}
