/*
 * A table widget that joins a GridView and a GridModel, with a footer row of sums and a horizontal
 * scroll bar under that footer. It loads, sorts, edits and writes rows from a query source or a
 * table source. Source changes go through replaceSource or refresh: each first settles pending
 * edits, then installs or reloads under m_quiet, then calls placeCursor. placeCursor fits the
 * column widths, sets the current cell and announces the row. Row moves are guarded by leaveRow,
 * which writes a pending row unless writing waits for save. A width comes from the stored setting,
 * else the declared width, else the content.
 */
#include "ui/datagrid.h"

#include "db/database.h"
#include "ui/gridfooter.h"
#include "ui/gridmodel.h"
#include "ui/gridview.h"
#include "list/querysource.h"
#include "list/tablesource.h"
#include "list/totalsworker.h"
#include "ui/uiservices.h"

#include <QFrame>
#include <QLabel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QtMath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Columns sized to their content stay readable without one long text taking the screen.
constexpr int kMinAutoWidth = 40;
constexpr int kMaxAutoWidth = 300;
// Only this many leading rows are measured; once m_sizedRows reaches it, placeCursor stops calling
// growToNewRows.
constexpr int kSizingRows = 40;
// Room for the grid line and a little air around the text.
constexpr int kCellPadding = 8;

} // namespace

// No source exists yet, so the final applyColumnLayout(false) only sets visibility and the footer,
// without sizing.
DataGrid::DataGrid(UiServices &ui, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_model(new GridModel(this)), m_view(new GridView),
      m_hbar(new QScrollBar(Qt::Horizontal))
{
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    // The footer sits between the rows and the horizontal scroll bar, so the view's own bar
    // is replaced by one under the footer.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer = new GridFooter(m_view, m_model);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_view, 1);
    inner->addWidget(m_footer);
    inner->addWidget(m_hbar);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    setFocusProxy(m_view);

    // The two bars copy each other's values. setValue with an unchanged value emits nothing, so
    // the pair does not loop. The view's own bar stays hidden but still scrolls the view.
    QScrollBar *own = m_view->horizontalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, &DataGrid::syncScrollBar);
    connect(own, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // syncScrollBar shows it only when the columns overflow.
    m_hbar->hide();

    // The view asks before leaving a row and gets leaveRow's answer, which is false when writing
    // that row failed.
    m_view->setRowGuard([this](int row) { return leaveRow(row); });
    m_view->setEscapeHandler([this] { return revertCurrentRow(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataGrid::onCurrentChanged);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortByColumn);
    connect(m_model, &GridModel::footerChanged, this, &DataGrid::widenForFooters);
    // Shown once the view has finished drawing or committing: a dialog in the middle of
    // either would re-enter it.
    connect(m_model, &GridModel::loadFailed, this, [this](const QString &message) {
        // Failures that arrive before the queued call runs are dropped, so only the first message
        // opens a dialog.
        if (m_loadErrorQueued)
            return;
        m_loadErrorQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                m_loadErrorQueued = false;
                showError(message);
            },
            Qt::QueuedConnection);
    });
    // Unlike load failures, every rejection queues its own warning.
    connect(m_model, &GridModel::inputRejected, this, [this](const QString &message) {
        QMetaObject::invokeMethod(
            this,
            [this, message] { m_ui.message(this, message, QStringLiteral("信息"), MessageIcon::Warning); },
            Qt::QueuedConnection);
    });
    // follow runs before valueChanged is emitted, because Qt calls slots in connection order, so
    // listeners see the dependent fields already filled.
    connect(m_model, &GridModel::fieldChanged, this, &DataGrid::follow);
    connect(m_model, &GridModel::fieldChanged, this, &DataGrid::valueChanged);

    // A child of the viewport, so it draws over the empty rows; updateEmptyHint places it at the
    // top left.
    m_emptyHint = new QLabel(m_view->viewport());
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    m_emptyHint->setStyleSheet(QStringLiteral("color: #6b6b6b; padding: 8px;"));
    m_emptyHint->hide();
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::updateEmptyHint);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DataGrid::updateEmptyHint);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::updateEmptyHint);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::updateEmptyHint);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { rememberWidth(column, width); });
    updateEditMode();
    applyColumnLayout(false);
}

