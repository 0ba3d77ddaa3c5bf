/*
 * Table model over one of two row sources: a QuerySource, whose cells can only be ticked through a
 * tick writer, or an editable TableSource with pending edits. Setting one source drops the other.
 * m_given keeps the caller's columns, and resetColumns derives m_columns from it (or one column
 * per source field) plus m_fieldOf, which maps each column to a source field index or -1. Edits
 * flow setData → storeValue → place → TableSource::setValue, and rowChanged then repaints the row,
 * drops its cached colour and recomputes the footer sums.
 */
#include "ui/gridmodel.h"

#include "db/dberror.h"
#include "list/gridformat.h"
#include "list/querysource.h"
#include "list/tablesource.h"

#include <QBrush>
#include <QSqlField>

namespace {

// Blob maps to Other, which isSortable and flags treat as neither sortable nor editable.
GridModel::Kind kindOf(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return GridModel::Kind::Text;
    case ColumnType::Integer:
    case ColumnType::Double:
    case ColumnType::Money:
    case ColumnType::AutoNumber:
        return GridModel::Kind::Number;
    case ColumnType::Date:
        return GridModel::Kind::Date;
    case ColumnType::DateTime:
        return GridModel::Kind::DateTime;
    case ColumnType::Bool:
        return GridModel::Kind::Bool;
    case ColumnType::Blob:
        break;
    }
    return GridModel::Kind::Other;
}

// Types not listed here, QString among them, count as Text. Short and UShort are also Text here,
// although data() still right-aligns them through GridFormat::isNumber.
GridModel::Kind kindOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return GridModel::Kind::Number;
    case QMetaType::QDate:
        return GridModel::Kind::Date;
    case QMetaType::QDateTime:
        return GridModel::Kind::DateTime;
    case QMetaType::Bool:
        return GridModel::Kind::Bool;
    case QMetaType::QByteArray:
        return GridModel::Kind::Other;
    default:
        return GridModel::Kind::Text;
    }
}

// The fields of the footer sums, read together with the row count.
QStringList sumFields(const QList<GridColumn> &columns)
{
    QStringList fields;
    for (const GridColumn &c : columns)
        if (c.footer == GridColumn::Footer::Sum)
            fields << c.field;
    return fields;
}

