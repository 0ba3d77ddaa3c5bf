#include "production/finishedgoodsstore.h"

#include "db/database.h"
#include "list/tickedrows.h"
#include "rules/staterules.h"

const QString FinishedGoodsStore::kDelivered = States::delivered;
const QString FinishedGoodsStore::kReturned = States::returned;

ListQuery FinishedGoodsStore::goodsQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM cp");
    q.table = QStringLiteral("cp");
    q.key = QStringLiteral("rid");
    // Waiting products (no state) first on both engines, whichever way each sorts NULL.
    q.orderBy = QStringLiteral("COALESCE(送货, ''), 客户名称, 业务单号");
    ListFilter find = ListFilter::smart(QStringLiteral("cploc"), QStringLiteral("智能查找："),
                                        {QStringLiteral("送货日期"), QStringLiteral("成品名称"), QStringLiteral("业务单号"),
                                         QStringLiteral("客户名称"), QStringLiteral("制作单号")});
    find.textColumns = {QStringLiteral("送货日期")};
    q.filters << find;
    return q;
}

QString FinishedGoodsStore::waitingCondition()
{
    return QStringLiteral("送货 IS NULL OR 送货 = ''");
}

TableRows FinishedGoodsStore::productRows(const QVariant &rid)
{
    if (rid.isNull())
        return {QStringLiteral("cp"), QStringLiteral("1 = 0"), {}, {}};
    return {QStringLiteral("cp"), QStringLiteral("rid = :rid"), {{QStringLiteral("rid"), rid.toLongLong()}}, {}};
}

TickedRows FinishedGoodsStore::ticks(Database &db, const QString &owner)
{
    return TickedRows(db, owner, QStringLiteral("cp"), QStringLiteral("rid"), TickedRows::KeyKind::Integer);
}

int FinishedGoodsStore::deleteTicked(TickedRows &ticks)
{
    // Delivered products stay; the ticks all go, as after every delete.
    int deleted = 0;
    Transaction t(m_db);
    deleted = m_db.execCount(QStringLiteral("DELETE FROM cp WHERE ") + ticks.tickedCondition() + QStringLiteral(" AND ") +
                                 StateRules::rule(Rule::FinishedGoodDelete).condition(),
                             ticks.tickedParams());
    ticks.clear();
    t.commit();
    return deleted;
}

int FinishedGoodsStore::returnTicked(TickedRows &ticks, const QDate &day)
{
    int marked = 0;
    ticks.run([&] {
        QVariantMap p = ticks.tickedParams();
        p.insert(QStringLiteral("yth"), kReturned);
        p.insert(QStringLiteral("shrq"), day.startOfDay());
        marked = m_db.execCount(QStringLiteral("UPDATE cp SET 送货 = :yth, 送货日期 = :shrq WHERE ") + ticks.tickedCondition(),
                                p);
    });
    return marked;
}

RowSet FinishedGoodsStore::deliveryNoteRows(const TickedRows &ticks)
{
    // The address and telephone the customer register writes (送货地址, 联系电话); a customer
    // from before that holds them only in 客户地址 and 电话 prints those.
    return RowSet::read(
        m_db,
        QStringLiteral(
            "SELECT cust.客户名称, COALESCE(NULLIF(cust.送货地址, ''), cust.客户地址) AS 客户地址, "
            "COALESCE(NULLIF(cust.联系电话, ''), cust.电话) AS 联系电话, cp.业务单号, cp.成品名称, "
            "cp.内容, cp.规格型号, cp.要求, cp.单位, cp.数量, cp.备注 "
            "FROM cust INNER JOIN cp ON cust.客户名称 = cp.客户名称 WHERE ") +
            ticks.tickedCondition(QStringLiteral("cp")) + QStringLiteral(" ORDER BY cp.rid"),
        ticks.tickedParams());
}

int FinishedGoodsStore::markDelivered(TickedRows &ticks, const QDate &day)
{
    int marked = 0;
    Transaction t(m_db);
    // A product delivered before keeps its tick and its delivery date.
    ticks.withoutTicksWhere(QStringLiteral("NOT ") + StateRules::rule(Rule::FinishedGoodDeliver).condition(), [&] {
        QVariantMap p = ticks.tickedParams();
        p.insert(QStringLiteral("ysh"), kDelivered);
        p.insert(QStringLiteral("shrq"), day.startOfDay());
        marked = m_db.execCount(QStringLiteral("UPDATE cp SET 送货 = :ysh, 送货日期 = :shrq WHERE ") + ticks.tickedCondition(),
                                p);
        ticks.clear();
    });
    t.commit();
    return marked;
}
