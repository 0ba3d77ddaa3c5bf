#pragma once

#include "list/tablerows.h"
#include "ui/gridcolumn.h"

#include <QSet>
#include <QSqlRecord>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class Database;
class GridFooter;
class GridModel;
class GridView;
class QLabel;
class QScrollBar;
class QTableView;
class TotalsWorker;
class UiServices;

// A list window's grid: a table with a footer row under it (sums or texts, aligned with the
// columns), over one of two sources:
//
// - setQuery(): the rows of a SELECT, read-only, fetched a page at a time as the user scrolls.
//   The row count and the footer sums are asked of the database over the same filter, and a
//   click on a column title sorts by running the query again with ORDER BY (first click
//   ascending, the next descending).
// - setTable(): the rows of one table (those a condition selects), edited in place. A row's
//   edits are written when the cursor leaves the row or on save(): UPDATE of the changed
//   columns or INSERT, by the table's key. A write that fails shows the database's message
//   and the cursor stays on the row with its edits. Footer sums follow every edit.
//
// Every failure is shown through UiServices (caption "信息"); the calls return false then.
// Enter moves to the next editable column, from the last one back to the first of the same
// row (or of the next row, see setEnterMovesToNextRow()). Escape in a cell editor cancels that
// cell's edit; Escape outside an editor drops the current row's edits, and for a new row the
// user has typed into it asks first.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(UiServices &ui, QWidget *parent = nullptr);
    ~DataGrid() override;

    // "Money green", the shop's colour for every second row of a list.
    static QColor moneyGreen() { return QColor(192, 220, 192); }

    // Columns, in the order shown; without any the grid shows every field of its source.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const;
    void setColumnVisible(const QString &field, bool visible);
    void setPickList(const QString &field, const QStringList &values);
    // The numbers a field of an editable list may take, bounds included, shown or not: a typed
    // number outside is refused with a message naming the range, and setValue() fails.
    void setRange(const QString &field, double lowest, double highest);
    // The shown columns' fields in the order the user sees them, and a column's title: what
    // an export writes.
    QStringList visibleFields() const;
    QString title(const QString &field) const;
    // The view's index of a field's cell in a row; invalid when there is no such column.
    QModelIndex cell(int row, const QString &field) const;

    // A read-only list. `select` is a whole SELECT without ORDER BY, with named parameters in
    // `params`; `orderBy` lists result column names ("日期 DESC, 送货单号 DESC"). `keyField`,
    // a result column unique per row, lets refresh() and sorting keep the current row. The
    // list starts in `orderBy`'s order with the cursor on the first row. Parameter names
    // beginning with "grid_" are the grid's own. Pending edits of an editable list are
    // written first; when that fails nothing changes.
    bool setQuery(Database &db, const QString &select, const QVariantMap &params = {},
                  const QString &orderBy = {}, const QString &keyField = {});
    // An editable list of `table`'s rows that match `where` (named parameters in `params`;
    // empty for all rows), ordered by `orderBy`. Picture columns are left out.
    bool setTable(Database &db, const QString &table, const QString &where = {},
                  const QVariantMap &params = {}, const QString &orderBy = {});
    // The same, with what follows the rows' edits (TableRows::follow, TableRows::afterWrite).
    bool setTable(Database &db, const TableRows &rows);
    // Reads the source again and keeps the current row (by key where there is one), or moves
    // to the row of `onKey` where one is given and found.
    bool refresh(const QVariant &onKey = {});
    // The height that shows the column titles, `rows` rows and the footer.
    int heightForRows(int rows) const;
    // A line shown in the list while it has no rows ("" for none): what to do in an empty
    // working list, or that a search found nothing. emptyHint() is the line shown now.
    void setEmptyHint(const QString &text);
    QString emptyHint() const;
    // Names the list for keeping the column widths the user drags (per workstation, through
    // UiServices' settings): the next time the list is fitted it takes them. Footer sums still
    // widen a column they would not fit.
    void setWidthsKey(const QString &key);

    // A query list whose tick column (a checkBox column over `field`) writes each click at
    // once through `write`, with the row's key; the list must have a key field.
    void setTickWriter(const QString &field, std::function<void(const QVariant &key, bool ticked)> write);
    // An editable list's ticks, kept outside its table: a checkBox column over `field` (none of
    // the table's columns) shows the keys `read` returns and writes each click through `write`.
    void setTickOverlay(const QString &field, std::function<QSet<QString>()> read,
                        std::function<void(const QVariant &key, bool ticked)> write);
    // No editing in the cells (ticks included). The editing calls below still work.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // The background of a whole row, e.g. by its state; nullopt leaves the row as it is.
    // Row colours win over column colours, which win over the alternate row colour.
    void setRowColor(std::function<std::optional<QColor>(const QSqlRecord &row)> rule);
    // Background of every second row (the second, fourth, ...).
    void setAlternateRowColor(const QColor &color);
    void setEnterMovesToNextRow(bool on);
    // Tab and Shift+Tab do nothing in the grid, in a cell editor too.
    void setTabIgnored(bool on);
    // An editable list whose edits, new rows and deletions stay in the grid until save(), for a
    // window that stores them together with statements of its own. Sorting and refresh() wait
    // until nothing is pending.
    void setWriteOnSave(bool on) { m_writeOnSave = on; }
    // For a long query list searched key by key: setQuery() and refresh() show the first page
    // at once and count and sum the rest in the background; the rows after it and the footer
    // sums follow when the count is in (totalsPending() until then). A refresh whose current
    // row lies past the first page counts at once, to put the cursor back on it.
    void setTotalsInBackground(bool on) { m_totalsInBackground = on; }
    // For the next setQuery(): a list that shows a row once per match sums each key's row once
    // (the count still counts every row), and its text footers read `footerText` instead of
    // their own, to say so (empty: their own).
    void setSumsOncePerKey(bool on, const QString &footerText = {});
    bool totalsPending() const;

    // Rows in the list (the count of the whole result for a query).
    int rowCount() const;
    // Rows held in memory: a query's pages read so far.
    int loadedRowCount() const;
    int currentRow() const;
    // Moves the cursor; false when the row left could not be written.
    bool setCurrentRow(int row);
    QVariant value(int row, const QString &field) const;
    QSqlRecord record(int row) const;
    QSqlRecord currentRecord() const;
    // A column's footer: its sum or its text.
    QVariant footerValue(const QString &field) const;

    // Every row of the source in the grid's order, handed to `visit` until it returns false,
    // without going through the view: a query is run once more reading forward only (so
    // `visit` must not run statements); an editable list hands its rows as shown, edits
    // included. The records hold every field of the source, shown or not.
    bool forEachRow(const std::function<bool(const QSqlRecord &row)> &visit);

    // Editing; only an editable list (setTable). setValue() converts to the column's type and
    // fails on a value that is none (as does typing it, with a message).
    bool setValue(int row, const QString &field, const QVariant &value);
    // Appends a row that is written once something is typed into it (with `values` as its
    // starting values), makes it current and puts the focus in the grid. Returns its row, or
    // -1 when the current row could not be written.
    int appendRow(const QVariantMap &values = {});
    // Deletes the current row from the table at once; its edits are dropped.
    bool deleteCurrentRow();
    // Writes every row with edits (and the deletions of a write-on-save list), in one
    // transaction, with `alongside` — the window's own statements — inside it. A new row
    // nothing was typed into is dropped. A database failure is shown and returns false; what
    // else `alongside` throws rolls everything back and reaches the caller. Either way every
    // edit stays in the grid. A read-only source has nothing to write and runs nothing.
    bool save(const std::function<void()> &alongside = {});
    bool hasPendingEdits();
    void discardEdits();

    QTableView *view() const;
    // The footer row, for tests.
    GridFooter *footer() const { return m_footer; }

