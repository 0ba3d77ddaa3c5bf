/*
 * Reads an item model for export one row at a time, letting the model fetch rows as they are
 * needed. A source keeps the model, the logical columns to read and a persistent root index;
 * columns() takes titles from the horizontal header, and forEachRow() hands each row's values to a
 * callback.
 */
#include "export/exportsource.h"

#include <QAbstractItemModel>

ModelExportSource::ModelExportSource(QAbstractItemModel *model) : m_model(model)
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_columns << c;
}

ModelExportSource::ModelExportSource(QAbstractItemModel *model, QList<int> columns, const QModelIndex &root)
    : m_model(model), m_columns(std::move(columns)), m_root(root)
{
}

QList<ExportColumn> ModelExportSource::columns() const
{
    QList<ExportColumn> list;
    for (int c : m_columns)
        list << ExportColumn{m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()};
    return list;
}

qint64 ModelExportSource::rowCountHint() const
{
    // -1 while the model can fetch more, as its row count would still grow.
    return m_model->canFetchMore(m_root) ? -1 : m_model->rowCount(m_root);
}

void ModelExportSource::forEachRow(const std::function<bool(const QVariantList &values)> &fn) const
{
    QVariantList values;
    values.reserve(m_columns.size());
    for (int row = 0;; ++row) {
        // When the loaded rows run out, one fetchMore is tried; if it adds no row, the export ends
        // even though canFetchMore was true.
        if (row >= m_model->rowCount(m_root)) {
            if (!m_model->canFetchMore(m_root))
                return;
            m_model->fetchMore(m_root);
            if (row >= m_model->rowCount(m_root))
                return;
        }
        values.clear();
        for (int c : m_columns) {
            const QModelIndex index = m_model->index(row, c, m_root);
            // The raw field value, not the text a column's display format makes of it.
            QVariant value = index.data(Qt::EditRole);
            // A column without edit data falls back to its display text.
            if (!value.isValid())
                value = index.data(Qt::DisplayRole);
            values << value;
        }
        if (!fn(values))
            return;
    }
}
