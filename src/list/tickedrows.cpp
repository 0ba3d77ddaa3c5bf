/*
 * Keeps one owner's ticks on a table's rows in list_ticks, one entry per owner, table name and row
 * key as text, and builds SQL around them so that nothing reads the ticked rows into memory. Every
 * statement binds :tick_owner and :tick_table through params(), which is why statements that embed
 * tickedCondition() or tickColumn() must bind tickedParams(). tickAll, untickAll and invert each
 * run over a list's select. invert and withoutTicksWhere set ticks aside by moving them under a
 * second owner name, the owner followed by '~'. run() counts the ticks, runs the batch and clears
 * them in one transaction, and forgetOlderThan prunes entries by ticked_at.
 */
#include "list/tickedrows.h"

#include "db/database.h"

TickedRows::TickedRows(Database &db, const QString &owner, const QString &table, const QString &key, KeyKind kind)
    : m_db(db), m_owner(owner), m_table(table), m_key(key), m_kind(kind)
{
}

QVariantMap TickedRows::params(const QVariantMap &more) const
{
    // The caller's parameters go in first, so tick_owner and tick_table override any entries of
    // the same name in `more`.
    QVariantMap p = more;
    p.insert(QStringLiteral("tick_owner"), m_owner);
    p.insert(QStringLiteral("tick_table"), m_table);
    return p;
}

QVariantMap TickedRows::tickedParams() const
{
    return params();
}

QString TickedRows::rowKey(const QString &expression) const
{
    // Keys are kept as text; a number key is written in its plain decimal form.
    return m_db.dialect().asText(expression);
}

QString TickedRows::tickedCondition(const QString &alias) const
{
    // Stored keys are text. For integer keys the stored text is cast back so that IN compares
    // numbers: row_key '42' becomes 42 and matches a key column holding 42.
    const QString stored = m_kind == KeyKind::Integer ? QStringLiteral("CAST(k.row_key AS INTEGER)")
                                                      : QStringLiteral("k.row_key");
    // With no alias the bare key column is used. With alias "cp" and key "rid" this gives "cp.rid
    // IN (...)".
    return QStringLiteral("%1 IN (SELECT %2 FROM list_ticks k WHERE k.owner = :tick_owner AND k.tbl = :tick_table)")
        .arg(alias.isEmpty() ? m_key : alias + QLatin1Char('.') + m_key, stored);
}

QString TickedRows::tickColumn() const
{
    // This compares the other way round: the row's key is turned into text by rowKey(), so the
    // stored side needs no cast.
    return QStringLiteral("EXISTS (SELECT 1 FROM list_ticks k WHERE k.owner = :tick_owner AND k.tbl = :tick_table "
                          "AND k.row_key = %1)")
        .arg(rowKey(QStringLiteral("t.") + m_key));
}

ListStatement TickedRows::withTicks(const ListStatement &list, const QString &name) const
{
    ListStatement s = list;
    // The list becomes a subquery aliased t, which is the alias that tickColumn()'s "t.<key>"
    // refers to.
    s.select = QStringLiteral("SELECT t.*, %1 AS %2 FROM (%3) AS t").arg(tickColumn(), name, list.select);
    s.params = params(list.params);
    return s;
}

void TickedRows::setTicked(const QVariant &key, bool ticked)
{
    Transaction t(m_db);
    // Delete-then-insert in one transaction makes ticking repeatable: ticking an already ticked
    // row leaves exactly one entry, with a fresh time. The key is stored in the same text form
    // that rowKey() produces in SQL.
    const QVariantMap p = params({{QStringLiteral("tick_key"), key.toString()}});
    m_db.exec(QStringLiteral("DELETE FROM list_ticks WHERE owner = :tick_owner AND tbl = :tick_table AND row_key = :tick_key"),
              p);
    if (ticked) {
        QVariantMap at = p;
        at.insert(QStringLiteral("tick_at"), QDateTime::currentDateTime());
        m_db.exec(QStringLiteral("INSERT INTO list_ticks (owner, tbl, row_key, ticked_at) "
                                 "VALUES (:tick_owner, :tick_table, :tick_key, :tick_at)"),
                  at);
    }
    t.commit();
}

void TickedRows::tickAll(const ListStatement &list)
{
    // list.key names the key column in the list's result where that differs from the table's key
    // column.
    const QString key = rowKey(QStringLiteral("t.") + (list.key.isEmpty() ? m_key : list.key));
    // Here %1 is the key as text, %2 the list's select and %3 the dialect's timestamp parameter.
    // DISTINCT and NOT EXISTS keep one entry per key, even when the list returns a key twice or
    // the row is already ticked.
    m_db.exec(QStringLiteral("INSERT INTO list_ticks (owner, tbl, row_key, ticked_at) "
                             "SELECT DISTINCT :tick_owner, :tick_table, %1, %3 FROM (%2) AS t "
                             "WHERE NOT EXISTS (SELECT 1 FROM list_ticks k WHERE k.owner = :tick_owner "
                             "AND k.tbl = :tick_table AND k.row_key = %1)")
                  .arg(key, list.select, m_db.dialect().timestampParam(QStringLiteral("tick_at"))),
              params([&] {
                  QVariantMap p = list.params;
                  p.insert(QStringLiteral("tick_at"), QDateTime::currentDateTime());
                  return p;
              }()));
}

