/*
 * Wraps a list statement as a key subquery, keeping its parameters and order.
 */
#include "list/listedrows.h"

TableRows listedRows(const ListStatement &listed, const QString &table)
{
    return TableRows{table, QStringLiteral("%1 IN (SELECT %1 FROM (%2) AS listed)").arg(listed.key, listed.select),
                     listed.params, listed.orderBy};
}
