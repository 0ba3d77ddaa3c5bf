#pragma once

#include "ui/gridcolumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <functional>
#include <memory>
#include <optional>

class QuerySource;
class TableSource;

// The model behind a DataGrid: the columns it was given over the rows of a source, either a
// query read a page at a time (read-only) or the rows of one table edited in place. The
// display role holds the formatted text, the edit and user roles the stored value. The model
// shows no messages: failures are thrown (DbError) from the calls the grid makes, or reported
// through loadFailed() and inputRejected() when they happen while the view reads or edits.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What a column holds, which decides its editor and alignment.
    enum class Kind
    {
        Text,
        Number,
        Date,
        DateTime,
        Bool,
        Other,
    };

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // Each replaces the source and opens it (throws DbError; the model is then empty). With
    // `deferTotals` a long query result starts with its first page and no sums, until
    // applyTotals() brings the rest.
    void setQuerySource(std::unique_ptr<QuerySource> source, bool deferTotals = false);
    bool totalsPending() const;
    // The count and sums of a deferred query source (the row of its totals statement): the
    // rows past the first page appear and the footer shows the sums. Without a row the totals
    // are read here (throws DbError).
    void applyTotals(const std::optional<QVariantList> &row);
    void setTableSource(std::unique_ptr<TableSource> source);
    QuerySource *querySource() const { return m_query.get(); }
    TableSource *tableSource() const { return m_table.get(); }
    // Reads the source again (throws DbError); `deferTotals` as for setQuerySource().
    void reload(bool deferTotals = false);
    // Orders by one column, or by the source's first order when column < 0 (throws DbError).
    void sortBy(int column, Qt::SortOrder order);
    // A column of the source that holds no pictures.
    bool isSortable(int column) const;

    // Columns by field name; an empty list shows every field of the source.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    // What every text footer reads instead of its own (empty: its own).
    void setFooterText(const QString &text) { m_footerText = text; }
    int columnOf(const QString &field) const;
    void setColumnVisible(int column, bool visible);
    void setPickList(int column, const QStringList &values);
    Kind kind(int column) const;
    // Longest text the column's table column takes; 0 when unlimited.
    int maxLength(int column) const;
    // The numbers a field of the editable rows may take, bounds included, whether the field is
    // shown or not: a value outside is refused when typed (with inputRejected) or set.
    void setRange(const QString &field, double lowest, double highest);

    // Ticks in a query list: the tick column's field is written through `write` (the row's
    // key and the new tick; throws DbError) the moment it is clicked, and the list keeps the
    // rest of its rows as read. Every other column stays read-only.
    void setTickWriter(const QString &field, std::function<void(const QVariant &key, bool ticked)> write);
    // Ticks beside a table's own columns: the tick column's field is none of the table's; the
    // ticked rows' keys (as text) are read with `read` whenever the rows are, and a click on a
    // stored row is written through `write` at once.
    void setTickOverlay(const QString &field, std::function<QSet<QString>()> read,
                        std::function<void(const QVariant &key, bool ticked)> write);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    bool isEditableSource() const { return m_table != nullptr; }
    void setRowColorRule(std::function<std::optional<QColor>(const QSqlRecord &)> rule);
    void setAlternateRowColor(const QColor &color);

    QVariant fieldValue(int row, const QString &field) const;
    QSqlRecord record(int row) const;
    QVariant key(int row) const;
    // The row that holds the key now, or -1 (throws DbError for a query).
    int rowOfKey(const QVariant &key) const;
    // The column's footer: its sum, its text or nothing.
    QVariant footerValue(int column) const;
    int loadedRowCount() const;

    // Editing; only for a table source.
    bool setFieldValue(int row, const QString &field, const QVariant &value);
    bool isPending(int row) const;
    bool isNew(int row) const;
    QList<int> pendingRows() const;
    int appendRow(const QVariantMap &initial);
    // Writes the rows and the marked deletions, with `alongside` in the same transaction
    // (throws DbError, or what `alongside` throws).
    void writeRows(const QList<int> &rows, int *failedRow, const std::function<void()> &alongside = {});
    // Deletes the row from the table at once, with `alongside` in the same transaction (throws
    // DbError), or with `later` takes it out of the list and leaves the DELETE to the next
    // writeRows().
    void deleteRow(int row, bool later = false, const std::function<void()> &alongside = {});
    bool hasMarkedDeletions() const;
    // Back to what is stored; a row that is not stored yet goes.
    void revertRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A page of rows could not be read while the view was drawing.
    void loadFailed(const QString &message);
    // Typed text that is no value of the column's type.
    void inputRejected(const QString &message);
    void footerChanged();
    // A stored field of a row took a new value, typed or set.
    void fieldChanged(int row, const QString &field);

private:
    void resetColumns();
    void computeSums();
    void rowChanged(int row);
    QVariant rawValue(int row, int column) const;
    QColor background(int row, int column) const;
    bool storeValue(int row, int column, const QVariant &value);
    // Puts the value into the row's field; false with the reason (empty for a value of the
    // wrong type) when the field cannot take it.
    bool place(int row, int field, const QVariant &value, QString *refusal);
    QString titleOf(const QString &field) const;

    std::unique_ptr<QuerySource> m_query;
    std::unique_ptr<TableSource> m_table;
    QString m_firstOrder;
    QList<GridColumn> m_given;
    QList<GridColumn> m_columns;
    QString m_footerText;
    QList<int> m_fieldOf;
    QHash<int, QVariant> m_sums;
    bool m_readOnly = false;
    std::function<std::optional<QColor>(const QSqlRecord &)> m_rowColor;
    bool isOverlayTick(int column) const;
    void readOverlayTicks();

    QString m_tickField;
    std::function<QSet<QString>()> m_tickReader;
    QSet<QString> m_overlayTicks;
    std::function<void(const QVariant &, bool)> m_tickWriter;
    QColor m_alternate;
    mutable QHash<int, QColor> m_rowColors;
    QHash<QString, QPair<double, double>> m_ranges; // by lower-case field name
};