void TickedRows::untickAll(const ListStatement &list)
{
    const QString key = rowKey(QStringLiteral("t.") + (list.key.isEmpty() ? m_key : list.key));
    // Only rows the list returns lose their ticks; ticks on rows outside the list stay.
    m_db.exec(QStringLiteral("DELETE FROM list_ticks WHERE owner = :tick_owner AND tbl = :tick_table "
                             "AND row_key IN (SELECT %1 FROM (%2) AS t)")
                  .arg(key, list.select),
              params(list.params));
}

void TickedRows::invert(const ListStatement &list)
{
    // The list's ticked rows step aside under a second owner name, the list's other rows are
    // ticked, and the ones set aside go: three statements, one change.
    const QString key = rowKey(QStringLiteral("t.") + (list.key.isEmpty() ? m_key : list.key));
    // Example with list rows A, B and C where only A is ticked: A moves to the owner~ name, B and
    // C are inserted (A is skipped because its set-aside entry exists), then the set-aside A goes,
    // leaving B and C ticked. Ticks outside the list are untouched.
    QVariantMap p = params(list.params);
    p.insert(QStringLiteral("tick_aside"), m_owner + QLatin1Char('~'));
    p.insert(QStringLiteral("tick_at"), QDateTime::currentDateTime());
    Transaction t(m_db);
    m_db.exec(QStringLiteral("UPDATE list_ticks SET owner = :tick_aside WHERE owner = :tick_owner AND tbl = :tick_table "
                             "AND row_key IN (SELECT %1 FROM (%2) AS t)")
                  .arg(key, list.select),
              p);
    m_db.exec(QStringLiteral("INSERT INTO list_ticks (owner, tbl, row_key, ticked_at) "
                             "SELECT DISTINCT :tick_owner, :tick_table, %1, %3 FROM (%2) AS t "
                             "WHERE NOT EXISTS (SELECT 1 FROM list_ticks k WHERE k.owner IN (:tick_owner, :tick_aside) "
                             "AND k.tbl = :tick_table AND k.row_key = %1)")
                  .arg(key, list.select, m_db.dialect().timestampParam(QStringLiteral("tick_at"))),
              p);
    // Only the two parameters this statement uses are bound.
    m_db.exec(QStringLiteral("DELETE FROM list_ticks WHERE owner = :tick_aside AND tbl = :tick_table"),
              {{QStringLiteral("tick_aside"), p.value(QStringLiteral("tick_aside"))},
               {QStringLiteral("tick_table"), m_table}});
    t.commit();
}

void TickedRows::untickWhere(const QString &condition)
{
    // The condition runs over the table's own columns; its keys are turned into text to match
    // row_key.
    m_db.exec(QStringLiteral("DELETE FROM list_ticks WHERE owner = :tick_owner AND tbl = :tick_table "
                             "AND row_key IN (SELECT %1 FROM %2 WHERE %3)")
                  .arg(rowKey(m_key), m_table, condition),
              params());
}

void TickedRows::clear()
{
    m_db.exec(QStringLiteral("DELETE FROM list_ticks WHERE owner = :tick_owner AND tbl = :tick_table"), params());
}

int TickedRows::count()
{
    // It counts rows of the table itself, so ticks whose rows have since been deleted are not
    // counted.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(m_table) + tickedCondition(), params())
        .toInt();
}

void TickedRows::withoutTicksWhere(const QString &condition, const std::function<void()> &statements)
{
    QVariantMap p = params();
    p.insert(QStringLiteral("tick_aside"), m_owner + QLatin1Char('~'));
    // The matching ticks move to the owner~ name, so that `statements` sees those rows as unticked
    // through tickedCondition().
    m_db.exec(QStringLiteral("UPDATE list_ticks SET owner = :tick_aside WHERE owner = :tick_owner AND tbl = :tick_table "
                             "AND row_key IN (SELECT %1 FROM %2 WHERE %3)")
                  .arg(rowKey(m_key), m_table, condition),
              p);
    statements();
    // This restores every entry this owner has set aside in the table, not just the ones moved
    // above.
    m_db.exec(QStringLiteral("UPDATE list_ticks SET owner = :tick_owner WHERE owner = :tick_aside AND tbl = :tick_table"), p);
}

QSet<QString> TickedRows::tickedKeys()
{
    SqlQuery q(m_db, QStringLiteral("SELECT row_key FROM list_ticks WHERE owner = :tick_owner AND tbl = :tick_table"));
    q.bind(params()).exec();
    QSet<QString> keys;
    while (q.next())
        keys.insert(q.value(0).toString());
    return keys;
}

int TickedRows::run(const std::function<void()> &statements)
{
    Transaction t(m_db);
    // The count is taken inside the transaction, so it matches the ticks the batch's statements
    // will see.
    const int ticked = count();
    // Ticks on rows that no longer exist do not count, so stale ticks alone never run the batch.
    if (ticked == 0)
        return 0;
    statements();
    // Ticks are cleared only after the statements, because those statements select their rows
    // through the ticks.
    clear();
    t.commit();
    return ticked;
}

void TickedRows::forgetOlderThan(Database &db, const QDateTime &cutoff)
{
    // This ignores owner and table, so it prunes old entries of every session.
    db.exec(QStringLiteral("DELETE FROM list_ticks WHERE ticked_at < :cutoff"), {{QStringLiteral("cutoff"), cutoff}});
}
