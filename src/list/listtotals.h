#pragma once

#include "list/listquery.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;
class Dialect;
struct RowSet;

// A money column of a listed statement summed in groups by the database: what a chart beside
// a list shows, following the list's filter. Each total is built as a statement first, so a
// caller may run it where it likes (a background reader), then read its rows here.
namespace ListTotals {

enum class Grouping
{
    Day,
    Month,
};

// A day (or month) and its total.
struct PeriodTotal
{
    QDate period; // the day, or the month's first day
    qint64 cents = 0;
};

// A value of a column (a customer) and its total.
struct GroupTotal
{
    QString group;
    qint64 cents = 0;
};

// Days for short ranges, months beyond about a quarter (the chart stays legible).
Grouping groupingFor(const QDate &from, const QDate &to);

// The sum of `amountColumn` per day or month of `dayColumn`, oldest first; rows without a day
// are left out.
ListStatement perPeriodStatement(const Dialect &dialect, const ListStatement &listed, const QString &dayColumn,
                                 const QString &amountColumn, Grouping grouping);
QList<PeriodTotal> periodTotals(const RowSet &rows);
QList<PeriodTotal> perPeriod(Database &db, const ListStatement &listed, const QString &dayColumn,
                             const QString &amountColumn, Grouping grouping);

// The `count` values of `groupColumn` with the largest sums of `amountColumn`, largest first
// (rows without an amount are left out; equal sums by the value).
ListStatement largestGroupsStatement(const Dialect &dialect, const ListStatement &listed, const QString &groupColumn,
                                     const QString &amountColumn, int count);
QList<GroupTotal> groupTotals(const RowSet &rows);
QList<GroupTotal> largestGroups(Database &db, const ListStatement &listed, const QString &groupColumn,
                                const QString &amountColumn, int count);

} // namespace ListTotals
