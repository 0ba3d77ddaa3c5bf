/*
 * Holds the rows of one table that an editable list shows, with each row's edited values beside
 * the values last read or written. The constructor takes the columns from the schema and leaves
 * out blob columns. load() reads the rows. setValue() converts, checks and stores one edit, and
 * marks the row pending. write() runs the queued deletions and then the given rows in one
 * transaction, under the table's state rules and a check against other writers. Stored values are
 * refreshed from the table only once the commit has gone through. When a row is refused,
 * showAsStored() puts back what the table holds for that row.
 */
#include "list/tablesource.h"

#include "app/userdate.h"
#include "db/database.h"
#include "db/valuecheck.h"
#include "list/gridformat.h"
#include "money/cents.h"
#include "money/moneyinput.h"
#include "rules/staterules.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlField>

#include <cmath>

namespace {

// Text, Memo and any type not listed end up as QString.
QMetaType metaTypeOf(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::AutoNumber:
        return QMetaType::fromType<int>();
    case ColumnType::Double:
    case ColumnType::Money:
        return QMetaType::fromType<double>();
    case ColumnType::Date:
        return QMetaType::fromType<QDate>();
    case ColumnType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case ColumnType::Bool:
        return QMetaType::fromType<bool>();
    case ColumnType::Blob:
        return QMetaType::fromType<QByteArray>();
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    return QMetaType::fromType<QString>();
}

// Only a null, or a string that is blank after trimming, counts as empty; a number 0 or a false
// bool is a value.
bool isEmptyText(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

std::optional<double> toNumber(const QVariant &v)
{
    bool ok = false;
    double d;
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        d = QLocale().toDouble(text, &ok);
        if (!ok)
            d = text.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    return ok ? std::optional<double>(d) : std::nullopt;
}

// An amount of money goes in to the cent, halves to the even neighbour, as typed amounts do.
// (Amounts beyond what a money column may hold are left for the value check to refuse.)
QVariant toCents(const ColumnDef &column, const QVariant &value)
{
    // The negated comparison also lets NaN through unchanged, because NaN < 1e13 is false. Nulls
    // and columns that are not in cents pass through as they are.
    if (!column.cents || value.isNull() || !(std::fabs(value.toDouble()) < 1e13))
        return value;
    return QVariant(Cents::amount(Cents::of(value.toDouble())));
}

// The map is taken by value, so the caller's parameters stay as they were.
QVariantMap with(QVariantMap params, const QString &name, const QVariant &value)
{
    params.insert(name, value);
    return params;
}

} // namespace

// An unknown table throws DbError. Because blob columns are skipped, field indexes here count
// non-blob columns only. m_keyIndex is the key's position among them, matched without regard to
// case.
TableSource::TableSource(Database &db, const QString &table, const QString &where, const QVariantMap &params,
                         const QString &orderBy)
    : m_db(db), m_table(Schema::table(table)), m_where(where.trimmed()), m_params(params),
      m_orderBy(orderBy.trimmed())
{
    if (!m_table)
        throw DbError(QStringLiteral("没有数据表 %1。").arg(table));
    for (const ColumnDef &c : m_table->columns) {
        if (c.type == ColumnType::Blob)
            continue;
        if (c.name.compare(m_table->key, Qt::CaseInsensitive) == 0)
            m_keyIndex = int(m_columns.size());
        m_columns << &c;
        m_fields.append(QSqlField(c.name, metaTypeOf(c.type), m_table->name));
    }
}

// Returns nullopt when the value cannot be taken, and an invalid QVariant (null) when it was left
// empty; callers that use value_or keep the raw value instead.
std::optional<QVariant> TableSource::convert(ColumnType type, const QVariant &value)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return value.isNull() ? QVariant() : QVariant(value.toString());
    case ColumnType::Integer:
    case ColumnType::AutoNumber: {
        if (isEmptyText(value))
            return QVariant();
        const std::optional<double> d = toNumber(value);
        // The value must be whole and fit an int. For example, "12.0" gives 12, "12.5" fails the
        // round trip through qint64, and 3e9 is over the limit.
        if (!d || *d != double(qint64(*d)) || qAbs(*d) > 2147483647.0)
            return std::nullopt;
        return QVariant(int(*d));
    }
    case ColumnType::Double:
    case ColumnType::Money: {
        if (isEmptyText(value))
            return QVariant();
        // "nan" and "inf" read as numbers, but no column can keep them alike on both engines.
        const std::optional<double> d = toNumber(value);
        return d && std::isfinite(*d) ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        if (isEmptyText(value))
            return QVariant();
        // Stored forms are read first, and only a string that is left is parsed as a date the user
        // typed. A date given for a DateTime column becomes midnight, and a date-time given for a
        // Date column loses its time.
        QVariant v = GridFormat::fromStorage(value);
        if (v.typeId() == QMetaType::QString) {
            const std::optional<QDate> d = parseUserDate(v.toString());
            if (!d)
                return std::nullopt;
            v = *d;
        }
        if (v.typeId() == QMetaType::QDate)
            return type == ColumnType::Date ? v : QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        if (v.typeId() == QMetaType::QDateTime)
            return type == ColumnType::DateTime ? v : QVariant(v.toDateTime().date());
        return std::nullopt;
    }
    case ColumnType::Bool:
        // Null is false. Of strings, only "1" and "true" (in any case) are true, so "yes" reads as
        // false.
        if (value.isNull())
            return QVariant(false);
        return QVariant(value.typeId() == QMetaType::QString
                            ? (value.toString() == QLatin1String("1") ||
                               value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                            : value.toBool());
    case ColumnType::Blob:
        return value;
    }
    return value;
}

