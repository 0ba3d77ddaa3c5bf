#pragma once

#include "db/database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Appends rows to one table through a statement prepared once and executed again and again.
// Rows are sent several at a time as one multi-row INSERT: on PostgreSQL that saves a round
// trip per row, on SQLite the per-statement overhead of the driver.
class RowWriter
{
public:
    RowWriter(Database &db, const QString &table, const QStringList &columns);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // One value per column, in the order given to the constructor.
    void add(const QVariantList &row);
    // Sends what is still buffered; call before committing.
    void flush();
    qint64 rowsWritten() const { return m_written; }

private:
    QSqlQuery &statement(int rows);
    void send(int rows);

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_batch;
    QVariantList m_pending;
    int m_pendingRows = 0;
    qint64 m_written = 0;
    std::unique_ptr<QSqlQuery> m_full;
    std::unique_ptr<QSqlQuery> m_tail;
    int m_tailRows = 0;
};
