#include "money/statementstore.h"

#include "db/database.h"
#include "money/cents.h"
#include "money/ordermoney.h"

ListQuery StatementStore::linesQuery()
{
    ListQuery q;
    // Money received belongs to an order, never to a part of one: what an order counts as
    // received and still owes stands once, on the first of its listed lines.
    const QString first =
        QStringLiteral("ROW_NUMBER() OVER (PARTITION BY shd.送货单号 ORDER BY shdsp.rid) = 1");
    q.select =
        QStringLiteral("SELECT shd.日期2 AS 日期2, shdsp.客户名称 AS 客户名称, shd.送货地址 AS 送货地址, "
                       "shd.联系电话 AS 联系电话, "
                       "shdsp.名称 AS 名称, shdsp.内容 AS 内容, shdsp.规格型号 AS 规格型号, shdsp.数量 AS "
                       "数量, shdsp.单位 AS 单位, "
                       "shdsp.售价 AS 售价, shdsp.金额 AS 金额, shdsp.备注 AS 备注, shd.状态 AS 状态, "
                       "shd.送货单号 AS 送货单号, "
                       "CASE WHEN %1 THEN %2 END AS 本单已收, CASE WHEN %1 THEN %3 END AS 本单欠款, "
                       "shdsp.rid AS rid FROM shd INNER JOIN shdsp ON shd.送货单号 = shdsp.送货单号")
            .arg(first, OrderMoney::received(QStringLiteral("shd")), OrderMoney::owed(QStringLiteral("shd")));
    // A voided order was billed for nothing.
    q.where = OrderMoney::isSale(QStringLiteral("shd"));
    q.table = QStringLiteral("shd");
    q.key = QStringLiteral("rid");
    q.orderBy = QStringLiteral("日期2, 客户名称, 送货单号");
    // The order's customer, through its index; the typed name is taken without the blanks
    // around it.
    ListFilter customer = ListFilter::equals(QStringLiteral("khedit"), QStringLiteral("客户名称："),
                                             QStringLiteral("shd.客户名称"), true);
    customer.pastValuesColumn = QStringLiteral("客户名称");
    customer.span = 2;
    ListFilter item = ListFilter::equals(QStringLiteral("xmedit"), QStringLiteral("项目名称："), QStringLiteral("shdsp.名称"));
    item.dropDown = true;
    q.filters << ListFilter::dateRange(QStringLiteral("fedit"), QStringLiteral("日期 从："), QStringLiteral("tedit"),
                                       QStringLiteral("到："), QStringLiteral("shd.日期2"))
              << customer << item
              << ListFilter::choice(QStringLiteral("xs"), QStringLiteral("显示："),
                                    {{QStringLiteral("欠款"), OrderMoney::owes(QStringLiteral("shd"))},
                                     {QStringLiteral("全部"), QString()}});
    return q;
}

QStringList StatementStore::itemNames(const QString &customer)
{
    // Through the customer's orders (indexed), not a pass over every line.
    SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT shdsp.名称 FROM shd INNER JOIN shdsp ON shd.送货单号 = shdsp.送货单号 "
                                    "WHERE shd.客户名称 = :kmc AND shdsp.名称 IS NOT NULL AND shdsp.名称 <> '' "
                                    "ORDER BY shdsp.名称"));
    q.bind(QStringLiteral("kmc"), customer.trimmed()).exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

RowSet StatementStore::lineRows(const ListStatement &lines)
{
    return RowSet::read(m_db, QStringLiteral("SELECT * FROM (%1) AS t ORDER BY %2").arg(lines.select, lines.orderBy),
                        lines.params);
}

StatementStore::Money StatementStore::money(const QString &customer, const ListStatement &lines)
{
    Money m;
    // Each listed order once, however many of its lines are listed, and whole.
    const RowSet orders =
        RowSet::read(m_db,
                     QStringLiteral("SELECT SUM(COALESCE(总金额, 0)), SUM(%1), SUM(%2) FROM shd WHERE "
                                    "送货单号 IN (SELECT 送货单号 FROM (%3) AS l)")
                         .arg(OrderMoney::received(), OrderMoney::owed(), lines.select),
                     lines.params);
    if (!orders.rows.isEmpty()) {
        m.billed = Cents::of(orders.rows.first().value(0));
        m.received = Cents::of(orders.rows.first().value(1));
        m.owed = Cents::of(orders.rows.first().value(2));
    }
    // Money the customer paid that no order has taken yet is the customer's, against what it owes.
    m.unallocated = Cents::of(m_db.scalar(
        QStringLiteral("SELECT SUM(COALESCE(金额, 0) - COALESCE(已核销, 0)) FROM ywsk WHERE 客户名称 = :qk"),
        {{QStringLiteral("qk"), customer.trimmed()}}));
    return m;
}

RowSet StatementStore::receivedRow(const QString &customer, const ListStatement &lines)
{
    const Money m = money(customer, lines);
    RowSet row;
    row.fields = {QStringLiteral("客户名称"), QStringLiteral("已收款"), QStringLiteral("应收款"),
                  QStringLiteral("尚欠金额")};
    row.rows << QVariantList{customer.trimmed(), Cents::amount(m.received + m.unallocated),
                             Cents::amount(m.billed), Cents::amount(m.owed - m.unallocated)};
    return row;
}