// Unlike isEmptyText, this does not trim, so a string of spaces is a value here. Numbers compare
// as doubles: int 5 and double 5.0 are the same.
bool TableSource::same(const QVariant &a, const QVariant &b)
{
    // A cleared text and no value at all are the same to the user.
    auto empty = [](const QVariant &v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    if (GridFormat::isNumber(a) && GridFormat::isNumber(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

// A row is pending while any value differs from its stored one. The loop stops at the first
// difference.
void TableSource::updatePending(Row &row) const
{
    row.pending = false;
    for (int i = 0; i < row.values.size() && !row.pending; ++i)
        row.pending = !same(row.values.at(i), row.stored.at(i));
}

QString TableSource::columnList() const
{
    QStringList names;
    for (const ColumnDef *c : m_columns)
        names << c->name;
    return names.join(QStringLiteral(", "));
}

// A stored value that does not convert is kept raw, so reading never fails on unusual data.
QVariantList TableSource::readRow(SqlQuery &q) const
{
    QVariantList values;
    values.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant raw = q.value(i);
        values << convert(m_columns.at(i)->type, raw).value_or(raw);
    }
    return values;
}

void TableSource::load()
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), m_table->name);
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE (%1)").arg(m_where);
    sql += QStringLiteral(" ORDER BY ");
    if (!m_orderBy.isEmpty())
        sql += m_orderBy + QStringLiteral(", ");
    // The key as the last term makes rows that tie on the order come back the same way each time.
    sql += m_table->key;
    SqlQuery q(m_db, sql);
    q.bind(m_params).exec();
    QList<Row> rows;
    while (q.next()) {
        Row row;
        row.values = row.stored = readRow(q);
        rows << row;
    }
    // Replaces every row, so unsaved edits and queued deletions are dropped.
    m_rows = rows;
    m_deleted.clear();
}

// The row must be in range: at() does not check it.
QSqlRecord TableSource::record(int row) const
{
    QSqlRecord record = m_fields;
    const QVariantList &values = m_rows.at(row).values;
    for (int i = 0; i < values.size(); ++i)
        record.setValue(i, values.at(i));
    return record;
}

// This is a linear scan over the edited values, using same(), so an int key matches a stored
// double key of equal value.
int TableSource::find(const QVariant &key) const
{
    if (key.isNull())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row)
        if (same(m_rows.at(row).values.at(m_keyIndex), key))
            return row;
    return -1;
}

