#pragma once

#include <QString>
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

private:
    Engine m_engine;
};
