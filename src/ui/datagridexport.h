#pragma once

#include "export/exportsource.h"

class DataGrid;

// What an export reads from a DataGrid: the shown columns in the order the user sees them, with
// their titles, and every row of the grid's source (raw values, no display formats, no footer).
class DataGridExportSource : public ExportSource
{
public:
    explicit DataGridExportSource(DataGrid &grid) : m_grid(grid) {}
    QList<ExportColumn> columns() const override;
    qint64 rowCountHint() const override;
    void forEachRow(const std::function<bool(const QVariantList &values)> &fn) const override;

private:
    DataGrid &m_grid;
};
