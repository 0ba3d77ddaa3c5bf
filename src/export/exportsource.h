#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVariantList>

#include <functional>

class QAbstractItemModel;

struct ExportColumn
{
    QString title;
};

// What an export reads from a grid: its visible columns in order and every row of the data
// behind it, not just the rows on screen.
class ExportSource
{
public:
    virtual ~ExportSource() = default;
    virtual QList<ExportColumn> columns() const = 0;
    // For progress only; -1 when unknown.
    virtual qint64 rowCountHint() const = 0;
    // Calls fn with one value per column for each row, in order, until fn returns false.
    virtual void forEachRow(const std::function<bool(const QVariantList &values)> &fn) const = 0;
};

// Exports columns of an item model, titles from its horizontal header. Rows not yet fetched are
// fetched as the export reaches them.
class ModelExportSource : public ExportSource
{
public:
    // Every column in model order.
    explicit ModelExportSource(QAbstractItemModel *model);
    // The given logical columns in the given order.
    ModelExportSource(QAbstractItemModel *model, QList<int> columns, const QModelIndex &root = {});

    QList<ExportColumn> columns() const override;
    qint64 rowCountHint() const override;
    void forEachRow(const std::function<bool(const QVariantList &values)> &fn) const override;

private:
    QAbstractItemModel *m_model;
    QList<int> m_columns;
    QPersistentModelIndex m_root;
};