// Steps run in order: conversion (money by MoneyInput, anything else by convert()), then the
// column's value check, then the table's own refusal on the row as edited. Nothing is stored until
// all three pass. A failed plain conversion returns false without a message.
bool TableSource::setValue(int row, int field, const QVariant &value, bool *changed, QString *refusal,
                           const QString &shownAs)
{
    const ColumnDef &column = *m_columns.at(field);
    auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    std::optional<QVariant> converted;
    if (MoneyInput::isMoney(column)) {
        // Money is read as the receipt entry reads it, with the column's own rules.
        const MoneyInput::Reading money =
            MoneyInput::read(value, MoneyInput::columnField(m_table->name, column, shownAs));
        if (!money.ok())
            return refuse(money.message);
        converted = money.value;
    } else {
        converted = convert(column.type, value);
        if (!converted)
            return false;
    }
    if (const QString why = ValueCheck::refusal(column, *converted); !why.isEmpty())
        return refuse(why);
    if (m_refusal) {
        QSqlRecord edited = record(row);
        edited.setValue(field, *converted);
        if (const QString why = m_refusal(edited, column.name); !why.isEmpty())
            return refuse(why);
    }
    Row &r = m_rows[row];
    // An equal value leaves the row and its pending flag alone, and reports changed as false.
    const bool differs = !same(r.values.at(field), *converted);
    if (differs) {
        r.values[field] = *converted;
        updatePending(r);
    }
    if (changed)
        *changed = differs;
    return true;
}

QList<int> TableSource::pendingRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).pending)
            rows << row;
    return rows;
}

// A new row starts with each column's empty value (false for bools, null otherwise). Initial
// values are matched by field name; the key and unknown names are ignored, and money is rounded to
// the cent.
int TableSource::append(const QVariantMap &initial)
{
    Row row;
    row.isNew = true;
    for (const ColumnDef *c : m_columns)
        row.values << convert(c->type, QVariant()).value_or(QVariant());
    for (auto it = initial.cbegin(); it != initial.cend(); ++it) {
        const int field = m_fields.indexOf(it.key());
        if (field >= 0 && field != m_keyIndex)
            row.values[field] = toCents(*m_columns.at(field),
                                        convert(m_columns.at(field)->type, it.value()).value_or(it.value()));
    }
    // With stored equal to values, a new row is not pending until it is edited, and revert() takes
    // it back to these values.
    row.stored = row.values;
    m_rows << row;
    return int(m_rows.size()) - 1;
}

void TableSource::revert(int row)
{
    Row &r = m_rows[row];
    r.values = r.stored;
    r.pending = false;
}

void TableSource::forget(int row)
{
    // Nothing is queued for deletion here, and the rows after this one move up by one index.
    m_rows.removeAt(row);
}

QVariantList TableSource::reread(const QVariant &key)
{
    // The row is read by key with the same column list and conversion as load(); a missing row
    // throws DbError.
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :grid_key")
                         .arg(columnList(), m_table->name, m_table->key));
    q.bind(QStringLiteral("grid_key"), key).exec();
    if (!q.next())
        throw DbError(QStringLiteral("这笔记录已被删除，不能保存。"));
    return readRow(q);
}

// Each rule's condition is joined to the key match, so a write touches the row only where every
// rule holds. No affected row then means the row is either gone or refused.
QString TableSource::byKeyUnder(const QList<const StateRule *> &rules) const
{
    QString where = QStringLiteral("%1 = :grid_key").arg(m_table->key);
    for (const StateRule *rule : rules)
        where += QStringLiteral(" AND ") + rule->condition();
    return where;
}

// After a write affected no row, looks for the first rule the row breaks and throws RowRefused
// with its message. A missing row breaks none, so this returns normally.
void TableSource::refuseByRule(const QList<const StateRule *> &rules, const QVariant &key)
{
    for (const StateRule *rule : rules)
        if (m_db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :grid_key AND NOT %3")
                            .arg(m_table->name, m_table->key, rule->condition()),
                        {{QStringLiteral("grid_key"), key}})
                .toInt() > 0)
            throw RowRefused(rule->message, key);
}

