#pragma once

#include "list/listquery.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class Database;

// The rows one running program has ticked in a table's lists (the owner: a session of the
// program), kept apart from every other workstation's, so that a batch acts on its own ticks
// only. A batch runs its statements over tickedCondition() and clears the ticks, all in one
// transaction. Ticking every row of a list is one statement over the list's filter, so a list
// of any length is ticked without reading its rows.
class TickedRows
{
public:
    enum class KeyKind
    {
        Text,
        Integer,
    };

    // `key` is a column unique per row of `table`; the list statements handed in below return
    // it under the name given as their key.
    TickedRows(Database &db, const QString &owner, const QString &table, const QString &key,
               KeyKind kind = KeyKind::Text);

    // The condition that selects the table's rows ticked by this owner, for a batch's
    // statements; with tickedParams() bound.
    // `alias` names the table where a statement joins others ("cp" for "cp.rid").
    QString tickedCondition(const QString &alias = {}) const;
    QVariantMap tickedParams() const;
    // A result column of a list over the rows (aliased "t") that says whether this owner has
    // ticked the row: add it to the list's select, with tickedParams() bound.
    QString tickColumn() const;
    // The list statement with that column added as `name`.
    ListStatement withTicks(const ListStatement &list, const QString &name) const;

    void setTicked(const QVariant &key, bool ticked);
    // Ticks every row the list statement returns (全选).
    void tickAll(const ListStatement &list);
    // Clears the ticks of every row the list statement returns.
    void untickAll(const ListStatement &list);
    // Turns each tick of the list's rows over.
    void invert(const ListStatement &list);
    // Clears the ticks of the table's rows that match `condition` (over the table's columns).
    void untickWhere(const QString &condition);
    // Clears every tick of this owner in the table.
    void clear();
    // The ticked rows that still exist.
    int count();
    // The keys this owner has ticked in the table, as text.
    QSet<QString> tickedKeys();

    // Runs `statements` as if the rows that match `condition` (over the table's columns) were
    // not ticked: their ticks are set aside meanwhile and kept. Call inside a transaction.
    void withoutTicksWhere(const QString &condition, const std::function<void()> &statements);

    // Runs the batch's statements (which act on tickedCondition()) and clears the ticks, in
    // one transaction; returns how many rows were ticked. Nothing runs when none is.
    int run(const std::function<void()> &statements);

    // Forgets the ticks of programs that ended without clearing them (a crash, a power cut).
    static void forgetOlderThan(Database &db, const QDateTime &cutoff);

private:
    QString rowKey(const QString &expression) const;
    QVariantMap params(const QVariantMap &more = {}) const;

    Database &m_db;
    QString m_owner;
    QString m_table;
    QString m_key;
    KeyKind m_kind;
};