void DataGrid::setEmptyHint(const QString &text)
{
    m_emptyHint->setText(text);
    m_emptyHint->adjustSize();
    updateEmptyHint();
}

QString DataGrid::emptyHint() const
{
    // isVisibleTo reflects what updateEmptyHint decided, even while the window itself is not on
    // screen.
    return m_emptyHint->isVisibleTo(m_view) ? m_emptyHint->text() : QString();
}

void DataGrid::updateEmptyHint()
{
    // The hint needs text, zero rows and an installed source, so a grid that never loaded shows
    // nothing.
    const bool empty = !m_emptyHint->text().isEmpty() && m_model->rowCount() == 0 &&
                       (m_model->querySource() || m_model->tableSource());
    m_emptyHint->move(4, 4);
    m_emptyHint->setVisible(empty);
}

void DataGrid::setWidthsKey(const QString &key)
{
    m_widthsKey = key;
}

void DataGrid::rememberWidth(int column, int width)
{
    // Only what the user drags: the grid's own fitting sets widths with m_sizing up.
    if (m_sizing || column < 0 || column >= m_model->columns().size() || width <= 0)
        return;
    // Marking the field as user-sized stops growToNewRows from widening it later.
    m_userSized.insert(m_model->columns().at(column).field);
    // Without a key, the width is kept only for this grid's lifetime. With one, the setting holds
    // a map from field to pixels, for example {"amount": 120}.
    if (m_widthsKey.isEmpty())
        return;
    QVariantMap widths = m_ui.setting(widthsSettingKey()).toMap();
    widths.insert(m_model->columns().at(column).field, width);
    m_ui.setSetting(widthsSettingKey(), widths);
}

QString DataGrid::widthsSettingKey() const
{
    return QStringLiteral("columnWidths/") + m_widthsKey;
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const
{
    return m_view;
}

bool DataGrid::editable() const
{
    return m_model->isEditableSource();
}

void DataGrid::showError(const QString &message)
{
    m_ui.message(this, message, QStringLiteral("信息"), MessageIcon::Critical);
}

// ---- columns

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Clearing m_sizedFields makes placeCursor fit the new columns. The old current row is kept if
    // it still exists.
    const int row = currentRow();
    {
        QScopedValueRollback quiet(m_quiet, true);
        m_model->setColumns(columns);
    }
    m_sizedFields.clear();
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    placeCursor(row, -1);
}

QList<GridColumn> DataGrid::columns() const
{
    return m_model->columns();
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int column = m_model->columnOf(field);
    if (column < 0)
        return;
    m_model->setColumnVisible(column, visible);
    m_view->setColumnHidden(column, !visible);
}

void DataGrid::setRange(const QString &field, double lowest, double highest)
{
    m_model->setRange(field, lowest, highest);
}

void DataGrid::setPickList(const QString &field, const QStringList &values)
{
    const int column = m_model->columnOf(field);
    if (column >= 0)
        m_model->setPickList(column, values);
}

QStringList DataGrid::visibleFields() const
{
    QStringList fields;
    const QHeaderView *header = m_view->horizontalHeader();
    const QList<GridColumn> &columns = m_model->columns();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical) && logical < columns.size())
            fields << columns.at(logical).field;
    }
    return fields;
}

QString DataGrid::title(const QString &field) const
{
    const int column = m_model->columnOf(field);
    return column < 0 ? QString() : m_model->headerData(column, Qt::Horizontal).toString();
}

QModelIndex DataGrid::cell(int row, const QString &field) const
{
    const int column = m_model->columnOf(field);
    return column < 0 ? QModelIndex() : m_view->model()->index(row, column);
}

