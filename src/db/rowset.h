#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class Database;
class SqlQuery;

// The rows of a query read into memory, with the query's field names: what a store hands to a
// window that prints or shows them, without the window seeing the query.
struct RowSet
{
    QStringList fields;
    QList<QVariantList> rows;

    // Every row of an executed query, read now. PostgreSQL hands NUMERIC over as text; it is
    // turned into a number here so both engines give the same values.
    static RowSet read(SqlQuery &query);
    static RowSet read(Database &db, const QString &sql, const QVariantMap &params = {});
};
