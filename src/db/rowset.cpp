/*
 * Reads a query's results fully into memory. The second read prepares, binds and runs the SQL,
 * then passes the query to the first read.
 */
#include "db/rowset.h"

#include "db/database.h"

#include <QSqlField>
#include <QSqlRecord>

RowSet RowSet::read(SqlQuery &query)
{
    RowSet set;
    const QSqlRecord record = query.raw().record();
    for (int i = 0; i < record.count(); ++i)
        set.fields << record.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            QVariant value = query.value(i);
            // The check uses the field's reported type: non-null text in a Double column is
            // converted to a number, and nulls stay null.
            if (record.field(i).metaType().id() == QMetaType::Double &&
                value.typeId() == QMetaType::QString && !value.isNull())
                value = value.toDouble();
            row << value;
        }
        set.rows << row;
    }
    return set;
}

RowSet RowSet::read(Database &db, const QString &sql, const QVariantMap &params)
{
    SqlQuery query(db, sql);
    query.bind(params).exec();
    return read(query);
}