// With sizes false, only visibility and the footer change. With true, a kept width of 150 beats a
// declared 90, and contentWidth applies only when neither is set.
void DataGrid::applyColumnLayout(bool sizes)
{
    QScopedValueRollback sizing(m_sizing, true);
    const QList<GridColumn> &columns = m_model->columns();
    // Widths the user dragged in this list before, on this workstation.
    const QVariantMap kept = sizes && !m_widthsKey.isEmpty() ? m_ui.setting(widthsSettingKey()).toMap() : QVariantMap();
    bool footer = false;
    for (int c = 0; c < columns.size(); ++c) {
        // Hidden columns too: a window may show them later.
        if (sizes) {
            const int keptWidth = kept.value(columns.at(c).field).toInt();
            m_view->setColumnWidth(c, keptWidth > 0                ? keptWidth
                                      : columns.at(c).width > 0 ? columns.at(c).width
                                                                : contentWidth(c));
        }
        m_view->setColumnHidden(c, !columns.at(c).visible);
        footer = footer || columns.at(c).footer != GridColumn::Footer::None;
    }
    // The footer shows when at least one column has a footer kind other than None.
    m_footer->setVisible(footer);
    if (sizes)
        widenForFooters();
}

void DataGrid::growToNewRows()
{
    // Columns fitted to a few rows grow (never shrink) to the rows that came since, up to a
    // page: an import or a new row with a longer name is not cut off. Widths declared by the
    // window, kept from an earlier run or dragged by the user stay as they are.
    QScopedValueRollback sizing(m_sizing, true);
    const QVariantMap kept = m_widthsKey.isEmpty() ? QVariantMap() : m_ui.setting(widthsSettingKey()).toMap();
    const QList<GridColumn> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &column = columns.at(c);
        if (m_view->isColumnHidden(c) || column.width > 0 || m_userSized.contains(column.field) ||
            kept.value(column.field).toInt() > 0)
            continue;
        const int needed = contentWidth(c);
        if (m_view->columnWidth(c) < needed)
            m_view->setColumnWidth(c, needed);
    }
    // Records how far measuring reached, so placeCursor repeats it only while fewer than
    // kSizingRows rows were measured and more have arrived.
    m_sizedRows = qMin(rowCount(), kSizingRows);
}

void DataGrid::widenForFooters()
{
    QScopedValueRollback sizing(m_sizing, true);
    // A sum grows with the rows a filter lets through; it is never cut off. Columns only grow.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c) || m_model->columns().value(c).footer == GridColumn::Footer::None)
            continue;
        const int needed = footerWidth(c);
        if (m_view->columnWidth(c) < needed)
            m_view->setColumnWidth(c, needed);
    }
}

int DataGrid::footerWidth(int column) const
{
    // Glyphs are placed at fractions of a pixel: a width rounded down elides the last digit.
    const QString text = m_footer->cellText(column);
    // An advance of 52.3 px gives 53 + 8 + 1 = 62. An empty footer asks for 0, so it never widens
    // a column.
    return text.isEmpty() ? 0 : qCeil(QFontMetricsF(m_footer->font()).horizontalAdvance(text)) + kCellPadding + 1;
}

int DataGrid::contentWidth(int column) const
{
    // The title, the footer and the first rows only: sizing must not read a long list.
    int width = qMax(m_view->horizontalHeader()->sectionSizeHint(column), footerWidth(column));
    const int rows = qMin(rowCount(), kSizingRows);
    for (int row = 0; row < rows; ++row)
        width = qMax(width, m_view->sizeHintForIndex(m_model->index(row, column)).width() + kCellPadding);
    // Clamped to 40 through 300: a one-letter column still gets 40, and a long remark stops at
    // 300.
    return qBound(kMinAutoWidth, width, kMaxAutoWidth);
}

// Goes in visual order, since sections may have been moved; returns -1 when every column is
// hidden.
int DataGrid::firstColumn() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return -1;
}

// ---- sources

