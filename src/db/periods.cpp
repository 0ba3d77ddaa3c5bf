/*
 * Builds SQL fragments that group a date-time expression by month, using PostgreSQL syntax or
 * SQLite date functions depending on the dialect.
 */
#include "db/periods.h"

#include "db/dialect.h"

QString monthOf(const Dialect &dialect, const QString &expr)
{
    return dialect.isPostgres() ? QStringLiteral("CAST(date_trunc('month', %1) AS DATE)").arg(expr)
                                : QStringLiteral("date(%1, 'start of month')").arg(expr);
}

QString monthText(const Dialect &dialect, const QString &expr)
{
    // Both branches give zero-padded year-month text.
    return dialect.isPostgres() ? QStringLiteral("to_char(%1, 'YYYY-MM')").arg(expr)
                                : QStringLiteral("strftime('%Y-%m', %1)").arg(expr);
}
