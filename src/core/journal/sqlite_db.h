#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: its result code and the library's text, with a short
// Arabic reason for the cashier.
class SqliteError : public std::runtime_error {
public:
    // systemErrno: the operating system's error behind it (0 when none).
    SqliteError(int code, const QString& message, int systemErrno = 0);
    int code() const { return m_code; }
    int systemErrno() const { return m_systemErrno; }
    const QString& message() const { return m_message; }
    // The disk (or the user's quota) has no room: SQLite's "full", the
    // shared-memory file that could not grow, or any write the system refused
    // for want of space. Says nothing about the file: try again once there
    // is room.
    bool isNoRoom() const;
    // What a cashier can act on ("القرص ممتلئ", ...) with the library's words
    // after it.
    QString reason() const;
    // The reason alone, by result code.
    static QString reasonFor(int code);

private:
    int m_code;
    int m_systemErrno;
    QString m_message;
};

// One connection to an SQLite database file, closed with the object. Every
// call throws SqliteError on failure.
class SqliteDb {
public:
    enum class Mode { OpenExisting, Create };

    // Opens without creating unless mode is Create; a file made here gets
    // owner-only permissions before the library writes to it (its -wal and
    // -shm files take the same). The checkpoint the library makes when the
    // last connection closes is off until allowCheckpointOnClose(), so a file
    // found damaged is closed without a byte written to it.
    SqliteDb(const QString& path, Mode mode);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    void exec(const char* sql);
    // The first column of the first row, as text ("" when no row).
    QString text(const char* sql);
    qint64 integer(const char* sql);
    bool isReadOnly() const;
    // A transaction is open on this connection.
    bool inTransaction() const;
    void allowCheckpointOnClose(bool allow);

    [[noreturn]] void fail(int code) const;

    class Statement {
    public:
        Statement(SqliteDb& db, const char* sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, qint64 value);
        Statement& bind(int index, const QString& value);
        Statement& bind(int index, double value);
        Statement& bindNull(int index);
        // True while a row is ready; false when done.
        bool step();
        void reset();
        qint64 integer(int column) const;
        QString text(int column) const;
        double real(int column) const;
        bool isNull(int column) const;

    private:
        SqliteDb& m_db;
        sqlite3_stmt* m_stmt = nullptr;
    };

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};