void DataGrid::placeCursor(int row, int column)
{
    // Columns are fitted to their content once, when they first show data; after that the
    // user's widths stay.
    QStringList fields;
    for (const GridColumn &c : m_model->columns())
        fields << c.field;
    // Columns fit their titles and first rows once, and again when the rows they were fitted
    // to were none (a window made before its rows were typed); widths the user set stay.
    const bool fit = (m_model->querySource() || m_model->tableSource()) &&
                     (fields != m_sizedFields || (m_sizedWithoutRows && rowCount() > 0));
    applyColumnLayout(fit);
    if (fit) {
        m_sizedFields = fields;
        m_sizedWithoutRows = rowCount() == 0;
        m_sizedRows = qMin(rowCount(), kSizingRows);
    } else if (m_sizedRows < kSizingRows && rowCount() > m_sizedRows) {
        growToNewRows();
    }
    updateEditMode();
    {
        QScopedValueRollback quiet(m_quiet, true);
        // Clamped to the last row. On an empty list, row becomes -1 and the view gets no current
        // index.
        row = qMin(row, rowCount() - 1);
        // A hidden or out-of-range column falls back to the first visible one.
        if (column < 0 || column >= m_model->columnCount() || m_view->isColumnHidden(column))
            column = firstColumn();
        m_view->setCurrentIndex(row >= 0 && column >= 0 ? m_model->index(row, column) : QModelIndex());
    }
    m_footer->update();
    // Announced here because m_quiet silenced onCurrentChanged while the index was set.
    emit currentRowChanged(currentRow());
}

bool DataGrid::setQuery(Database &db, const QString &select, const QVariantMap &params,
                        const QString &orderBy, const QString &keyField)
{
    const bool ok = replaceSource([&] {
        auto source = std::make_unique<QuerySource>(db, select, params, orderBy, keyField);
        source->setSumsOncePerKey(m_sumsOncePerKey);
        m_model->setQuerySource(std::move(source), m_totalsInBackground);
        // A query source gets neither follow rules nor an after-write hook; the previous source's
        // hooks are cleared.
        m_follow = {};
        m_afterWrite = {};
    });
    // When the model leaves the totals for later, a worker computes them from the source's totals
    // statement.
    if (ok && m_model->totalsPending())
        requestTotals();
    return ok;
}

void DataGrid::setSumsOncePerKey(bool on, const QString &footerText)
{
    m_sumsOncePerKey = on;
    m_model->setFooterText(footerText);
    m_footer->update();
}

bool DataGrid::totalsPending() const
{
    return m_model->totalsPending();
}

// Reads the query source, so it runs only after setQuery or refresh reports totals pending. Each
// request gets a new number, and takeTotals drops any answer but the latest.
void DataGrid::requestTotals()
{
    QuerySource *source = m_model->querySource();
    if (!m_totals) {
        m_totals = new TotalsWorker;
        m_totals->setParent(this);
        connect(m_totals, &TotalsWorker::finished, this, &DataGrid::takeTotals);
    }
    m_totals->request(++m_totalsNumber, source->database().target(), source->totalsStatement(), source->params());
}

void DataGrid::takeTotals(quint64 number, const QVariantList &row, const QString &error)
{
    // An answer for a list that was replaced or read again since is of no use.
    if (number != m_totalsNumber || !m_model->totalsPending())
        return;
    // applyTotals can move the current index, so the cell is noted first and put back quietly
    // afterwards.
    const int current = currentRow();
    const int column = m_view->currentIndex().column();
    try {
        // Should the second connection fail, the count is read here instead.
        m_model->applyTotals(error.isEmpty() ? std::optional<QVariantList>(row) : std::nullopt);
    } catch (const DbError &e) {
        showError(e.message());
    }
    if (current >= 0 && m_view->currentIndex().row() != current) {
        QScopedValueRollback quiet(m_quiet, true);
        m_view->setCurrentIndex(m_model->index(current, column));
    }
}

bool DataGrid::setTable(Database &db, const QString &table, const QString &where, const QVariantMap &params,
                        const QString &orderBy)
{
    return setTable(db, TableRows{table, where, params, orderBy, {}, {}});
}