// The summed columns shown to the cent: their footers add up the cents the rows show.
QStringList centFields(const QList<GridColumn> &columns)
{
    QStringList fields;
    for (const GridColumn &c : columns)
        if (c.footer == GridColumn::Footer::Sum && GridFormat::showsCents(c.format))
            fields << c.field;
    return fields;
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

void GridModel::setQuerySource(std::unique_ptr<QuerySource> source, bool deferTotals)
{
    beginResetModel();
    m_table.reset();
    m_query = std::move(source);
    // The source's first order is kept so that sortBy can return to it for a column with no field.
    m_firstOrder = m_query->order();
    // The sum and cent fields must be set before open so that they are read together with the
    // rows.
    m_query->setSumFields(sumFields(m_given));
    m_query->setCentFields(centFields(m_given));
    try {
        m_query->open(deferTotals);
    } catch (const DbError &) {
        // Even on failure the columns are rebuilt and the reset is ended, so the view never stays
        // inside a reset. The error is then rethrown.
        resetColumns();
        endResetModel();
        throw;
    }
    resetColumns();
    endResetModel();
    computeSums();
}

bool GridModel::totalsPending() const
{
    return m_query && m_query->totalsPending();
}

void GridModel::applyTotals(const std::optional<QVariantList> &row)
{
    if (!totalsPending())
        return;
    // The caller may pass totals it has already read; otherwise they are fetched now.
    const QVariantList totals = row ? *row : m_query->fetchTotals();
    const int before = m_query->rowCount();
    // The first total is taken as the row count, and rows only ever grow. For example, before 50
    // and a total of 120 inserts rows 50 to 119, while a smaller count inserts nothing.
    const int after = qMax(before, totals.value(0).toInt());
    if (after > before)
        beginInsertRows({}, before, after - 1);
    m_query->setTotals(totals);
    if (after > before)
        endInsertRows();
    computeSums();
}

void GridModel::setTableSource(std::unique_ptr<TableSource> source)
{
    beginResetModel();
    m_query.reset();
    m_table = std::move(source);
    m_firstOrder = m_table->order();
    try {
        m_table->load();
    } catch (const DbError &) {
        resetColumns();
        endResetModel();
        throw;
    }
    resetColumns();
    endResetModel();
    computeSums();
    // Overlay ticks belong to rows by key, so they are read only after the rows are loaded.
    if (m_tickReader)
        readOverlayTicks();
}

// The columns are kept as they are; only the rows are read again. The cached row colours are
// cleared because row indices may now hold other rows.
void GridModel::reload(bool deferTotals)
{
    if (!m_query && !m_table)
        return;
    beginResetModel();
    m_rowColors.clear();
    try {
        if (m_query) {
            m_query->setSumFields(sumFields(m_given));
            m_query->setCentFields(centFields(m_given));
            m_query->open(deferTotals);
        } else {
            m_table->load();
        }
    } catch (const DbError &) {
        endResetModel();
        throw;
    }
    endResetModel();
    computeSums();
    if (m_table && m_tickReader)
        readOverlayTicks();
}

void GridModel::sortBy(int column, Qt::SortOrder order)
{
    if (!m_query && !m_table)
        return;
    QString clause = m_firstOrder;
    // A column with no source field, or an index such as -1, falls back to the first order.
    const int field = column >= 0 && column < m_fieldOf.size() ? m_fieldOf.at(column) : -1;
    if (field >= 0) {
        // Rows without a value come first going up, as the user reads an empty cell as the least.
        const QString name = m_query ? QStringLiteral("t.") + m_query->fields().fieldName(field)
                                     : m_table->fields().fieldName(field);
        // Query fields get the "t." qualifier. For example, ascending on price gives "t.price ASC
        // NULLS FIRST".
        clause = name + (order == Qt::AscendingOrder ? QStringLiteral(" ASC NULLS FIRST")
                                                     : QStringLiteral(" DESC NULLS LAST"));
    }
    beginResetModel();
    m_rowColors.clear();
    try {
        // The query source is only given the new order. The table source must also be loaded again
        // to take it.
        if (m_query) {
            m_query->setOrder(clause);
        } else {
            m_table->setOrder(clause);
            m_table->load();
        }
    } catch (const DbError &) {
        endResetModel();
        throw;
    }
    endResetModel();
}

bool GridModel::isSortable(int column) const
{
    return (m_query || m_table) && m_fieldOf.value(column, -1) >= 0 && kind(column) != Kind::Other;
}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_given = columns;
    resetColumns();
    endResetModel();
    computeSums();
}

// With no given columns, every source field becomes a column in field order. A given column whose
// field the source lacks maps to -1; overlay tick columns are such columns.
void GridModel::resetColumns()
{
    m_rowColors.clear();
    QSqlRecord fields;
    if (m_query)
        fields = m_query->fields();
    else if (m_table)
        fields = m_table->fields();
    m_columns = m_given;
    if (m_columns.isEmpty()) {
        for (int i = 0; i < fields.count(); ++i) {
            GridColumn c;
            c.field = fields.fieldName(i);
            m_columns << c;
        }
    }
    m_fieldOf.clear();
    for (const GridColumn &c : m_columns)
        m_fieldOf << fields.indexOf(c.field);
}

// The match is case-insensitive, and the first matching column wins.
int GridModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridModel::setColumnVisible(int column, bool visible)
{
    // The column must be a valid index. The change is also written into m_given, so it survives
    // the next resetColumns.
    m_columns[column].visible = visible;
    for (GridColumn &c : m_given)
        if (c.field.compare(m_columns.at(column).field, Qt::CaseInsensitive) == 0)
            c.visible = visible;
}

void GridModel::setPickList(int column, const QStringList &values)
{
    m_columns[column].pickList = values;
    for (GridColumn &c : m_given)
        if (c.field.compare(m_columns.at(column).field, Qt::CaseInsensitive) == 0)
            c.pickList = values;
}

