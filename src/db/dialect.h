#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class Engine
{
    SQLite,
    PostgreSQL
};

// Everything that differs between the two engines, in one place. Statements are written once
// and ask the dialect for the few pieces that differ.
class Dialect
{
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // "col LIKE :p" that ignores case on both engines.
    QString like(const QString &column, const QString &param) const;
    // A condition that matches a date or date-time column as text, for free-text search.
    QString asText(const QString &column) const;
    // The calendar day of a date-time expression, comparable with a bound QDate.
    QString dayOf(const QString &expr) const;
    QString limit(int rows) const;
    // A bound date-time parameter where the engine cannot tell its type from the context (in
    // a select list): ":name" typed as a timestamp.
    QString timestampParam(const QString &name) const;
    // Row lock for read-modify-write inside a transaction (SQLite locks the whole file instead).
    QString forUpdate() const;
    // The name under which the engine keeps a table or column (PostgreSQL folds ASCII to lower case).
    QString foldedName(const QString &name) const;
    // Turns a value into what the engine stores: dates and times in one canonical form on SQLite.
    QVariant bindValue(const QVariant &value) const;

    // Substring search through a table's text index (SQLite's FTS5 table; PostgreSQL's pg_trgm
    // index serves ILIKE by itself and needs nothing here). The connection marks the tables
    // whose index it found; a Dialect made without a connection has none.
    void setTextIndex(const QString &table, const QString &key, const QStringList &columns);
    // Whether the index of `table` holds every one of `columns` (bare or "table.column").
    bool coversText(const QString &table, const QStringList &columns) const;
    // "key IN (rows of the index matching :param)": rows that may hold the text, a superset of
    // those LIKE finds, so the caller's LIKE conditions stay and decide.
    QString textIndexCondition(const QString &table, const QString &param) const;
    // What to look up in the index for a LIKE pattern's text ("%" and "_" are wildcards): each
    // run of three or more characters without one, as a quoted phrase, all of them required.
    // Empty when there is no such run: a shorter text cannot use the index.
    static QString trigramQuery(const QString &text);

private:
    struct TextIndex
    {
        QString key;
        QStringList columns;
    };
    Engine m_engine;
    QHash<QString, TextIndex> m_textIndexes; // by table
};