bool DataGrid::setTable(Database &db, const TableRows &rows)
{
    return replaceSource([&] {
        auto source = std::make_unique<TableSource>(db, rows.table, rows.where, rows.params, rows.orderBy);
        source->setRefusal(rows.refuse);
        m_model->setTableSource(std::move(source));
        m_follow = rows.follow;
        // The hook captures db by reference, so the Database must outlive this source.
        m_afterWrite = rows.afterWrite ? std::function<void()>([&db, after = rows.afterWrite] { after(db); })
                                       : std::function<void()>();
    });
}

// m_following stops the values set here from reaching follow again through fieldChanged. A rule
// that sets B when A changes therefore does not recurse.
void DataGrid::follow(int row, const QString &field)
{
    if (!m_follow || m_following || row < 0 || row >= rowCount())
        return;
    const QVariantMap values = m_follow(record(row), field);
    QScopedValueRollback busy(m_following, true);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setValue(row, it.key(), it.value());
}

// Pending edits must settle before the old source goes; otherwise nothing changes and false
// returns. If install throws, the error is shown and the cursor still goes to row 0 of whatever
// the model holds.
bool DataGrid::replaceSource(const std::function<void()> &install)
{
    if (!settle())
        return false;
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    bool ok = true;
    {
        QScopedValueRollback quiet(m_quiet, true);
        try {
            install();
        } catch (const DbError &e) {
            showError(e.message());
            ok = false;
        }
    }
    placeCursor(0, -1);
    return ok;
}

void DataGrid::setTickWriter(const QString &field, std::function<void(const QVariant &, bool)> write)
{
    m_model->setTickWriter(field, std::move(write));
    updateEditMode();
}

void DataGrid::setTickOverlay(const QString &field, std::function<QSet<QString>()> read,
                              std::function<void(const QVariant &, bool)> write)
{
    m_model->setTickOverlay(field, std::move(read), std::move(write));
}

bool DataGrid::refresh(const QVariant &onKey)
{
    if (!m_model->querySource() && !m_model->tableSource())
        return true;
    if (!settle())
        return false;
    const int row = currentRow();
    const int column = m_view->currentIndex().column();
    // The row to return to is found by key: onKey when given, otherwise the current row's key. A
    // list with no current row has none.
    const QVariant key = onKey.isNull() ? m_model->key(row) : onKey;
    bool ok = true;
    // A list that was empty starts at its first row once it has rows, as a new list does.
    int target = qMax(row, 0);
    {
        QScopedValueRollback quiet(m_quiet, true);
        try {
            m_model->reload(m_totalsInBackground);
            if (!key.isNull()) {
                const int found = m_model->rowOfKey(key);
                // A row past the first page needs the whole list at once.
                if (found >= m_model->rowCount())
                    m_model->applyTotals(std::nullopt);
                if (found >= 0)
                    target = found;
            }
        } catch (const DbError &e) {
            showError(e.message());
            ok = false;
        }
    }
    // If the key is gone, for example deleted on another workstation, target stays the old row and
    // placeCursor clamps it.
    placeCursor(target, column);
    if (ok && m_model->totalsPending())
        requestTotals();
    return ok;
}

// With a 24 px header, 10 rows of 22, a 24 px footer and a 16 px bar, the result is 24 + 220 + 24
// + 16 + 4 = 288.
int DataGrid::heightForRows(int rows) const
{
    // Room for the horizontal scroll bar too, which comes and goes with the columns' widths.
    return m_view->horizontalHeader()->sizeHint().height() + rows * m_view->verticalHeader()->defaultSectionSize() +
           (m_footer->isVisibleTo(this) ? m_footer->sizeHint().height() : 0) + m_hbar->sizeHint().height() + 4;
}