GridModel::Kind GridModel::kind(int column) const
{
    const int field = m_fieldOf.value(column, -1);
    if (field < 0)
        return Kind::Other;
    // Table columns use their declared type, and query columns use the field's metatype.
    if (m_table)
        return kindOf(m_table->column(field).type);
    return kindOf(m_query->fields().field(field).metaType());
}

int GridModel::maxLength(int column) const
{
    const int field = m_fieldOf.value(column, -1);
    // 0 means no length is known. Only Text columns of a table source report a size.
    if (!m_table || field < 0 || m_table->column(field).type != ColumnType::Text)
        return 0;
    return m_table->column(field).size;
}

void GridModel::setRange(const QString &field, double lowest, double highest)
{
    // The key is lower-cased so that place() finds it whatever case the field name has.
    m_ranges.insert(field.toLower(), {lowest, highest});
}

void GridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setRowColorRule(std::function<std::optional<QColor>(const QSqlRecord &)> rule)
{
    // The rule's results are cached per row in m_rowColors, so the cache is cleared whenever the
    // rule changes.
    m_rowColor = std::move(rule);
    m_rowColors.clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void GridModel::setAlternateRowColor(const QColor &color)
{
    m_alternate = color;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QVariant GridModel::rawValue(int row, int column) const
{
    const int field = m_fieldOf.value(column, -1);
    if (field < 0 || row < 0 || row >= rowCount())
        return {};
    if (m_table)
        return m_table->value(row, field);
    try {
        // const_cast is needed because a signal cannot be emitted from a const method.
        return m_query->value(row, field);
    } catch (const DbError &e) {
        // Reported, not thrown: the view is asking while it draws.
        emit const_cast<GridModel *>(this)->loadFailed(e.message());
        return {};
    }
}

// Reads by source field name, so it also reaches fields that are not shown as columns.
QVariant GridModel::fieldValue(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (m_table) {
        const int f = m_table->fields().indexOf(field);
        return f < 0 ? QVariant() : m_table->value(row, f);
    }
    const int f = m_query->fields().indexOf(field);
    if (f < 0)
        return {};
    try {
        return m_query->value(row, f);
    } catch (const DbError &e) {
        emit const_cast<GridModel *>(this)->loadFailed(e.message());
        return {};
    }
}

QSqlRecord GridModel::record(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (m_table)
        return m_table->record(row);
    try {
        return m_query->record(row);
    } catch (const DbError &e) {
        emit const_cast<GridModel *>(this)->loadFailed(e.message());
        // On failure the query's bare field record is returned, so callers still get the field
        // names.
        return m_query->fields();
    }
}

QVariant GridModel::key(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (m_table)
        return m_table->key(row);
    // A query without a key field has no row keys.
    if (m_query->keyIndex() < 0)
        return {};
    try {
        return m_query->value(row, m_query->keyIndex());
    } catch (const DbError &e) {
        emit const_cast<GridModel *>(this)->loadFailed(e.message());
        return {};
    }
}

int GridModel::rowOfKey(const QVariant &key) const
{
    if (m_table)
        return m_table->find(key);
    return m_query ? m_query->positionOf(key) : -1;
}

void GridModel::computeSums()
{
    m_sums.clear();
    QList<int> columns;
    QList<int> fields;
    // Only Sum columns that map to a field are summed. Columns are kept in the same order as
    // fields, so index i pairs them.
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).footer != GridColumn::Footer::Sum || m_fieldOf.at(c) < 0)
            continue;
        columns << c;
        fields << m_fieldOf.at(c);
    }
    if (m_table) {
        for (int i = 0; i < columns.size(); ++i) {
            const bool cents = GridFormat::showsCents(m_columns.at(columns.at(i)).format);
            double sum = 0;
            qint64 centSum = 0;
            for (int row = 0; row < m_table->rowCount(); ++row) {
                const double value = m_table->value(row, fields.at(i)).toDouble();
                // Cent columns add whole cents from GridFormat::centsAsShown and divide by 100 at
                // the end. For example, rows giving 10 and 20 cents total 30 / 100.0 = 0.3.
                if (cents)
                    centSum += GridFormat::centsAsShown(value);
                else
                    sum += value;
            }
            m_sums.insert(columns.at(i), cents ? double(centSum) / 100.0 : sum);
        }
    } else if (m_query && m_query->totalsPending()) {
        // Not known yet: an empty footer, not a wrong one.
        for (int column : std::as_const(columns))
            m_sums.insert(column, QVariant());
    } else if (m_query && !columns.isEmpty()) {
        QVariantList sums;
        try {
            sums = m_query->sums(fields);
        } catch (const DbError &) {
            // The sums were already cleared, so the footer is repainted empty before the error is
            // rethrown.
            emit footerChanged();
            throw;
        }
        for (int i = 0; i < columns.size(); ++i)
            m_sums.insert(columns.at(i), sums.value(i).isNull() ? QVariant(0) : sums.value(i));
    }
    emit footerChanged();
}

