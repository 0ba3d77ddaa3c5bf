/*
 * Builds the totals behind a list's charts as SQL around the listed select, then turns the result
 * rows into cents. The statement functions embed listed.select unchanged as the subquery t and so
 * take over its parameters. The converters read column 0 as the period or group and column 1 as
 * the sum, as both statements order them; perPeriod and largestGroups only join the two steps on
 * one database.
 */
#include "list/listtotals.h"

#include "db/database.h"
#include "db/dialect.h"
#include "db/periods.h"
#include "db/rowset.h"
#include "money/cents.h"

namespace ListTotals {

Grouping groupingFor(const QDate &from, const QDate &to)
{
    // daysTo of 92 or less groups by day: a range ending 92 days after its start shows 93 days. A
    // missing bound groups by month.
    return from.isValid() && to.isValid() && from.daysTo(to) <= 92 ? Grouping::Day : Grouping::Month;
}

ListStatement perPeriodStatement(const Dialect &d, const ListStatement &listed, const QString &dayColumn,
                                 const QString &amountColumn, Grouping grouping)
{
    // The listed select is aliased t, so the day column is qualified with it.
    const QString day = QStringLiteral("t.") + dayColumn;
    const QString period = grouping == Grouping::Day ? d.dayOf(day) : monthOf(d, day);
    ListStatement s;
    // A null amount counts as zero while the row's day still counts; rows without a day are left
    // out; ORDER BY 1 puts the oldest period first.
    s.select = QStringLiteral("SELECT %1 AS p, SUM(COALESCE(t.%2, 0)) AS s FROM (%3) AS t "
                              "WHERE %4 IS NOT NULL GROUP BY %1 ORDER BY 1")
                   .arg(period, amountColumn, listed.select, day);
    s.params = listed.params;
    return s;
}

QList<PeriodTotal> periodTotals(const RowSet &rows)
{
    QList<PeriodTotal> totals;
    for (const QVariantList &row : rows.rows)
        totals << PeriodTotal{row.value(0).toDate(), Cents::of(row.value(1))};
    return totals;
}

QList<PeriodTotal> perPeriod(Database &db, const ListStatement &listed, const QString &dayColumn,
                             const QString &amountColumn, Grouping grouping)
{
    const ListStatement s = perPeriodStatement(db.dialect(), listed, dayColumn, amountColumn, grouping);
    return periodTotals(RowSet::read(db, s.select, s.params));
}

ListStatement largestGroupsStatement(const Dialect &d, const ListStatement &listed, const QString &groupColumn,
                                     const QString &amountColumn, int count)
{
    ListStatement s;
    // Unlike the period totals, rows without an amount are dropped here; equal sums are ordered by
    // the group value, and the dialect appends its own limit clause.
    s.select = QStringLiteral("SELECT t.%1 AS g, SUM(t.%2) AS s FROM (%3) AS t WHERE t.%2 IS NOT NULL "
                              "GROUP BY t.%1 ORDER BY 2 DESC, 1%4")
                   .arg(groupColumn, amountColumn, listed.select, d.limit(count));
    s.params = listed.params;
    return s;
}

QList<GroupTotal> groupTotals(const RowSet &rows)
{
    QList<GroupTotal> totals;
    for (const QVariantList &row : rows.rows)
        totals << GroupTotal{row.value(0).toString(), Cents::of(row.value(1))};
    return totals;
}

QList<GroupTotal> largestGroups(Database &db, const ListStatement &listed, const QString &groupColumn,
                                const QString &amountColumn, int count)
{
    const ListStatement s = largestGroupsStatement(db.dialect(), listed, groupColumn, amountColumn, count);
    return groupTotals(RowSet::read(db, s.select, s.params));
}

} // namespace ListTotals