void TableSource::deleteGuarded(const QVariant &key)
{
    const QList<const StateRule *> rules = StateRules::forWrite(m_table->name, Write::Delete);
    if (m_db.execCount(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, byKeyUnder(rules)),
                       {{QStringLiteral("grid_key"), key}}) == 0)
        refuseByRule(rules, key); // else gone already: nothing to do
}

// Steps: read and lock the row, run the guarded update, check floors, then compare the columns
// watched against the row as read before the update. Any throw here comes before commit() in
// write().
void TableSource::updateGuarded(const Row &row, const QVariant &key, const QStringList &names,
                                const QString &assignments, const QVariantMap &params)
{
    // What the row holds now, held against other writers until the transaction ends.
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :grid_key")
                             .arg(columnList(), m_table->name, m_table->key) +
                         m_db.dialect().forUpdate());
    q.bind(QStringLiteral("grid_key"), key).exec();
    if (!q.next())
        throw DbError(QStringLiteral("这笔记录已被删除，不能保存。"));
    const QVariantList now = readRow(q);

    const QList<const StateRule *> rules = StateRules::forWrite(m_table->name, Write::Update, names);
    // A rule that refuses throws RowRefused from refuseByRule; otherwise the row is gone, and
    // DbError is thrown.
    if (m_db.execCount(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table->name, assignments, byKeyUnder(rules)),
                       with(params, QStringLiteral("grid_key"), key)) == 0) {
        refuseByRule(rules, key);
        throw DbError(QStringLiteral("这笔记录已被删除，不能保存。"));
    }

    // An amount may not go below its floor (what was written off from a receipt): asked of the
    // row as written, which this transaction now holds against other writers.
    for (const StateRule *rule : rules) {
        if (rule->floor.isEmpty())
            continue;
        SqlQuery below(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :grid_key AND NOT %4")
                                 .arg(rule->floor, m_table->name, m_table->key, rule->holdsAfter()));
        below.bind(QStringLiteral("grid_key"), key).exec();
        if (below.next())
            throw RowRefused(rule->floorMessage(below.value(0)), key);
    }

    // Never over another workstation's change: the columns written here and the row's state
    // must still hold what they held when the row was read.
    QStringList watched = names;
    for (const StateRule *rule : StateRules::forWrite(m_table->name, Write::Update))
        if (rule->parentTable.isEmpty())
            watched << rule->stateColumn << rule->untouched;
    for (int i = 0; i < m_columns.size(); ++i)
        if (watched.contains(m_columns.at(i)->name, Qt::CaseInsensitive) && !same(now.at(i), row.stored.at(i)))
            throw RowRefused(StateRules::changedMeanwhile(), key);
}

// New rows check every unique column. Existing rows check only the columns being written, and pass
// their own key so that the row is not counted against itself.
void TableSource::checkUnique(const Row &row, const QStringList &written)
{
    for (const UniqueColumn &unique : m_table->unique) {
        // A row that shared its value before keeps it while other columns change.
        if (!row.isNew && !written.contains(unique.column, Qt::CaseInsensitive))
            continue;
        const int field = m_fields.indexOf(unique.column);
        const QString refusal = Schema::uniqueRefusal(m_db, *m_table, unique, row.values.at(field),
                                                      row.isNew ? QVariant() : row.values.at(m_keyIndex));
        if (!refusal.isEmpty())
            throw DbError(refusal);
    }
}

void TableSource::checkInsert(const QVariant &key)
{
    refuseByRule(StateRules::forWrite(m_table->name, Write::Insert), key);
}