void DataGrid::sortByColumn(int column)
{
    QHeaderView *header = m_view->horizontalHeader();
    // m_sortColumn and m_sortOrder change only when sortBy succeeds, so the indicator always shows
    // the order really applied.
    auto showOrder = [&] { header->setSortIndicator(m_sortColumn, m_sortOrder); };
    // A column the model can't sort, or edits that can't be settled, leave the order unchanged.
    if (!m_model->isSortable(column) || !settle()) {
        showOrder();
        return;
    }
    // A second click on a column sorted ascending turns it descending; every other click sorts
    // ascending.
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    const int row = currentRow();
    const int current = m_view->currentIndex().column();
    // A query list starts again at its first rows: finding the row that was current in the new
    // order means counting the rows before it, which on a long list takes longer than the sort.
    // The rows of an editable list are all at hand, and its current row stays.
    const QVariant key = m_model->querySource() ? QVariant() : m_model->key(row);
    int target = 0;
    {
        QScopedValueRollback quiet(m_quiet, true);
        try {
            m_model->sortBy(column, order);
            m_sortColumn = column;
            m_sortOrder = order;
            // rowOfKey gives -1 for a key it can't find, and qMax turns that into row 0.
            if (!key.isNull())
                target = qMax(0, m_model->rowOfKey(key));
        } catch (const DbError &e) {
            showError(e.message());
        }
    }
    showOrder();
    placeCursor(target, current);
    // Row 0 means a query list or a lost key, so the view also scrolls to the top.
    if (target == 0)
        m_view->scrollToTop();
}

// ---- look and keys

void DataGrid::setReadOnly(bool readOnly)
{
    // An open editor is committed before the model turns read-only.
    if (readOnly)
        m_view->commitEditor(true);
    m_model->setReadOnly(readOnly);
    updateEditMode();
}

bool DataGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DataGrid::updateEditMode()
{
    // An editable grid selects single cells and opens editors on typing. Any other grid selects
    // whole rows and never edits.
    const bool edit = editable() && !m_model->isReadOnly();
    m_view->setEditTriggers(edit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                 : QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void DataGrid::setRowColor(std::function<std::optional<QColor>(const QSqlRecord &)> rule)
{
    m_model->setRowColorRule(std::move(rule));
}

void DataGrid::setAlternateRowColor(const QColor &color)
{
    m_model->setAlternateRowColor(color);
}

void DataGrid::setEnterMovesToNextRow(bool on)
{
    m_view->setEnterMovesToNextRow(on);
}

void DataGrid::setTabIgnored(bool on)
{
    m_view->setTabIgnored(on);
}

// Copies range, steps and value from the view's hidden bar onto the visible one, and repaints the
// footer.
void DataGrid::syncScrollBar()
{
    const QScrollBar *own = m_view->horizontalScrollBar();
    m_hbar->setRange(own->minimum(), own->maximum());
    m_hbar->setPageStep(own->pageStep());
    m_hbar->setSingleStep(own->singleStep());
    m_hbar->setValue(own->value());
    // Hidden when the columns fit, which gives an empty range such as 0 to 0.
    m_hbar->setVisible(own->maximum() > own->minimum());
    m_footer->update();
}

// ---- rows

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

int DataGrid::loadedRowCount() const
{
    return m_model->loadedRowCount();
}

int DataGrid::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Out-of-range rows return false. Leaving the current row may write it, and a failed write keeps
// the cursor and returns false.
bool DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    const int current = currentRow();
    if (row == current)
        return true;
    if (current >= 0 && !leaveRow(current))
        return false;
    placeCursor(row, m_view->currentIndex().column());
    return true;
}

QVariant DataGrid::value(int row, const QString &field) const
{
    return m_model->fieldValue(row, field);
}

QSqlRecord DataGrid::record(int row) const
{
    return m_model->record(row);
}

QSqlRecord DataGrid::currentRecord() const
{
    return m_model->record(currentRow());
}

QVariant DataGrid::footerValue(const QString &field) const
{
    return m_model->footerValue(m_model->columnOf(field));
}

// A query list passes visit to its source and reports a database error as false. Any other list
// walks the model's rows, new unsaved ones included, and stops when visit returns false.
bool DataGrid::forEachRow(const std::function<bool(const QSqlRecord &)> &visit)
{
    if (QuerySource *query = m_model->querySource()) {
        try {
            query->forEachRow(visit);
        } catch (const DbError &e) {
            showError(e.message());
            return false;
        }
        return true;
    }
    for (int row = 0; row < rowCount(); ++row)
        if (!visit(m_model->record(row)))
            break;
    return true;
}

void DataGrid::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_quiet)
        return;
    // The user's moves were guarded already; this catches the rest (keyboard search, a
    // click on the row header, a window setting the view's index).
    if (editable() && previous.isValid() && previous.row() != current.row()) {
        QScopedValueRollback quiet(m_quiet, true);
        if (!leaveRow(previous.row())) {
            // Leaving failed, so the cursor goes back to the previous cell under m_quiet and this
            // handler does not run again.
            m_view->setCurrentIndex(previous);
            return;
        }
    }
    emit currentRowChanged(currentRow());
}

