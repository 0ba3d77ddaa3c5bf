#pragma once

#include "db/rowset.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class SqlQuery;

// The rows a report prints from: field names and a list of rows. Field names are looked up
// ignoring letter case, so a layout reads the same on SQLite and on PostgreSQL, which folds
// unquoted names.
class ReportDataset
{
public:
    ReportDataset() = default;
    ReportDataset(const QStringList &fields, const QList<QVariantList> &rows);
    // The rows a store read for a print.
    explicit ReportDataset(const RowSet &rows) : ReportDataset(rows.fields, rows.rows) {}
    // Every row of an executed query, read now: the report does not keep the query open.
    static ReportDataset fromQuery(SqlQuery &query);
    static ReportDataset fromQuery(Database &db, const QString &sql, const QVariantMap &params = {});
    // Rows given as maps; the fields are the union of their keys in the order first seen.
    static ReportDataset fromMaps(const QList<QVariantMap> &rows);

    const QStringList &fields() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }
    // -1 when the dataset has no such field.
    int fieldIndex(const QString &field) const;
    // An invalid QVariant for an unknown field or row.
    QVariant value(int row, const QString &field) const;
    void appendRow(const QVariantList &values);

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// The datasets and variables bound to a report, under names that ignore letter case.
class ReportData
{
public:
    void bindDataset(const QString &name, const ReportDataset &dataset);
    void setVariable(const QString &name, const QVariant &value);
    void clear();

    const ReportDataset *dataset(const QString &name) const;
    // The bound datasets' names as bound, in the order bound.
    const QStringList &datasetNames() const { return m_names; }
    // An invalid QVariant when the variable was never set.
    QVariant variable(const QString &name) const;

    // The date and time [Date] and [Time] print; the current time when not set.
    QDateTime now() const;
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QHash<QString, ReportDataset> m_datasets;
    QStringList m_names;
    QHash<QString, QVariant> m_variables;
    QDateTime m_now;
};

// A value as a report prints it under a display format:
// - numbers with a pattern of 0 (digit always shown), # (digit when significant), "," (thousands
//   separators anywhere in the pattern) and "." (decimal point), with any literal text before
//   or after it: 1234.5 under "0.00" is "1234.50", under ",#.00" "1,234.50", 0.5 under ",#.00"
//   ".50", under "###,###,###.##" "1,234.5"; a negative number gets a leading "-";
// - dates and times with Qt's date format letters ("yyyy-MM-dd", "yyyy年MM月dd日"), also for
//   text holding an ISO date as SQLite returns it;
// - without a format: numbers in shortest form (12.5, 3), dates as yyyy-MM-dd, null as "".
// Text that is not a number under a number format, or not a date under a date format, prints
// as it is.
QString formatReportValue(const QVariant &value, const QString &format);
