#pragma once

#include "list/listquery.h"

#include <QString>
#include <QVariant>

#include <functional>

class Database;

// The ticks of a table's yes/no column `选择`, which every workstation shares: a batch acts on
// every ticked row with one statement and then clears the ticks, all in one transaction.
// Ticking every row of a list is one statement over the list's filter, so a list of any
// length is ticked without reading its rows.
class TickedRows
{
public:
    // `key` is a column unique per row of `table`, and the list statements handed in below
    // must return it under the same name.
    TickedRows(Database &db, const QString &table, const QString &key,
               const QString &tickColumn = QStringLiteral("选择"));

    // The condition that selects the ticked rows of the table, for a batch's statements;
    // with tickedParams() bound.
    QString tickedCondition() const;
    QVariantMap tickedParams() const;

    void setTicked(const QVariant &key, bool ticked);
    // Ticks every row the list statement returns (全选).
    void tickAll(const ListStatement &list);
    // Turns each tick of the list's rows over (反选).
    void invert(const ListStatement &list);
    // Clears every tick of the table.
    void clear();
    int count();

    // Runs the batch's statements (which act on tickedCondition()) and clears the ticks, in
    // one transaction; returns how many rows were ticked. Nothing runs when none is.
    int run(const std::function<void()> &statements);

private:
    QString keyIn(const ListStatement &list) const;

    Database &m_db;
    QString m_table;
    QString m_key;
    QString m_tick;
};