signals:
    // The cursor is on another row, or the list was read again (-1: no row).
    void currentRowChanged(int row);
    // A row's edits were written.
    void rowWritten(int row);
    // A field of an editable list's row changed, typed into a cell or set by setValue(), so a
    // window can recompute what depends on it.
    void valueChanged(int row, const QString &field);

private:
    // Puts the cursor on the row (clamped; -1 for none) after the rows changed, and says so.
    void placeCursor(int row, int column);
    void applyColumnLayout(bool sizes);
    // Puts a new source in place (pending edits written first); false after showing an error.
    bool replaceSource(const std::function<void()> &install);
    void showError(const QString &message);
    bool leaveRow(int row);
    bool writePending(const std::function<void()> &alongside = {});
    // Sets the columns that follow the one just changed (TableRows::follow).
    void follow(int row, const QString &field);
    // Before the source is read again: writes pending edits, or for a write-on-save list
    // returns whether there are none.
    bool settle();
    void dropBlankNewRows();
    void sortByColumn(int column);
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    // Drops the current row's edits; false when it has none.
    bool revertCurrentRow();
    void updateEditMode();
    void syncScrollBar();
    int firstColumn() const;
    int contentWidth(int column) const;
    // The width a column needs to show its footer whole.
    int footerWidth(int column) const;
    void widenForFooters();
    void requestTotals();
    void takeTotals(quint64 number, const QVariantList &row, const QString &error);
    bool editable() const;
    void updateEmptyHint();
    void rememberWidth(int column, int width);
    void growToNewRows();
    QString widthsSettingKey() const;

    UiServices &m_ui;
    GridModel *m_model;
    GridView *m_view;
    GridFooter *m_footer;
    QScrollBar *m_hbar;
    bool m_quiet = false;
    bool m_writeOnSave = false;
    // What follows the rows of an editable list (TableRows); empty for other lists.
    std::function<QVariantMap(const QSqlRecord &, const QString &)> m_follow;
    std::function<void()> m_afterWrite;
    bool m_following = false;
    bool m_totalsInBackground = false;
    bool m_sumsOncePerKey = false;
    TotalsWorker *m_totals = nullptr;
    quint64 m_totalsNumber = 0;
    bool m_loadErrorQueued = false;
    QStringList m_sizedFields;
    bool m_sizedWithoutRows = false;
    int m_sizedRows = 0;       // the rows the columns were last fitted to, up to a page
    QSet<QString> m_userSized; // columns the user dragged in this run
    bool m_sizing = false;
    QString m_widthsKey;
    QLabel *m_emptyHint = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
