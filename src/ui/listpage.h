#pragma once

#include "list/listquery.h"
#include "list/rowcolors.h"
#include "list/tablerows.h"
#include "list/tickedrows.h"
#include "list/totalsworker.h"
#include "ui/gridcolumn.h"
#include "ui/listaction.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppContext;
class DataGrid;
class FilterPanel;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

// A list window's page, made from a declaration: the filter bar, the list with its footers
// and row colours, an optional second list that follows the current row, the commands as
// buttons and a pop-up menu (the right mouse button opens it too). Every change in the filter
// bar runs the search that owns the changed control; refresh() and each command keep the
// current row. Windows hold no SQL: the declaration's queries are data and the commands call
// the stores.
class ListPage : public QWidget
{
    Q_OBJECT

public:
    // One query of the page with its filters. Its controls run it when they change.
    struct Search
    {
        Search() = default;
        Search(ListQuery query, bool keyRepeats = false, bool sumsOncePerKey = false, QString footerText = {})
            : query(std::move(query)), keyRepeats(keyRepeats), sumsOncePerKey(sumsOncePerKey),
              footerText(std::move(footerText))
        {
        }
        ListQuery query;
        // A row may be listed more than once (e.g. once per matching line), so the key finds
        // a copy of it: refresh() stays on the same copy where it still holds that key.
        bool keyRepeats = false;
        // Where a row is listed once per match, the footer sums may take each key's row once;
        // the text footers then read `footerText`, to say so.
        bool sumsOncePerKey = false;
        QString footerText;
    };

    // The rows that follow the current row of the list (an order's lines): read-only rows of
    // a statement, or, with `rows`, table rows edited in place.
    struct Detail
    {
        QString objectName;
        QString accessibleName;
        QList<GridColumn> columns;
        std::function<ListStatement(const QSqlRecord &current)> statement;
        QColor alternateRowColor;
        std::function<TableRows(const QSqlRecord &current)> rows;
        // Editable rows shown in a strip of this many rows under the list instead of sharing
        // its height (0). Such a strip starts read-only and goes back to read-only on every
        // other row of the list; the window opens it for input (a row's "修改").
        int stripRows = 0;
        // The right that writing the rows needs, read again inside the transaction of each
        // write (a user demoted meanwhile saves nothing).
        std::optional<Guarded> right = {};
    };

    // A row of controls between the filter bar and the list, under a caption line: the
    // window's own boxes (addToBar()) followed by the buttons of the commands declared for it.
    struct Bar
    {
        QString name;
        QString caption;
    };

    struct Declaration
    {
        QString objectName;
        QList<Search> searches;
        int filterColumns = 4; // label-and-box cells to a row
        QString buttonsAfter;  // the filter the command buttons follow; empty: after all
        QString listHint;      // a line over the list
        QString listObjectName;
        QString listAccessibleName;
        QList<GridColumn> columns;
        RowColors rowColors;
        bool totalsInBackground = false;
        // Ticks of a query list, this program's own, written at once: the table and its key's
        // kind (the key is the searches' key). The list gets a tick column named `tickField`.
        QString tickTable;
        TickedRows::KeyKind tickKeyKind = TickedRows::KeyKind::Text;
        QString tickField = QStringLiteral("ticked");
        std::optional<Detail> detail;
        // A second list beside the first, following the same row (an order's receipts beside
        // its lines); read-only.
        std::optional<Detail> sideDetail;
        QList<ListAction> actions;
        QString menuObjectName;
        QList<Bar> bars;
        // The list shows search 0 when the page is made; a page that starts with a statement of
        // its own says no.
        bool searchOnOpen = true;
        // The list's rows are rows of this table, edited in place (saved when the row is left);
        // the searches select them by their key. Empty: a read-only query list.
        QString editTable;
        // A widget of the window's own beside the list (a chart); the page takes it.
        QWidget *besideList = nullptr;
        // A line under the list that every reading of it brings up to date: `count` makes a
        // statement over the listed one whose single value, counted in the background, is %1
        // of `text`. The line is empty while the value is 0.
        struct Note
        {
            std::function<ListStatement(const Dialect &dialect, const ListStatement &listed)> count;
            QString text;
        };
        std::optional<Note> note;
    };

    ListPage(AppContext &ctx, Declaration declaration, QWidget *parent = nullptr);

    // Lists what a statement returns (a host's choice, e.g. a customer picked in a tree);
    // the next change in the filter bar lists that search's rows again.
    void showStatement(const ListStatement &statement, bool keyRepeats = false);
    // Runs search `index` with the values in the filter bar.
    void runSearch(int index);
    // Reads the list again on the same row, or on the row of `onKey` where one is given and
    // listed.
    bool refresh(const QVariant &onKey = {});
    // Reads the list again on the row of `key` (a row just made); where the finds in force hide
    // it, they are emptied and the first search runs, so the row is seen and current.
    bool showRow(const QVariant &key);
    // The statement listed now.
    const ListStatement &statement() const { return m_statement; }

    AppContext &context() const { return m_ctx; }
    QVariant currentKey() const;
    // This program's ticks in the list's table (全选, 反选 and batches act through it).
    TickedRows tickedRows() const;
    QSqlRecord currentRecord() const;
    // The editable rows of the detail for the current row, as the page shows them (its right
    // asked inside every write).
    TableRows detailRows();
    // Runs a command as the user would (button or menu entry).
    void trigger(const QString &objectName);

    DataGrid *list() const { return m_list; }
    DataGrid *detail() const { return m_detail; }
    // Whether the detail is an edit row under the list (Detail::stripRows).
    bool hasEditRow() const { return m_decl.detail && m_decl.detail->stripRows > 0; }
    DataGrid *sideDetail() const { return m_sideDetail; }
    // The line under the list (Declaration::note); null without one.
    QLabel *note() const { return m_note; }
    FilterPanel *filters() const { return m_filters; }
    QMenu *menu() const { return m_menu; }
    // Puts a window's own control (with its label, when given) into a declared bar, before the
    // bar's buttons.
    void addToBar(const QString &bar, QWidget *control, const QString &label = {});

signals:
    void currentKeyChanged(const QVariant &key);
    // The list was read: a search or statement shown, or the list read again (what follows the
    // whole list, a chart of it, reads it again).
    void listShown();
    // The drop-downs of past values were filled (or could not be).
    void pastValuesLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void keepWidths(DataGrid *grid);
    // Shows a statement with the search's ways of counting (its query is not used).
    void present(const ListStatement &statement, const Search &search);
    void buildCommands(QWidget *buttons);
    void showDateProblems();
    void runAction(const ListAction &action);
    void reloadDetail();
    void updateNote();
    void loadPastValues();
    int searchOf(const QString &control) const;

    AppContext &m_ctx;
    Declaration m_decl;
    FilterPanel *m_filters;
    DataGrid *m_list;
    DataGrid *m_detail = nullptr;
    DataGrid *m_sideDetail = nullptr;
    QMenu *m_menu = nullptr;
    QHash<QString, QHBoxLayout *> m_bars;
    QHash<QString, int> m_barControls;
    QLabel *m_dateProblem = nullptr;
    ListStatement m_statement;
    bool m_keyRepeats = false;
    bool m_pastValuesLoaded = false;
    std::unique_ptr<TotalsWorker> m_pastValuesReader; // while the past values are read
    QLabel *m_note = nullptr;
    std::unique_ptr<TotalsWorker> m_noteReader;
    quint64 m_noteNumber = 0;
    QVariant m_shownKey;
};
