#pragma once

#include "db/connectionspec.h"
#include "db/dberror.h"
#include "db/dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>

#include <memory>

// One open connection to the shop's database. Every statement of the program runs through it.
// Failures throw DbError; a window catches it at the user action and shows the message.
class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Whether open() reads every page of an SQLite file before anything else.
    enum class PageCheck
    {
        Now,
        // The caller checks the pages itself (FileCheck, on a thread of its own) and lets
        // nobody work in the file before that check found it sound.
        Later,
    };

    // Opens an existing database, checks that it holds every table and column the program
    // needs and brings an older schema up to date. Nothing is created or written when the
    // check fails. An SQLite file is first checked page by page (a damaged or cut short file
    // is refused, naming the last backup; not with PageCheck::Later) and for being writable,
    // file and folder.
    static std::unique_ptr<Database> open(const ConnectionSpec &target, PageCheck pages = PageCheck::Now);
    // Creates a new database with every table, view and initial row. Refuses to touch a
    // database that already exists.
    static std::unique_ptr<Database> create(const ConnectionSpec &target);
    // A second, read-only connection to a database that open() accepted, for reading in
    // another thread (a connection belongs to the thread that made it). No checks, no upgrade.
    static std::unique_ptr<Database> openReader(const ConnectionSpec &target);

    // What the user is told of a damaged SQLite file: it is not to be used again, and the
    // newest automatic backup that replaces it.
    static QString damagedMessage(const ConnectionSpec &target);

    // A restore replaces the database under the connection: close() ends it (every statement
    // on it ends), reopen() connects again with the checks and upgrade of open().
    void close();
    void reopen();

    const ConnectionSpec &target() const { return m_target; }
    const Dialect &dialect() const { return m_dialect; }
    Engine engine() const { return m_dialect.engine(); }
    QSqlDatabase handle() const { return QSqlDatabase::database(m_name, false); }
    QString connectionName() const { return m_name; }

    // Runs one statement with named parameters (names without the colon).
    void exec(const QString &sql, const QVariantMap &params = {});
    int execCount(const QString &sql, const QVariantMap &params = {});
    // The first column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});

    // The different non-empty texts of a column of the program's tables, in the database's
    // order: what a drop-down of past values offers. An indexed column is read by hopping
    // from value to value through its index, so a million rows with twenty names cost twenty
    // lookups. `table` and `column` are the program's own names, never typed text.
    QStringList distinctTexts(const QString &table, const QString &column);
    // The same for several columns of one table; the columns without an index are read
    // together in one pass over the table (their lists in character order).
    QList<QStringList> distinctTexts(const QString &table, const QStringList &columns);

    // How many rows of the table's text index match an index query (Dialect::trigramQuery),
    // counting no further than `cap`.
    int textIndexMatches(const QString &table, const QString &phrases, int cap);

    bool tableExists(const QString &table) const;
    QStringList columns(const QString &table) const;
    // Every table and view of the database with its columns, read in one statement: names in
    // lower case, tables apart from views.
    struct Catalogue
    {
        QHash<QString, QStringList> tables;
        QHash<QString, QStringList> views;
    };
    Catalogue catalogue();

    int transactionDepth() const { return m_depth; }

    // Who works through this connection, as the history of changes names them: the login name
    // (empty before a login) and the machine's host name.
    void setActor(const QString &user) { m_actor = user; }
    const QString &actor() const { return m_actor; }
    void setWorkstation(const QString &name) { m_workstation = name; }
    const QString &workstation() const { return m_workstation; }

    // Runs `work`, a whole transaction of its own, once more when the engine gave it up for
    // another workstation's (DbError::conflict()); a second conflict is thrown to the user.
    // Inside an outer transaction it runs once: only the outermost can be run again.
    template <class Work> auto retryingConflict(Work &&work) -> decltype(work())
    {
        if (m_depth == 0) {
            try {
                return work();
            } catch (const DbError &e) {
                if (!e.conflict())
                    throw;
            }
        }
        return work();
    }

private:
    friend class Transaction;
    friend class SqlQuery;
    // Tests make a chosen statement fail to prove that an action is done whole or not at all.
    // Only that test class can arm it: nothing in the program, its command line or settings can.
    // Counted, from when it is armed, are the statements of SqlQuery::exec (and so exec,
    // execCount, scalar) including BEGIN, SAVEPOINT, COMMIT and RELEASE, which an engine may
    // refuse too (a busy lock, a failed commit). The statements that undo a failure (ROLLBACK,
    // ROLLBACK TO SAVEPOINT and the RELEASE after it) are neither counted nor failed. The
    // failing statement is not sent to the engine; the count disarms itself once it fired.
    friend class FaultInjection;
    Database(const ConnectionSpec &target, const QString &name);
    static std::unique_ptr<Database> connect(const ConnectionSpec &target);
    // SQLite's quick check of every page; throws DbError for a damaged file.
    static void quickCheck(Database &db);
    // What open() does once connected: check, upgrade, set the file's modes.
    static void prepare(Database &db, PageCheck pages);
    // Throws the injected DbError when this statement is the one to fail.
    void countStatement(const QString &sql)
    {
        if (m_failIn > 0 && --m_failIn == 0)
            failInjected(sql);
    }
    [[noreturn]] void failInjected(const QString &sql);
    // Tells the dialect which text indexes this database has.
    void findTextIndexes();
    // Runs a statement of the undo path, outside the count.
    void rollback(const QString &sql);

    ConnectionSpec m_target;
    Dialect m_dialect;
    QString m_name;
    int m_depth = 0;
    QString m_actor;
    QString m_workstation;
    int m_failIn = 0; // 0: unarmed or fired; n: the nth statement from now fails
    // An injected failure may be a conflict, and may come again `m_failTimes` times in all,
    // each the nth statement after the one before.
    DbError::Kind m_failKind = DbError::Kind::Failure;
    int m_failEvery = 0;
    int m_failTimes = 0;
    int m_failFired = 0;
};

// A statement on a Database with checked execution. A statement with parameters is prepared;
// one without runs directly, which PostgreSQL needs for DDL and transaction control.
class SqlQuery
{
public:
    SqlQuery(Database &db, const QString &sql);
    SqlQuery &bind(const QString &name, const QVariant &value);
    SqlQuery &bind(const QVariantMap &params);
    SqlQuery &exec();
    bool next() { return m_query.next(); }
    QVariant value(int index) const { return m_query.value(index); }
    QVariant value(const QString &column) const { return m_query.value(column); }
    int rowsAffected() const { return m_query.numRowsAffected(); }
    QSqlQuery &raw() { return m_query; }

private:
    Database &m_db;
    QString m_sql;
    QSqlQuery m_query;
    QVariantMap m_params;
};

// One user action that writes more than one statement: all of it or none. Rolls back in the
// destructor unless commit() ran. Nested guards become savepoints of the outer transaction.
// On SQLite the write lock is taken at the start, so two programs sharing the file queue up
// instead of failing halfway.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    int m_level;
    bool m_done = false;
};