// Called after a refused write. A row that has been deleted meanwhile is left as it is; otherwise
// the row shows the table's values again and is no longer pending.
void TableSource::showAsStored(const QVariant &key)
{
    if (key.isNull())
        return;
    QVariantList values;
    try {
        values = reread(key);
    } catch (const DbError &) {
        return; // deleted meanwhile: the next reading of the list drops it
    }
    const int row = find(key);
    // removeAll runs before the row test, so the key always leaves the deletion queue here. A row
    // that was queued and not shown is added back at the end of the list.
    if (m_deleted.removeAll(key) > 0 && row < 0) {
        // A deletion refused: the row comes back.
        Row back;
        back.values = back.stored = values;
        m_rows << back;
        return;
    }
    if (row < 0)
        return;
    Row &r = m_rows[row];
    r.values = r.stored = values;
    r.pending = false;
}

// On a throw, failedRow names the row being written, or -1 if the throw came from a deletion or
// from `alongside`. Rows are updated from the table only after the commit, so a failed write keeps
// every edit in place. Only RowRefused also refreshes the row that was refused.
void TableSource::write(const QList<int> &rows, int *failedRow, const std::function<void()> &alongside)
{
    QList<QPair<int, QVariantList>> written;
    if (failedRow)
        *failedRow = -1;
    try {
        Transaction transaction(m_db);
        for (const QVariant &key : std::as_const(m_deleted))
            deleteGuarded(key);
        for (int row : rows) {
            if (failedRow)
                *failedRow = row;
            const Row &r = m_rows.at(row);
            QStringList names, placeholders, assignments;
            QVariantMap params;
            for (int i = 0; i < m_columns.size(); ++i) {
                if (i == m_keyIndex)
                    continue;
                const QVariant &value = r.values.at(i);
                // A new row leaves out nulls so that column defaults apply. An existing row writes
                // only the columns that changed.
                if (r.isNew ? value.isNull() : same(value, r.stored.at(i)))
                    continue;
                const QString name = m_columns.at(i)->name;
                const QString param = QStringLiteral("v%1").arg(i);
                names << name;
                placeholders << QLatin1Char(':') + param;
                assignments << name + QStringLiteral(" = :") + param;
                params.insert(param, value);
            }
            QVariant key = r.values.at(m_keyIndex);
            checkUnique(r, names);
            if (r.isNew) {
                // An insert with nothing set still needs DEFAULT VALUES to be valid SQL.
                const QString values = names.isEmpty() ? QStringLiteral("DEFAULT VALUES")
                                                       : QStringLiteral("(%1) VALUES (%2)")
                                                             .arg(names.join(QStringLiteral(", ")),
                                                                  placeholders.join(QStringLiteral(", ")));
                key = m_db.scalar(
                    QStringLiteral("INSERT INTO %1 %2 RETURNING %3").arg(m_table->name, values, m_table->key),
                    params);
                // The rules are checked against the row as inserted, and a refusal throws before
                // the commit.
                checkInsert(key);
            } else if (!assignments.isEmpty()) {
                updateGuarded(r, key, names, assignments.join(QStringLiteral(", ")), params);
            }
            // Reread inside the transaction, so the values kept are the ones the table holds after
            // its defaults and triggers.
            written.append({row, reread(key)});
        }
        if (failedRow)
            *failedRow = -1;
        if (alongside)
            alongside();
        transaction.commit();
    } catch (const RowRefused &refused) {
        // Rolled back: the refused row shows what the table holds now.
        showAsStored(refused.key());
        throw;
    }
    m_deleted.clear();
    for (const auto &[row, values] : written) {
        Row &r = m_rows[row];
        r.values = r.stored = values;
        r.isNew = false;
        r.pending = false;
    }
}

void TableSource::deleteStored(int row, const std::function<void()> &alongside)
{
    // A new row has nothing stored to delete.
    if (m_rows.at(row).isNew)
        return;
    try {
        Transaction transaction(m_db);
        // Deletes at once in its own transaction. The row stays in m_rows for the caller to
        // remove.
        deleteGuarded(key(row));
        if (alongside)
            alongside();
        transaction.commit();
    } catch (const RowRefused &refused) {
        showAsStored(refused.key());
        throw;
    }
}

void TableSource::markDeleted(int row)
{
    // The key is queued for the next write(); a new row is just dropped.
    if (!m_rows.at(row).isNew)
        m_deleted << key(row);
    forget(row);
}
