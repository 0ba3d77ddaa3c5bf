#include "list/tickedrows.h"

#include "db/database.h"

namespace {

QVariantMap with(QVariantMap params, const QString &name, const QVariant &value)
{
    params.insert(name, value);
    return params;
}

} // namespace

TickedRows::TickedRows(Database &db, const QString &table, const QString &key, const QString &tickColumn)
    : m_db(db), m_table(table), m_key(key), m_tick(tickColumn)
{
}

QString TickedRows::tickedCondition() const
{
    return QStringLiteral("%1 = :tick_on").arg(m_tick);
}

QVariantMap TickedRows::tickedParams() const
{
    // PostgreSQL refuses an integer for a boolean.
    return {{QStringLiteral("tick_on"), true}};
}

void TickedRows::setTicked(const QVariant &key, bool ticked)
{
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 = :tick_value WHERE %3 = :tick_key").arg(m_table, m_tick, m_key),
              {{QStringLiteral("tick_value"), ticked}, {QStringLiteral("tick_key"), key}});
}

QString TickedRows::keyIn(const ListStatement &list) const
{
    return QStringLiteral("%1 IN (SELECT t.%2 FROM (%3) AS t)").arg(m_key, list.key.isEmpty() ? m_key : list.key,
                                                                   list.select);
}

void TickedRows::tickAll(const ListStatement &list)
{
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 = :tick_value WHERE ").arg(m_table, m_tick) + keyIn(list),
              with(list.params, QStringLiteral("tick_value"), true));
}

void TickedRows::invert(const ListStatement &list)
{
    // A row never ticked holds NULL, which counts as not ticked.
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 = NOT COALESCE(%2, :tick_off) WHERE ").arg(m_table, m_tick) + keyIn(list),
              with(list.params, QStringLiteral("tick_off"), false));
}

void TickedRows::clear()
{
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 = :tick_off WHERE ").arg(m_table, m_tick) + tickedCondition(),
              with(tickedParams(), QStringLiteral("tick_off"), false));
}

int TickedRows::count()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(m_table) + tickedCondition(), tickedParams())
        .toInt();
}

int TickedRows::run(const std::function<void()> &statements)
{
    Transaction t(m_db);
    const int ticked = count();
    if (ticked == 0)
        return 0;
    statements();
    clear();
    t.commit();
    return ticked;
}
