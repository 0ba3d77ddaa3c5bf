#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

#include <functional>

class Database;

// The rows of one table that an editable list shows: the table, the condition that selects
// them (named parameters in `params`; empty for all rows) and their order. A store hands it
// out, so the window that edits the rows holds no SQL.
struct TableRows
{
    QString table;
    QString where;
    QVariantMap params;
    QString orderBy;
    // Columns that follow others of the same row (a line's amount its quantity): given the row
    // as edited and the column just changed, the values to set, as if typed; none when nothing
    // follows.
    std::function<QVariantMap(const QSqlRecord &row, const QString &changed)> follow = {};
    // Run inside the transaction of every write of these rows, after them: what follows the
    // rows elsewhere (an order's total from its lines). What it throws undoes the write.
    std::function<void(Database &db)> afterWrite = {};
    // Why a value set in a row cannot be taken, given the row as it would then be and the column
    // set (a typed number whose computed amount no money column holds); empty when it can.
    std::function<QString(const QSqlRecord &row, const QString &changed)> refuse = {};
};