QVariant GridModel::footerValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    switch (m_columns.at(column).footer) {
    case GridColumn::Footer::Sum:
        return m_sums.value(column);
    case GridColumn::Footer::Text:
        // A model-wide footer text, when set, overrides every column's own footerText.
        return m_footerText.isEmpty() ? m_columns.at(column).footerText : m_footerText;
    case GridColumn::Footer::None:
        break;
    }
    return {};
}

int GridModel::loadedRowCount() const
{
    if (m_table)
        return m_table->rowCount();
    return m_query ? m_query->loadedRowCount() : 0;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_table)
        return m_table->rowCount();
    return m_query ? m_query->rowCount() : 0;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QColor GridModel::background(int row, int column) const
{
    // The order is: a row colour from the rule wins, then the column colour, then the alternate
    // colour. The rule runs once per row and its result is cached, even an invalid one, until the
    // cache is cleared.
    if (m_rowColor) {
        auto it = m_rowColors.constFind(row);
        if (it == m_rowColors.constEnd())
            it = m_rowColors.insert(row, m_rowColor(record(row)).value_or(QColor()));
        if (it->isValid())
            return *it;
    }
    if (m_columns.at(column).color.isValid())
        return m_columns.at(column).color;
    // Every second row, counting from one.
    if (m_alternate.isValid() && row % 2 == 1)
        return m_alternate;
    return {};
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const GridColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Tick-box columns show no text, only their check state.
        return column.checkBox
                   ? QVariant()
                   : QVariant(GridFormat::display(rawValue(index.row(), index.column()), column.format));
    case Qt::EditRole:
    case Qt::UserRole:
        return rawValue(index.row(), index.column());
    case Qt::CheckStateRole:
        if (!column.checkBox)
            return {};
        // Overlay ticks are looked up by the row key's string form in the set the reader returned.
        if (isOverlayTick(index.column()))
            return m_overlayTicks.contains(key(index.row()).toString()) ? Qt::Checked : Qt::Unchecked;
        return rawValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (column.checkBox)
            return int(Qt::AlignCenter);
        // A Text column still right-aligns a cell whose value is numeric.
        if (kind(index.column()) == Kind::Number ||
            GridFormat::isNumber(rawValue(index.row(), index.column())))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor color = background(index.row(), index.column());
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Rows with edits not yet written are marked, as the user must know what a save will do.
        if (role == Qt::DisplayRole)
            return m_table && section < m_table->rowCount() && m_table->isPending(section)
                       ? QStringLiteral("*")
                       : QString();
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    const GridColumn &column = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.title.isEmpty() ? column.field : column.title;
    case Qt::BackgroundRole:
        return column.color.isValid() ? QVariant(QBrush(column.color)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

// The writer ticks a query row at once. flags() makes the column checkable only when it maps to a
// field and the query has a key field.
void GridModel::setTickWriter(const QString &field, std::function<void(const QVariant &, bool)> write)
{
    m_tickField = field;
    m_tickWriter = std::move(write);
}

// An overlay tick column has no source field. Its ticks are row-key strings that the reader
// returns, and the writer stores each change.
void GridModel::setTickOverlay(const QString &field, std::function<QSet<QString>()> read,
                               std::function<void(const QVariant &, bool)> write)
{
    m_tickField = field;
    m_tickReader = std::move(read);
    m_tickWriter = std::move(write);
    if (m_table)
        readOverlayTicks();
}

bool GridModel::isOverlayTick(int column) const
{
    return m_table && m_tickReader && column >= 0 && column < m_columns.size() && m_fieldOf.value(column, -1) < 0 &&
           m_columns.at(column).checkBox && m_columns.at(column).field == m_tickField;
}

void GridModel::readOverlayTicks()
{
    // Without a reader the set is emptied, so every overlay tick shows as unchecked.
    m_overlayTicks = m_tickReader ? m_tickReader() : QSet<QString>();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::CheckStateRole});
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isOverlayTick(index.column()))
        return m_readOnly || m_table->isNew(index.row()) ? f : f | Qt::ItemIsUserCheckable;
    const int field = m_fieldOf.value(index.column(), -1);
    const GridColumn &column = m_columns.at(index.column());
    if (m_query && m_tickWriter && !m_readOnly && column.checkBox && column.field == m_tickField && field >= 0 &&
        m_query->keyIndex() >= 0)
        return f | Qt::ItemIsUserCheckable;
    // Query columns, the key field, read-only or unmapped columns and Other kinds stay uneditable.
    if (!m_table || m_readOnly || column.readOnly || field < 0 || field == m_table->keyIndex() ||
        kind(index.column()) == Kind::Other)
        return f;
    return f | (column.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QString GridModel::titleOf(const QString &field) const
{
    const int column = columnOf(field);
    return column >= 0 && !m_columns.at(column).title.isEmpty() ? m_columns.at(column).title : field;
}

bool GridModel::place(int row, int field, const QVariant &value, QString *refusal)
{
    const QString name = m_table->fields().fieldName(field);
    if (const auto range = m_ranges.constFind(name.toLower()); range != m_ranges.cend()) {
        const std::optional<QVariant> number = TableSource::convert(m_table->column(field).type, value);
        // Values that cannot be converted, or are null, skip the range check and are left to
        // setValue. The negated form also refuses NaN. For example, with a range of 0 to 100,
        // "150" is refused with a message that names the title and both bounds.
        if (number && !number->isNull() &&
            !(number->toDouble() >= range->first && number->toDouble() <= range->second)) {
            *refusal = QStringLiteral("“%1”超出范围：%2只能在 %3 到 %4 之间。")
                           .arg(value.toString(), titleOf(name), QString::number(range->first, 'g', 15),
                                QString::number(range->second, 'g', 15));
            return false;
        }
    }
    bool changed = false;
    if (!m_table->setValue(row, field, value, &changed, refusal, titleOf(name)))
        return false;
    // An unchanged value emits nothing and leaves the sums alone.
    if (changed) {
        rowChanged(row);
        emit fieldChanged(row, name);
    }
    return true;
}

bool GridModel::storeValue(int row, int column, const QVariant &value)
{
    const int field = m_fieldOf.value(column, -1);
    if (!m_table || field < 0 || row < 0 || row >= m_table->rowCount())
        return false;
    QString refusal;
    if (place(row, field, value, &refusal))
        return true;
    // An empty refusal means setValue gave no reason. Date and DateTime columns then get the
    // invalid-date message; every other kind gets the invalid-number message.
    if (refusal.isEmpty()) {
        const QString text = value.toString();
        switch (kind(column)) {
        case Kind::Date:
        case Kind::DateTime:
            refusal = QStringLiteral("“%1”不是有效的日期。").arg(text);
            break;
        default:
            refusal = QStringLiteral("“%1”不是有效的数字。").arg(text);
            break;
        }
    }
    emit inputRejected(refusal);
    return false;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    // A tick that lives outside the row's own fields is written at once, not kept as an edit.
    const bool overlay = isOverlayTick(index.column());
    // Query ticks and overlay ticks go straight to the writer. If the writer fails, the error is
    // reported and nothing changes locally.
    if (role == Qt::CheckStateRole && (overlay || m_query)) {
        const bool ticked = value.toInt() == Qt::Checked;
        const QVariant rowKey = key(index.row());
        try {
            m_tickWriter(rowKey, ticked);
        } catch (const DbError &e) {
            emit inputRejected(e.message());
            return false;
        }
        if (overlay && ticked)
            m_overlayTicks.insert(rowKey.toString());
        else if (overlay)
            m_overlayTicks.remove(rowKey.toString());
        else
            m_query->setLoadedValue(index.row(), m_fieldOf.value(index.column()), ticked);
        // The row's colour is dropped because the rule may depend on the tick, and the whole row
        // is repainted.
        m_rowColors.remove(index.row());
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }
    // Table ticks become a normal pending edit that stores a bool.
    if (role == Qt::CheckStateRole)
        return m_columns.at(index.column()).checkBox &&
               storeValue(index.row(), index.column(), value.toInt() == Qt::Checked);
    if (role != Qt::EditRole)
        return false;
    return storeValue(index.row(), index.column(), value);
}

bool GridModel::setFieldValue(int row, const QString &field, const QVariant &value)
{
    if (!m_table || row < 0 || row >= m_table->rowCount())
        return false;
    const int f = m_table->fields().indexOf(field);
    // The key field is never written. The refusal text is dropped here without emitting
    // inputRejected.
    if (f < 0 || f == m_table->keyIndex())
        return false;
    QString refusal;
    return place(row, f, value, &refusal);
}

void GridModel::rowChanged(int row)
{
    // The colour cache is cleared before dataChanged, so the repaint runs the rule again. The
    // vertical header is updated so the pending mark follows the row's state.
    m_rowColors.remove(row);
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    computeSums();
}

bool GridModel::isPending(int row) const
{
    return m_table && row >= 0 && row < m_table->rowCount() && m_table->isPending(row);
}

bool GridModel::isNew(int row) const
{
    return m_table && row >= 0 && row < m_table->rowCount() && m_table->isNew(row);
}

QList<int> GridModel::pendingRows() const
{
    return m_table ? m_table->pendingRows() : QList<int>();
}

int GridModel::appendRow(const QVariantMap &initial)
{
    if (!m_table)
        return -1;
    const int row = m_table->rowCount();
    beginInsertRows({}, row, row);
    m_table->append(initial);
    endInsertRows();
    computeSums();
    return row;
}

void GridModel::writeRows(const QList<int> &rows, int *failedRow, const std::function<void()> &alongside)
{
    // With no rows, no alongside step and no marked deletions, the table is not asked to write at
    // all.
    if (!m_table || (rows.isEmpty() && !alongside && !m_table->hasMarkedDeletions()))
        return;
    const int before = m_table->rowCount();
    try {
        m_table->write(rows, failedRow, alongside);
    } catch (const RowRefused &) {
        // The refused row was read again (a refused deletion came back): show it as it is.
        if (m_table->rowCount() != before) {
            beginResetModel();
            endResetModel();
        } else if (before > 0) {
            emit dataChanged(index(0, 0), index(before - 1, columnCount() - 1));
        }
        m_rowColors.clear();
        computeSums();
        throw;
    }
    // Written rows are refreshed so their pending marks clear and the sums follow.
    for (int row : rows)
        rowChanged(row);
}

bool GridModel::hasMarkedDeletions() const
{
    return m_table && m_table->hasMarkedDeletions();
}

void GridModel::deleteRow(int row, bool later, const std::function<void()> &alongside)
{
    if (!m_table || row < 0 || row >= m_table->rowCount())
        return;
    // An immediate delete removes the stored row first. If that is refused, the row stays in
    // place, is refreshed and the error is rethrown.
    if (!later) {
        try {
            m_table->deleteStored(row, alongside);
        } catch (const RowRefused &) {
            rowChanged(row);
            throw;
        }
    }
    beginRemoveRows({}, row, row);
    // A later delete is only marked here, and hasMarkedDeletions lets the next writeRows carry it
    // out.
    if (later)
        m_table->markDeleted(row);
    else
        m_table->forget(row);
    endRemoveRows();
    // Every cached colour is cleared because the rows after the removed one shift up by one index.
    m_rowColors.clear();
    computeSums();
}

void GridModel::revertRow(int row)
{
    if (!m_table || row < 0 || row >= m_table->rowCount())
        return;
    // A new row has nothing stored to go back to, so reverting removes it altogether.
    if (m_table->isNew(row)) {
        beginRemoveRows({}, row, row);
        m_table->forget(row);
        endRemoveRows();
        m_rowColors.clear();
        computeSums();
        return;
    }
    m_table->revert(row);
    rowChanged(row);
}
