#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// How far a long copy or check has come; returning false stops it.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// A plain connection to an SQLite file of its own, beside the program's QtSql connection: the
// online backup API and the checks work on the file itself, in their own transactions, and a
// file that turns out not to be a database is never opened through the program's connection.
// Failures throw DbError with a message for the user.
class SqliteFile
{
public:
    enum class Mode
    {
        ReadOnly,
        ReadWrite,
        Create,
    };
    SqliteFile(const QString &path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs statements without results; throws on failure.
    void exec(const char *sql);
    // The first column of the first row as text (empty without a row).
    QString text(const char *sql);
    // Bytes of data the file holds (page count times page size).
    qint64 dataSize();
    // PRAGMA integrity_check (or the faster quick_check, which skips the index contents):
    // empty when the file is sound, else SQLite's first findings. The progress callback is
    // called while the check runs and may stop it.
    QString check(bool full, const CopyProgress &progress = {});
    // Whether the file's tables include all of `tables`.
    bool hasTables(const QStringList &tables);

    // Copies the whole database of `source` into the file `target` (replaced) with the online
    // backup API, as one consistent snapshot even while other connections write: a read
    // transaction is held on the source for the whole copy, so the copy never restarts. Only
    // whole bytes are reported through `progress`; false from it stops the copy (DbError).
    // The copy is left in rollback-journal mode, one file that needs nothing beside it.
    static void copy(SqliteFile &source, const QString &target, const CopyProgress &progress,
                     int pagesPerStep);

private:
    [[noreturn]] void fail(const QString &what);
    QString m_path;
    sqlite3 *m_db = nullptr;
};
