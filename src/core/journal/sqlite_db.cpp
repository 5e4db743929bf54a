#include "core/journal/sqlite_db.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

using namespace Qt::StringLiterals;

SqliteError::SqliteError(int code, const QString& message, int systemErrno)
    : std::runtime_error(message.toStdString()), m_code(code), m_systemErrno(systemErrno),
      m_message(message) {}

bool SqliteError::isNoRoom() const {
    if ((m_code & 0xff) == SQLITE_FULL || m_code == SQLITE_IOERR_SHMSIZE)
        return true;
    if ((m_code & 0xff) != SQLITE_IOERR)
        return false;
#ifdef EDQUOT
    if (m_systemErrno == EDQUOT)
        return true;
#endif
    return m_systemErrno == ENOSPC;
}

QString SqliteError::reasonFor(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return u"القرص ممتلئ"_s;
    case SQLITE_READONLY:
        return u"الملف أو المجلد للقراءة فقط"_s;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"لا توجد صلاحية للكتابة"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"قاعدة البيانات مقفلة من برنامج آخر"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"قاعدة البيانات تالفة"_s;
    case SQLITE_CANTOPEN:
        return u"تعذر فتح الملف"_s;
    case SQLITE_IOERR:
        return u"خطأ في القراءة أو الكتابة على القرص"_s;
    case SQLITE_NOMEM:
        return u"الذاكرة غير كافية"_s;
    default:
        return u"خطأ في قاعدة البيانات"_s;
    }
}

QString SqliteError::reason() const {
    return (isNoRoom() ? reasonFor(SQLITE_FULL) : reasonFor(m_code)) + u" ("_s + m_message + u')';
}

SqliteDb::SqliteDb(const QString& path, Mode mode) : m_path(path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::Create) {
        if (!QFileInfo::exists(path)) {
            // Owner-only from the first byte: the library makes its files with
            // the mode of this one.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw SqliteError(SQLITE_CANTOPEN, path + u": "_s + file.errorString());
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.close();
        }
        flags |= SQLITE_OPEN_CREATE;
    }
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int systemErrno = m_db ? sqlite3_system_errno(m_db) : 0;
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, path + u": "_s + message, systemErrno);
    }
    sqlite3_extended_result_codes(m_db, 1);
    allowCheckpointOnClose(false);
    // A lock held by another program is waited for briefly, not for ever.
    sqlite3_busy_timeout(m_db, 1000);
}

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(m_db);
}

void SqliteDb::allowCheckpointOnClose(bool allow) {
    int now = 0;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, allow ? 0 : 1, &now);
}

void SqliteDb::fail(int code) const {
    throw SqliteError(code, QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_system_errno(m_db));
}

void SqliteDb::exec(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(rc, message, sqlite3_system_errno(m_db));
    }
}

QString SqliteDb::text(const char* sql) {
    Statement s(*this, sql);
    return s.step() ? s.text(0) : QString();
}

qint64 SqliteDb::integer(const char* sql) {
    Statement s(*this, sql);
    return s.step() ? s.integer(0) : 0;
}

bool SqliteDb::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

bool SqliteDb::isReadOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

SqliteDb::Statement::Statement(SqliteDb& db, const char* sql) : m_db(db) {
    const int rc = sqlite3_prepare_v2(db.m_db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc);
}

SqliteDb::Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

SqliteDb::Statement& SqliteDb::Statement::bind(int index, qint64 value) {
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    if (const int rc =
            sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::bindNull(int index) {
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

bool SqliteDb::Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is left ready for another try.
    const SqliteError error(rc, QString::fromUtf8(sqlite3_errmsg(m_db.m_db)),
                            sqlite3_system_errno(m_db.m_db));
    sqlite3_reset(m_stmt);
    throw error;
}

void SqliteDb::Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

SqliteDb::Statement& SqliteDb::Statement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

double SqliteDb::Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

qint64 SqliteDb::Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteDb::Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteDb::Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
