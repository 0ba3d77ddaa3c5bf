#include "list/querysource.h"

#include "db/database.h"
#include "list/gridformat.h"

#include <QHash>
#include <QSet>

namespace {

// Enough pages to cover what a user scrolls back and forth over, without holding a long
// list in memory.
constexpr int kCachedPages = 64;

QVariantMap with(QVariantMap params, const QString &name, const QVariant &value)
{
    params.insert(name, value);
    return params;
}

} // namespace

QuerySource::QuerySource(Database &db, const QString &select, const QVariantMap &params,
                         const QString &orderBy, const QString &keyField)
    : m_db(db), m_select(select), m_params(params), m_orderBy(orderBy.trimmed()), m_keyField(keyField),
      m_pages(kCachedPages)
{
}

QString QuerySource::from() const
{
    return QStringLiteral(" FROM (%1) AS t").arg(m_select);
}

QString QuerySource::orderClause() const
{
    QStringList parts;
    if (!m_orderBy.isEmpty())
        parts << m_orderBy;
    // Rows that tie on the order would come back in any order, and a page boundary through
    // them could show one row twice and lose another.
    if (m_keyIndex >= 0) {
        // Unless the order already has the key: a second, redundant term makes SQLite sort
        // the whole result instead of reading it in index order.
        bool keyed = false;
        for (const QString &term : m_orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString column = term.trimmed().section(QLatin1Char(' '), 0, 0);
            if (column.startsWith(QLatin1String("t.")))
                column = column.mid(2);
            keyed = keyed || column.compare(m_keyField, Qt::CaseInsensitive) == 0;
        }
        // The key goes the way of the first term, so that one index over (column, key) serves
        // the list read either way.
        const bool down = m_orderBy.section(QLatin1Char(','), 0, 0).contains(QLatin1String(" DESC"), Qt::CaseInsensitive);
        if (!keyed)
            parts << QStringLiteral("t.") + m_keyField + (down ? QStringLiteral(" DESC") : QString());
    } else {
        for (int i = 1; i <= m_fields.count(); ++i)
            parts << QString::number(i);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

void QuerySource::open(bool deferTotals)
{
    m_pages.clear();
    m_rowCount = 0;
    m_totalsPending = false;
    // A statement's columns do not change with its values: the probe runs once per statement
    // text and connection, not on every key typed into a search.
    thread_local QHash<QString, QSqlRecord> shapes;
    const QString shapeKey = m_db.connectionName() + QLatin1Char('\n') + m_select;
    auto known = shapes.constFind(shapeKey);
    if (known == shapes.cend()) {
        SqlQuery probe(m_db, QStringLiteral("SELECT *") + from() + m_db.dialect().limit(0));
        probe.bind(m_params).exec();
        QSqlRecord fields = probe.raw().record();
        fields.clearValues();
        if (shapes.size() > 500)
            shapes.clear();
        known = shapes.insert(shapeKey, fields);
    }
    m_fields = *known;
    m_keyIndex = m_keyField.isEmpty() ? -1 : m_fields.indexOf(m_keyField);
    m_openedSums.clear();
    m_summed.clear();
    for (const QString &name : std::as_const(m_sumFields)) {
        const int field = m_fields.indexOf(name);
        if (field >= 0 && !m_summed.contains(field))
            m_summed << field;
    }

    // The first page is read first: a page that is not full is the whole result, and then
    // the count and the sums need no second pass over the rows (a narrow search, typed key by
    // key, is the common case).
    auto *first = new Page;
    m_pages.insert(0, first);
    readPage(0, first);
    m_rowCount = int(first->rows.size());
    if (first->rows.size() < kPageSize) {
        const bool once = m_sumsOncePerKey && m_keyIndex >= 0;
        QSet<QString> seen;
        QList<const QVariantList *> summed;
        for (const QVariantList &row : std::as_const(first->rows)) {
            if (once) {
                const QString key = row.at(m_keyIndex).toString();
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            summed << &row;
        }
        for (int field : std::as_const(m_summed)) {
            const bool cents = m_centFields.contains(m_fields.fieldName(field));
            QVariant sum;
            qint64 centSum = 0;
            for (const QVariantList *row : std::as_const(summed)) {
                if (row->at(field).isNull())
                    continue;
                if (cents) {
                    centSum += GridFormat::centsAsShown(row->at(field).toDouble());
                    sum = double(centSum) / 100.0;
                } else {
                    sum = sum.toDouble() + row->at(field).toDouble();
                }
            }
            m_openedSums.insert(field, sum);
        }
        return;
    }
    m_totalsPending = true;
    if (!deferTotals)
        readTotals();
}

QString QuerySource::summand(const QString &alias, const QString &field) const
{
    const QString column = alias + QLatin1Char('.') + field;
    // Both engines round a decimal half away from zero, as the grid shows it.
    return m_centFields.contains(field) ? QStringLiteral("ROUND(CAST(%1 AS NUMERIC), 2)").arg(column)
                                        : column;
}

QString QuerySource::sumsStatement(const QList<int> &fields, bool withCount) const
{
    QStringList terms;
    if (withCount)
        terms << QStringLiteral("COUNT(*)");
    if (!m_sumsOncePerKey || m_keyIndex < 0 || fields.isEmpty()) {
        for (int field : fields)
            terms << QStringLiteral("SUM(%1)").arg(summand(QStringLiteral("t"), m_fields.fieldName(field)));
        return QStringLiteral("SELECT ") + terms.join(QStringLiteral(", ")) + from();
    }
    // Still one pass: the first row of each key is the one summed.
    for (int field : fields)
        terms << QStringLiteral("SUM(CASE WHEN u.grid_once = 1 THEN %1 END)")
                     .arg(summand(QStringLiteral("u"), m_fields.fieldName(field)));
    return QStringLiteral(
               "SELECT %1 FROM (SELECT t.*, ROW_NUMBER() OVER (PARTITION BY t.%2) AS grid_once%3) AS u")
        .arg(terms.join(QStringLiteral(", ")), m_keyField, from());
}

QString QuerySource::totalsStatement() const
{
    return sumsStatement(m_summed, true);
}

QVariantList QuerySource::fetchTotals()
{
    SqlQuery q(m_db, totalsStatement());
    q.bind(m_params).exec();
    QVariantList row;
    if (q.next())
        for (int i = 0; i <= m_summed.size(); ++i)
            row << q.value(i);
    return row;
}

void QuerySource::setTotals(const QVariantList &row)
{
    if (!m_totalsPending)
        return;
    m_totalsPending = false;
    // Never fewer rows than were read already (rows deleted meanwhile show as they were).
    m_rowCount = qMax(m_rowCount, row.value(0).toInt());
    for (int i = 0; i < m_summed.size(); ++i)
        m_openedSums.insert(m_summed.at(i), row.value(i + 1));
}

void QuerySource::setOrder(const QString &orderBy)
{
    m_orderBy = orderBy.trimmed();
    m_pages.clear();
}

const QVariantList *QuerySource::rowAt(int row)
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const int index = row / kPageSize;
    if (Page *page = m_pages.object(index))
        return row % kPageSize < page->rows.size() ? &page->rows.at(row % kPageSize) : nullptr;

    // Stored before the query runs so that a failing page is not asked for again on every paint.
    auto *page = new Page;
    m_pages.insert(index, page);
    readPage(index, page);
    return row % kPageSize < page->rows.size() ? &page->rows.at(row % kPageSize) : nullptr;
}

void QuerySource::readPage(int index, Page *page)
{
    SqlQuery q(m_db, QStringLiteral("SELECT *") + from() + orderClause() + m_db.dialect().limit(kPageSize) +
                         QStringLiteral(" OFFSET :grid_offset"));
    q.bind(with(m_params, QStringLiteral("grid_offset"), index * kPageSize)).exec();
    const int columns = m_fields.count();
    while (q.next()) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << GridFormat::fromStorage(q.value(c));
        page->rows << values;
    }
}

QVariant QuerySource::value(int row, int field)
{
    const QVariantList *values = rowAt(row);
    return values && field >= 0 && field < values->size() ? values->at(field) : QVariant();
}

QSqlRecord QuerySource::record(int row)
{
    QSqlRecord record = m_fields;
    if (const QVariantList *values = rowAt(row))
        for (int c = 0; c < values->size(); ++c)
            record.setValue(c, values->at(c));
    return record;
}

void QuerySource::setLoadedValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= m_rowCount)
        return;
    Page *page = m_pages.object(row / kPageSize);
    if (page && row % kPageSize < page->rows.size() && field >= 0 && field < page->rows.at(row % kPageSize).size())
        page->rows[row % kPageSize][field] = value;
}