// ---- editing

bool DataGrid::leaveRow(int row)
{
    // A new row never typed into is dropped. A pending row is written at once unless m_writeOnSave
    // keeps it for save. A failed write shows its error and returns false, so the move is refused.
    if (!editable() || row < 0 || row >= rowCount())
        return true;
    m_view->commitEditor(true);
    if (m_model->isNew(row) && !m_model->isPending(row)) {
        // Appended and left untouched: nothing to keep.
        QScopedValueRollback quiet(m_quiet, true);
        m_model->revertRow(row);
        return true;
    }
    if (!m_model->isPending(row) || m_writeOnSave)
        return true;
    try {
        m_model->writeRows({row}, nullptr);
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    emit rowWritten(row);
    return true;
}

void DataGrid::dropBlankNewRows()
{
    const int before = currentRow();
    {
        QScopedValueRollback quiet(m_quiet, true);
        // Walks backwards, so removing a row leaves the indices still to be visited unchanged.
        for (int row = rowCount() - 1; row >= 0; --row)
            if (m_model->isNew(row) && !m_model->isPending(row))
                m_model->revertRow(row);
    }
    if (currentRow() != before)
        emit currentRowChanged(currentRow());
}

bool DataGrid::settle()
{
    // When writing waits for save, unsaved edits block the change instead of being written
    // silently.
    return m_writeOnSave ? !hasPendingEdits() : writePending();
}

bool DataGrid::writePending(const std::function<void()> &alongside)
{
    if (!editable())
        return true;
    m_view->commitEditor(true);
    dropBlankNewRows();
    const QList<int> rows = m_model->pendingRows();
    if (rows.isEmpty() && !alongside && !m_model->hasMarkedDeletions())
        return true;
    int failed = -1;
    // What follows the rows is written with them, whenever they are written.
    const bool rowsWritten = !rows.isEmpty() || m_model->hasMarkedDeletions();
    // The after-write hook joins the same writeRows call only when rows or deletions are written,
    // and runs before alongside. Alongside alone runs even with no rows.
    const std::function<void()> statements = m_afterWrite && rowsWritten ? std::function<void()>([&] {
        m_afterWrite();
        if (alongside)
            alongside();
    })
                                                                         : alongside;
    try {
        m_model->writeRows(rows, &failed, statements);
    } catch (const DbError &e) {
        showError(e.message());
        // failed names the row that could not be written, and the cursor moves there so the user
        // sees it.
        if (failed >= 0 && failed != currentRow())
            placeCursor(failed, m_view->currentIndex().column());
        return false;
    }
    for (int row : rows)
        emit rowWritten(row);
    return true;
}

bool DataGrid::save(const std::function<void()> &alongside)
{
    return writePending(alongside);
}

bool DataGrid::hasPendingEdits()
{
    if (!editable())
        return false;
    // An open editor's text counts as a pending edit once committed here.
    m_view->commitEditor(false);
    return !m_model->pendingRows().isEmpty() || m_model->hasMarkedDeletions();
}

void DataGrid::discardEdits()
{
    if (!editable())
        return;
    m_view->dropEditor();
    const int before = currentRow();
    // Undoing marked deletions needs a reload from the table, and the reload also drops every
    // other unsaved change.
    if (m_model->hasMarkedDeletions()) {
        // Rows taken out come back from the table.
        {
            QScopedValueRollback quiet(m_quiet, true);
            try {
                m_model->reload();
            } catch (const DbError &e) {
                showError(e.message());
            }
        }
        placeCursor(qMin(before, rowCount() - 1), m_view->currentIndex().column());
        return;
    }
    {
        QScopedValueRollback quiet(m_quiet, true);
        // Without deletions, new and pending rows are reverted one by one, walking backwards.
        for (int row = rowCount() - 1; row >= 0; --row)
            if (m_model->isNew(row) || m_model->isPending(row))
                m_model->revertRow(row);
    }
    if (currentRow() != before)
        placeCursor(qMin(before, rowCount() - 1), m_view->currentIndex().column());
}

// Serves as the Esc handler. It returns true when Esc was taken, including when the user declines
// to discard, and false when the row holds nothing to revert.
bool DataGrid::revertCurrentRow()
{
    const int row = currentRow();
    if (!editable() || row < 0 || !(m_model->isNew(row) || m_model->isPending(row)))
        return false;
    const bool removed = m_model->isNew(row);
    // A new row the user has typed into is work that exists nowhere else: Esc asks first.
    if (removed && m_model->isPending(row) &&
        !m_ui.ask(this, QStringLiteral("这一行新输入的内容还没有保存，要放弃吗？")))
        return true;
    {
        QScopedValueRollback quiet(m_quiet, true);
        m_model->revertRow(row);
    }
    if (removed)
        placeCursor(qMin(row, rowCount() - 1), m_view->currentIndex().column());
    return true;
}

bool DataGrid::setValue(int row, const QString &field, const QVariant &value)
{
    if (!editable())
        return false;
    // A value set from outside wins over an editor left open on that cell, which would write
    // its own text back when it closes.
    const QModelIndex editing = m_view->currentIndex();
    if (m_view->isEditing() && editing.row() == row &&
        editing.column() == m_model->columnOf(field))
        m_view->dropEditor();
    return m_model->setFieldValue(row, field, value);
}

int DataGrid::appendRow(const QVariantMap &values)
{
    if (!editable())
        return -1;
    const int current = currentRow();
    // Adding again on a blank new row without values reuses that row instead of stacking blank
    // rows.
    if (current >= 0 && m_model->isNew(current) && !m_model->isPending(current) && values.isEmpty()) {
        m_view->setFocus();
        return current;
    }
    // The current row is left first, which may write it; if that write fails, nothing is appended.
    if (current >= 0 && !leaveRow(current))
        return -1;
    int row;
    {
        QScopedValueRollback quiet(m_quiet, true);
        row = m_model->appendRow(values);
    }
    int column = -1;
    const QHeaderView *header = m_view->horizontalHeader();
    // The cursor goes to the first visible editable column in visual order. If there is none,
    // placeCursor falls back to the first visible column.
    for (int v = 0; v < header->count() && column < 0; ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical) &&
            (m_model->flags(m_model->index(row, logical)) & Qt::ItemIsEditable))
            column = logical;
    }
    placeCursor(row, column);
    m_view->setFocus();
    return row;
}

bool DataGrid::deleteCurrentRow()
{
    const int row = currentRow();
    if (!editable() || row < 0)
        return false;
    const int column = m_view->currentIndex().column();
    m_view->dropEditor();
    {
        QScopedValueRollback quiet(m_quiet, true);
        try {
            // What follows the rows is written with the deletion too.
            m_model->deleteRow(row, m_writeOnSave, m_afterWrite);
        } catch (const DbError &e) {
            showError(e.message());
            return false;
        }
    }
    // placeCursor clamps the old row index to the rows left, so the following row, or the new last
    // one, becomes current.
    placeCursor(row, column);
    return true;
}
