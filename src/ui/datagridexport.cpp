/*
 * Adapts a DataGrid to an export: columns() lists the grid's visible fields with their titles, and
 * forEachRow() turns each grid row into values in that same field order, so column i and value i
 * match.
 */
#include "ui/datagridexport.h"

#include "ui/datagrid.h"

QList<ExportColumn> DataGridExportSource::columns() const
{
    QList<ExportColumn> list;
    for (const QString &field : m_grid.visibleFields())
        list.append({m_grid.title(field)});
    return list;
}

qint64 DataGridExportSource::rowCountHint() const
{
    // Still being counted: unknown, so the export shows its progress without a total.
    return m_grid.totalsPending() ? -1 : m_grid.rowCount();
}

void DataGridExportSource::forEachRow(const std::function<bool(const QVariantList &values)> &fn) const
{
    // The field list is read once, so every row is built against the same columns even if the walk
    // is long.
    const QStringList fields = m_grid.visibleFields();
    m_grid.forEachRow([&](const QSqlRecord &row) {
        QVariantList values;
        values.reserve(fields.size());
        for (const QString &field : fields)
            values << row.value(field);
        return fn(values);
    });
}