int QuerySource::loadedRowCount() const
{
    int rows = 0;
    const QList<int> keys = m_pages.keys();
    for (int key : keys)
        rows += m_pages.object(key)->rows.size();
    return rows;
}

QVariantList QuerySource::sums(const QList<int> &fieldIndexes)
{
    if (fieldIndexes.isEmpty())
        return {};
    if (m_totalsPending)
        return QVariantList(fieldIndexes.size());
    bool opened = true;
    for (int field : fieldIndexes)
        opened = opened && m_openedSums.contains(field);
    if (opened) {
        QVariantList result;
        for (int field : fieldIndexes)
            result << m_openedSums.value(field);
        return result;
    }
    SqlQuery q(m_db, sumsStatement(fieldIndexes, false));
    q.bind(m_params).exec();
    QVariantList result;
    const bool found = q.next();
    for (int i = 0; i < fieldIndexes.size(); ++i)
        result << (found ? q.value(i) : QVariant());
    return result;
}

int QuerySource::positionOf(const QVariant &key)
{
    if (m_keyIndex < 0 || key.isNull())
        return -1;
    // Mostly the row is on a page read already (the list was just read again at its top).
    const QList<int> pages = m_pages.keys();
    for (int index : pages) {
        const Page *page = m_pages.object(index);
        for (int i = 0; i < page->rows.size(); ++i)
            if (page->rows.at(i).at(m_keyIndex) == key)
                return index * kPageSize + i;
    }
    const QVariant n = m_db.scalar(
        QStringLiteral(
            "SELECT r.grid_n FROM (SELECT t.%1 AS grid_k, ROW_NUMBER() OVER (%2) AS grid_n%3) AS r "
            "WHERE r.grid_k = :grid_key")
            .arg(m_keyField, orderClause().trimmed(), from()),
        with(m_params, QStringLiteral("grid_key"), key));
    return n.isNull() ? -1 : n.toInt() - 1;
}

void QuerySource::forEachRow(const std::function<bool(const QSqlRecord &)> &visit)
{
    SqlQuery q(m_db, QStringLiteral("SELECT *") + from() + orderClause());
    q.bind(m_params).exec();
    QSqlRecord record = m_fields;
    while (q.next()) {
        for (int c = 0; c < record.count(); ++c)
            record.setValue(c, GridFormat::fromStorage(q.value(c)));
        if (!visit(record))
            return;
    }
}
