#pragma once

#include "db/dberror.h"
#include "db/schema.h"

#include <QList>
#include <QSqlRecord>
#include <QVariantMap>

#include <functional>
#include <optional>

class Database;
class SqlQuery;
struct StateRule;

// The rows of one table (those a condition selects), held in memory and edited in place. Each
// row remembers what is stored, so a write touches only the columns that changed and finds its
// row by the table's key. Values are kept in one form on both engines: yes/no as bool, dates
// as QDate and QDateTime, numbers as numbers. Picture columns are left out. Failures throw
// DbError.
//
// Every write keeps the state rules of its table (rules/staterules.h) in the statement that
// writes, and an update is refused where another workstation changed, since the row was read,
// a column it writes or the row's state: the row is then read again, so that it shows what the
// table holds, and the refusal (RowRefused) says why. A row that would leave a unique column
// (TableDef::unique) empty or give it another row's value is refused with the column's message.
//
// Parameter names beginning with "grid_" are reserved for the statements made here.
class TableSource
{
public:
    // `where` is a condition with named parameters (empty for every row); `orderBy` an ORDER BY
    // list of the table's columns. The key completes the order.
    TableSource(Database &db, const QString &table, const QString &where, const QVariantMap &params,
                const QString &orderBy);

    void load();

    const TableDef &table() const { return *m_table; }
    const QSqlRecord &fields() const { return m_fields; }
    const ColumnDef &column(int field) const { return *m_columns.at(field); }
    int keyIndex() const { return m_keyIndex; }
    int rowCount() const { return int(m_rows.size()); }

    QVariant value(int row, int field) const { return m_rows.at(row).values.at(field); }
    QSqlRecord record(int row) const;
    QVariant key(int row) const { return value(row, m_keyIndex); }
    int find(const QVariant &key) const;

    // Converts `value` to the column's type; false when it is no value of that type, or one the
    // column cannot hold (too long a text, too large an amount: then `refusal` says why).
    // Money (MoneyInput::isMoney) is read by MoneyInput with the column's rules, and refused
    // with its message, which names the column `shownAs` where it is shown under another title.
    // `changed` tells whether the row's value is now different.
    bool setValue(int row, int field, const QVariant &value, bool *changed = nullptr,
                  QString *refusal = nullptr, const QString &shownAs = {});
    // What refuses a value setValue() would take (TableRows::refuse): asked with the row as it
    // would be and the column's name; a message refuses it.
    void setRefusal(std::function<QString(const QSqlRecord &row, const QString &changed)> refusal)
    {
        m_refusal = std::move(refusal);
    }
    // A row whose values differ from what is stored (for a new row: from its starting values).
    bool isPending(int row) const { return m_rows.at(row).pending; }
    // A row not yet in the table.
    bool isNew(int row) const { return m_rows.at(row).isNew; }
    QList<int> pendingRows() const;

    // Appends a row that is not stored yet; `initial` are its starting values by field name.
    int append(const QVariantMap &initial);
    // Back to what is stored. A new row keeps its starting values.
    void revert(int row);
    // Forgets a row without touching the table.
    void forget(int row);

    // Writes in one transaction: the deletions marked by markDeleted(), then the rows (UPDATE
    // of the changed columns by key, or INSERT with the key read back), then `alongside`, the
    // caller's own statements. Each written row is read again, so it holds what the table holds.
    // When anything fails (or `alongside` throws) nothing is written, every row keeps its edits
    // and the marked deletions stay marked; `failedRow` names a row that failed, else -1. A row
    // refused by its state or changed meanwhile (RowRefused) is the exception: it is read again
    // and shows what the table holds now (a refused deletion brings the row back).
    void write(const QList<int> &rows, int *failedRow = nullptr, const std::function<void()> &alongside = {});
    // DELETE of a stored row by key, as its state allows (else RowRefused), with `alongside` in
    // the same transaction; the row stays in the list until forget().
    void deleteStored(int row, const std::function<void()> &alongside = {});
    // Takes the row out of the list; a stored row is deleted from the table by the next write().
    void markDeleted(int row);
    bool hasMarkedDeletions() const { return !m_deleted.isEmpty(); }

    void setOrder(const QString &orderBy) { m_orderBy = orderBy.trimmed(); }
    const QString &order() const { return m_orderBy; }

    // A value in the column's type, or nullopt when it cannot be one (NaN and infinity are no
    // numbers). Empty texts count as no value except in text columns.
    static std::optional<QVariant> convert(ColumnType type, const QVariant &value);

private:
    struct Row
    {
        QVariantList values;
        QVariantList stored;
        bool isNew = false;
        bool pending = false;
    };
    QString columnList() const;
    QVariantList readRow(SqlQuery &q) const;
    QVariantList reread(const QVariant &key);
    // The condition of a statement on the row of :grid_key under `rules`.
    QString byKeyUnder(const QList<const StateRule *> &rules) const;
    // Throws RowRefused with the message of the first rule the row of `key` breaks.
    void refuseByRule(const QList<const StateRule *> &rules, const QVariant &key);
    // The guarded statements; each throws RowRefused.
    void deleteGuarded(const QVariant &key);
    void updateGuarded(const Row &row, const QVariant &key, const QStringList &names,
                       const QString &assignments, const QVariantMap &params);
    void checkInsert(const QVariant &key);
    // Throws DbError when the row would write an empty or taken value into a unique column
    // (TableDef::unique); `written` are the columns an update writes.
    void checkUnique(const Row &row, const QStringList &written);
    // After a refusal: the row of `key` as the table holds it now.
    void showAsStored(const QVariant &key);
    static bool same(const QVariant &a, const QVariant &b);
    void updatePending(Row &row) const;

    Database &m_db;
    const TableDef *m_table;
    QString m_where;
    QVariantMap m_params;
    QString m_orderBy;
    QList<const ColumnDef *> m_columns;
    QSqlRecord m_fields;
    int m_keyIndex = -1;
    QList<Row> m_rows;
    std::function<QString(const QSqlRecord &, const QString &)> m_refusal;
    QVariantList m_deleted; // keys of rows taken out, to be deleted by the next write()
};

// A write refused because the row's state does not allow it, or because another workstation
// changed the row meanwhile; the message says which. `key` is the row's (null for a new row).
class RowRefused : public DbError
{
public:
    RowRefused(const QString &message, const QVariant &key) : DbError(message), m_key(key) {}
    const QVariant &key() const { return m_key; }

private:
    QVariant m_key;
};
