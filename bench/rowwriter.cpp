/*
 * Buffers rows for one table and sends them as multi-row INSERTs whose size follows the engine's
 * parameter limit. add converts each value and appends it, then calls send once a full batch has
 * built up; flush sends whatever is left. statement keeps two prepared queries: one for the full
 * batch size and one for the most recent shorter size. Repeated sends of the same size reuse them
 * instead of preparing again.
 */
#include "rowwriter.h"

#include <QSqlError>

#include <algorithm>

namespace {

// SQLite builds may cap a statement at 999 parameters; PostgreSQL's protocol at 65535.
int batchRows(Engine engine, int columns)
{
    // Example: SQLite with 12 columns gives 999/12 = 83 rows, clamped to 64. PostgreSQL with 12
    // columns gives 2500, clamped to 1000. A table wider than the limit still gets one row per
    // batch.
    const int maxParams = engine == Engine::SQLite ? 999 : 30000;
    const int maxRows = engine == Engine::SQLite ? 64 : 1000;
    return std::clamp(maxParams / std::max(columns, 1), 1, maxRows);
}

} // namespace

RowWriter::RowWriter(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columns(columns), m_batch(batchRows(db.engine(), int(columns.size())))
{
    m_pending.reserve(qsizetype(m_batch) * columns.size());
}

RowWriter::~RowWriter() = default;

void RowWriter::add(const QVariantList &row)
{
    Q_ASSERT(row.size() == m_columns.size());
    const Dialect &d = m_db.dialect();
    for (const QVariant &v : row) {
        QVariant value = d.bindValue(v);
        // Qt's PostgreSQL driver sends a date-time converted to UTC; into a column without time
        // zone that shifts it by the distance between client and server zones. Text is stored as is.
        if (value.typeId() == QMetaType::QDateTime)
            value = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_pending.append(value);
    }
    if (++m_pendingRows == m_batch)
        send(m_batch);
}

void RowWriter::flush()
{
    if (m_pendingRows > 0)
        send(m_pendingRows);
}

QSqlQuery &RowWriter::statement(int rows)
{
    // Full batches share m_full. Any shorter count uses m_tail, which is prepared again only when
    // the count differs from m_tailRows.
    std::unique_ptr<QSqlQuery> &slot = rows == m_batch ? m_full : m_tail;
    if (slot && (rows == m_batch || m_tailRows == rows))
        return *slot;

    const QString one = QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(m_table, m_columns.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
    slot = std::make_unique<QSqlQuery>(m_db.handle());
    if (!slot->prepare(sql))
        throw DbError(QStringLiteral("%1: %2").arg(m_table, slot->lastError().text()));
    if (rows != m_batch)
        m_tailRows = rows;
    return *slot;
}

void RowWriter::send(int rows)
{
    QSqlQuery &q = statement(rows);
    // Positional binding relies on m_pending holding exactly rows × columns values, row after row
    // in column order.
    for (int i = 0; i < m_pending.size(); ++i)
        q.bindValue(i, m_pending.at(i));
    if (!q.exec())
        throw DbError(QStringLiteral("%1: %2").arg(m_table, q.lastError().text()));
    // The counters and buffer are reset only after a successful exec. When exec fails, the
    // exception leaves the buffered rows in place.
    m_written += rows;
    m_pending.clear();
    m_pendingRows = 0;
}
