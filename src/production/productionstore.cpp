#include "production/productionstore.h"

#include "db/database.h"
#include "db/history.h"
#include "list/tickedrows.h"
#include "rules/staterules.h"

ListQuery ProductionStore::ordersQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM shd");
    q.table = QStringLiteral("shd");
    q.key = QStringLiteral("送货单号");
    q.orderBy = QStringLiteral("送货单号 DESC");
    ListFilter smart = ListFilter::smart(QStringLiteral("znedit"), QStringLiteral("智能查询："),
                                         {QStringLiteral("送货单号"), QStringLiteral("客户名称"), QStringLiteral("订单制作"),
                                          QStringLiteral("业务员"), QStringLiteral("备注")});
    smart.span = 2;
    q.filters << smart
              << ListFilter::dateRange(QStringLiteral("rqedit"), QStringLiteral("日期从："), QStringLiteral("tqedit"),
                                       QStringLiteral("日期到："), QStringLiteral("日期2"))
              << ListFilter::check(QStringLiteral("sfzz"), QStringLiteral("未制作订单"), notProducedCondition());
    return q;
}

ListStatement ProductionStore::customerOrders(const QString &customerName)
{
    return {QStringLiteral("SELECT * FROM shd WHERE 客户名称 = :kh"), {{QStringLiteral("kh"), customerName}},
            QStringLiteral("日期2 DESC, 送货单号 DESC"), QStringLiteral("送货单号")};
}

QString ProductionStore::notProducedCondition()
{
    return QStringLiteral("订单制作 IS NULL OR 订单制作 = ''");
}

int ProductionStore::batchSize(const TickedRows &ticks)
{
    return m_db
        .scalar(QStringLiteral("SELECT count(*) FROM shd WHERE ") + ticks.tickedCondition() +
                    QStringLiteral(" AND ") + StateRules::rule(Rule::OrderProduce).condition(),
                ticks.tickedParams())
        .toInt();
}

int ProductionStore::markProduced(TickedRows &ticks, const ProductionMark &mark)
{
    int done = 0;
    ticks.run([&] {
        QVariantMap params = ticks.tickedParams();
        QVariantMap marked = params;
        // A quality check or inspector left empty keeps what each order has.
        QString sets = QStringLiteral("订单制作 = :dzz");
        marked.insert(QStringLiteral("dzz"), mark.state);
        if (!mark.qualityCheck.trimmed().isEmpty()) {
            sets += QStringLiteral(", 质检 = :zj");
            marked.insert(QStringLiteral("zj"), mark.qualityCheck.trimmed());
        }
        if (!mark.inspector.trimmed().isEmpty()) {
            sets += QStringLiteral(", 质检员 = :zjy");
            marked.insert(QStringLiteral("zjy"), mark.inspector.trimmed());
        }
        // A voided order is made no more: the batch passes it by.
        const StateRule &produce = StateRules::rule(Rule::OrderProduce);
        // What the workshop's mark was on each order, under the rows' locks, for the history.
        SqlQuery was(m_db, QStringLiteral("SELECT 送货单号, 订单制作 FROM shd WHERE ") +
                               ticks.tickedCondition() + QStringLiteral(" AND ") + produce.condition() +
                               QStringLiteral(" ORDER BY 送货单号") + m_db.dialect().forUpdate());
        was.bind(params).exec();
        QList<QPair<QString, QVariant>> before;
        while (was.next())
            before.append({was.value(0).toString(), was.value(1)});
        done = m_db.execCount(QStringLiteral("UPDATE shd SET %1 WHERE ").arg(sets) + ticks.tickedCondition() +
                                  QStringLiteral(" AND ") + produce.condition(),
                              marked);
        // One row per product of each order: the first line of a name stands for the others.
        // The UPDATE above holds the orders' rows, so a second workstation batching one of
        // them waits there and then sees the goods added here (SQLite's write lock does the
        // same); its NOT EXISTS then finds them.
        m_db.exec(
            QStringLiteral(
                "INSERT INTO cp (业务单号, 客户名称, 成品名称, 内容, 规格型号, 要求, 单位, 数量, 备注) "
                "SELECT shd.送货单号, shd.客户名称, l.名称, l.内容, l.规格型号, l.要求, l.单位, l.数量, "
                "l.备注 "
                "FROM shd INNER JOIN shdsp l ON shd.送货单号 = l.送货单号 WHERE shd.") +
                ticks.tickedCondition() + QStringLiteral(" AND ") + produce.condition(QStringLiteral("shd")) +
                QStringLiteral(" AND l.rid = (SELECT MIN(f.rid) FROM shdsp f WHERE f.送货单号 = l.送货单号 "
                               "AND COALESCE(f.名称, '') = COALESCE(l.名称, '')) "
                               "AND NOT EXISTS (SELECT 1 FROM cp WHERE cp.业务单号 = shd.送货单号 "
                               "AND COALESCE(cp.客户名称, '') = COALESCE(shd.客户名称, '') "
                               "AND COALESCE(cp.成品名称, '') = COALESCE(l.名称, ''))"),
            params);
        for (const auto &[number, wasMarked] : before)
            if (wasMarked.toString() != mark.state)
                History::record(m_db, {History::order, number, History::edited, QStringLiteral("订单制作"),
                                       wasMarked, mark.state});
    });
    return done;
}
