// The data folder the program makes in the user's profile is the user's
// alone, and the receipt fonts reach Pango from a %TEMP% under a profile whose
// name is in Arabic (CTest runs this again in a Wine prefix made for a user
// named in Arabic).
#include "core/common/app_identity.h"
#include "core/common/start_options.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_layout.h"
#include "core/storage/data_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>
// The security calls, after the base types they use.
#include <aclapi.h>
#include <sddl.h>

using namespace Qt::StringLiterals;

namespace {

// Gives "?" when the SID cannot be turned into text, so a report still shows that someone was
// there.
QString sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return u"?"_s;
    // Windows allocated the text, so it is copied before LocalFree gives it back.
    const QString out = QString::fromWCharArray(text);
    ::LocalFree(text);
    return out;
}

// The bytes of the SID this process runs under, or empty when the token cannot be read.
QByteArray currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The first call has no buffer and serves only to learn the size; the second fills the buffer.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), '\0');
    const bool ok = ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    if (!ok)
        return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
    const DWORD length = ::GetLengthSid(user->User.Sid);
    // The SID that TOKEN_USER points to lies inside `buffer`, which ends with this function, so
    // its own bytes are copied out.
    return QByteArray(static_cast<const char*>(user->User.Sid), qsizetype(length));
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return ::IsWellKnownSid(sid, type);
}

// Empty when only the user, the system and the administrators may read the
// folder (the profile's own default); otherwise who else may.
QString othersWhoMayRead(const QString& folder, const QByteArray& user) {
    // `owner` and `dacl` will point into `descriptor`, the only block to free. It must therefore
    // stay until the last SID has been turned into text.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    const DWORD rc = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                             &owner, nullptr, &dacl, nullptr, &descriptor);
    // Returned as text, so that a folder whose rights cannot be read fails the test and does not
    // look like one with no other readers.
    if (rc != ERROR_SUCCESS)
        return u"no security information (error "_s + QString::number(rc) + u")"_s;
    QStringList others;
    // EqualSid needs a real SID, so `user` must not be empty.
    PSID userSid = const_cast<char*>(user.constData());
    if (!::EqualSid(owner, userSid))
        others << u"owned by "_s + sidText(owner);
    // No list at all lets everyone in, while a list without entries lets nobody in. The loop below
    // checks the pointer again for this case.
    if (!dacl)
        others << u"no access list: everyone"_s;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Only entries that allow are of interest, and an inherit-only entry applies to what is
        // made inside the folder, not to the folder itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // Any one of these bits is enough. On a folder FILE_READ_DATA is the right to list it, and
        // the generic rights include reading.
        constexpr ACCESS_MASK reading = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
        if (!(allowed->Mask & reading))
            continue;
        // The SID is stored inside the entry and begins at SidStart, so the address of that field
        // is the SID.
        auto* sid = const_cast<DWORD*>(&allowed->SidStart);
        if (::EqualSid(sid, userSid) || isWellKnown(sid, WinLocalSystemSid) ||
            isWellKnown(sid, WinBuiltinAdministratorsSid) || isWellKnown(sid, WinCreatorOwnerSid))
            continue;
        others << sidText(sid);
    }
    ::LocalFree(descriptor);
    return others.join(u", "_s);
}

// One character from U+0600 to U+06FF is enough, and digits count too: ٣ is U+0663.
bool hasArabic(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    return false;
}

} // namespace

class TestWindowsProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appidentity::apply(); }

    void dataFolderIsTheUsersAlone() {
        const QByteArray user = currentUser();
        QVERIFY(!user.isEmpty());
        // The name has a space and Arabic letters, so this test covers such a path under any
        // user's name.
        QTemporaryDir base(QDir::tempPath() + u"/veltra ملف XXXXXX"_s);
        QVERIFY(base.isValid());
        // Neither level exists yet. Both are checked afterwards, since a private folder inside an
        // open one would be only half the rule.
        const QString folder = base.filePath(u"Veltra/VeltraCashier"_s);
        const Result<void> made = DataFolder::prepare(folder);
        QVERIFY2(made, qPrintable(made.error()));
        // Both levels the program made.
        for (const QString& level : {folder, base.filePath(u"Veltra"_s)}) {
            const QString others = othersWhoMayRead(level, user);
            QVERIFY2(others.isEmpty(), qPrintable(level + u": "_s + others));
        }
    }

    void theProgramsOwnFolderUnderAnArabicName() {
        // This is the real folder of whoever runs the test, and nothing here removes it; the skip
        // below leaves profiles without Arabic letters untouched.
        const QString folder = StartOptions::userDataDir();
        if (!hasArabic(folder))
            QSKIP("the user's name here is not in Arabic (run in the Arabic profile's prefix)");
        QVERIFY2(folder.contains(u"AppData/Local/Veltra/VeltraCashier"_s), qPrintable(folder));
        const Result<void> made = DataFolder::prepare(folder);
        QVERIFY2(made, qPrintable(made.error()));
        const QString others = othersWhoMayRead(folder, currentUser());
        QVERIFY2(others.isEmpty(), qPrintable(others));
    }

    void fontsFromATempFolderWithAnArabicName() {
        // Tested apart from the data folder, because %TEMP% can point somewhere other than the
        // profile.
        if (!hasArabic(QDir::tempPath()))
            QSKIP("%TEMP% here has no Arabic letters (run in the Arabic profile's prefix)");
        ReceiptLayout::Content content;
        content.title = u"فاتورة"_s;
        content.deviceName = u"بلايستيشن ٣"_s;
        content.lines = {{u"شاي"_s, 1000, 2, std::nullopt}};
        content.showTotal = true;
        content.now = QDateTime(QDate(2027, 1, 3), QTime(21, 30));
        // The packaged fonts are copied under %TEMP% for fontconfig to read.
        const QByteArray pdf = PrintingStack::receiptPdf(content);
        QVERIFY(pdf.startsWith("%PDF-"));
        // Text drawn in a substitute font would still make a valid PDF, so the font's name is
        // looked for in it.
        QVERIFY(pdf.contains("NotoNaskhArabic"));
        const QImage picture = PrintingStack::receiptRaster(content, 576);
        QCOMPARE(picture.width(), 576);
        qsizetype black = 0;
        // Counts the dots whose colour index is 1. A blank picture would also be 576 wide, so the
        // count is what shows that something was drawn.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                black += picture.pixelIndex(x, y) == 1;
        QVERIFY2(black > 2000, qPrintable(QString::number(black)));
    }
};

// Starts only a QCoreApplication, so the receipt has to be laid out and drawn without a
// QGuiApplication.
QTEST_GUILESS_MAIN(TestWindowsProfile)
#include "tst_windows_profile.moc"
