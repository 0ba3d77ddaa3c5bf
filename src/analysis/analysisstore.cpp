/*
 * Builds the list queries and aggregate statements behind the material-statistics, profit and
 * delivery-statistics views. Each query function returns a ListQuery with its SELECT, base table,
 * key column, ordering and filter boxes. The statement functions wrap an already listed statement,
 * its SQL and bound parameters, in an outer query. The instance methods run those statements on
 * m_db and turn the rows into totals through ListTotals. Sale-only filtering comes from
 * OrderMoney::isSale, and the delivered state value from States.
 */
#include "analysis/analysisstore.h"

#include "db/database.h"
#include "db/dialect.h"
#include "db/periods.h"
#include "db/rowset.h"
#include "money/ordermoney.h"
#include "rules/staterules.h"

namespace {

// Turns UTF-8 literals into QString for every SQL fragment and label, so the non-ASCII column
// names come through intact.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// What a statistics box tells about its matching: without it, a part of a name finding nothing
// looks like a broken filter.
const char *const kWholeValueHint = "按整个值查找；查找其中一部分请加 %，如 %灯箱%";

} // namespace

ListQuery AnalysisStore::materialStatisticsQuery()
{
    ListQuery q;
    q.select = str("SELECT * FROM zzcl");
    q.table = str("zzcl");
    q.key = str("rid");
    q.orderBy = str("日期 DESC, 业务单号 DESC");
    // Order number and material name are matched with LIKE against the whole value, which is why
    // both boxes carry the hint about adding %.
    ListFilter order = ListFilter::like(str("ywedit"), str("业务单号："), str("zzcl.业务单号"), true);
    order.pastValuesColumn = str("业务单号");
    order.hint = str(kWholeValueHint);
    ListFilter name = ListFilter::like(str("hpedit"), str("物料名称："), str("zzcl.名称"), true);
    name.pastValuesColumn = str("名称");
    name.hint = str(kWholeValueHint);
    q.filters << ListFilter::dateRange(str("fedit"), str("日期 从："), str("tedit"), str("到："), str("zzcl.日期"))
              << order << name;
    return q;
}

ListQuery AnalysisStore::profitQuery()
{
    ListQuery q;
    // The amount is worked out in the engine's decimal arithmetic and rounded once, so the
    // footer (a sum of the listed values) is the sum of what each row shows.
    q.select = str("SELECT shd.日期2 AS 日期2, shd.送货单号 AS 送货单号, shd.客户名称 AS 客户名称, "
                   "shd.送货车牌 AS 送货车牌, shd.业务员 AS 业务员, shd.状态 AS 状态, shdsp.商品编号 AS 商品编号, "
                   "shdsp.名称 AS 名称, shdsp.数量 AS 数量, shdsp.售价 AS 售价, shdsp.折扣 AS 折扣, sp.进价 AS 进价, "
                   "ROUND(CAST(shdsp.数量 * (shdsp.售价 * COALESCE(shdsp.折扣, 100) / 100.0 - sp.进价) AS NUMERIC), 2) "
                   "AS 利润, COALESCE(shdsp.rid, -shd.psid) AS 行号 "
                   "FROM (shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号) "
                   "LEFT JOIN sp ON shdsp.商品编号 = sp.商品编号");
    // Example of 利润: quantity 2 at price 100 with discount 90 and cost 50 gives 2 × (90 − 50) =
    // 80.00. A missing discount counts as 100. A NULL quantity, price or cost, including a product
    // with no sp row, gives a NULL profit.
    q.table = str("shd");
    // A voided order sold nothing, so it made no profit.
    q.where = OrderMoney::isSale(str("shd"));
    // An order with no lines has a NULL shdsp.rid after the LEFT JOIN and takes -psid as its key
    // instead. linesWithoutProfitStatement counts only keys above zero.
    q.key = str("行号");
    q.orderBy = str("客户名称, 送货单号");
    // Each box is a contains filter on the shd column, with the bare column name as its
    // pastValuesColumn.
    auto box = [](const char *name, const char *label, const char *column) {
        ListFilter f = ListFilter::contains(str(name), str(label), str("shd.") + str(column), true);
        f.pastValuesColumn = str(column);
        return f;
    };
    q.filters << ListFilter::dateRange(str("Fqedit"), str("日期从："), str("TqEdit"), str("到："), str("shd.日期2"))
              << box("khedit", "客户：", "客户名称") << box("cpedit", "车牌：", "送货车牌")
              << box("ztedit", "状态：", "状态") << box("ywedit", "业务员：", "业务员");
    return q;
}

ListStatement AnalysisStore::linesWithoutProfitStatement(const Dialect &, const ListStatement &listed)
{
    ListStatement s;
    // Counts listed rows that are real order lines yet got a NULL profit. The listed statement is
    // wrapped whole, so its filters and WHERE still apply.
    s.select = str("SELECT COUNT(*) FROM (%1) AS t WHERE t.利润 IS NULL AND t.行号 > 0").arg(listed.select);
    // The inner SQL keeps its placeholders, so the same parameters must be bound again.
    s.params = listed.params;
    return s;
}

ListStatement AnalysisStore::profitPerMonthStatement(const Dialect &dialect, const ListStatement &listed)
{
    // Sums 利润 per month of 日期2 over exactly the rows the list shows.
    return ListTotals::perPeriodStatement(dialect, listed, str("日期2"), str("利润"), ListTotals::Grouping::Month);
}

QList<ListTotals::PeriodTotal> AnalysisStore::profitPerMonth(const ListStatement &listed)
{
    const ListStatement s = profitPerMonthStatement(m_db.dialect(), listed);
    return ListTotals::periodTotals(RowSet::read(m_db, s.select, s.params));
}

ListStatement AnalysisStore::mostProfitableCustomersStatement(const Dialect &dialect, const ListStatement &listed,
                                                              int count)
{
    // Ranks customers by the sum of their listed profit and keeps at most count of them.
    return ListTotals::largestGroupsStatement(dialect, listed, str("客户名称"), str("利润"), count);
}

QList<ListTotals::GroupTotal> AnalysisStore::mostProfitableCustomers(const ListStatement &listed, int count)
{
    const ListStatement s = mostProfitableCustomersStatement(m_db.dialect(), listed, count);
    return ListTotals::groupTotals(RowSet::read(m_db, s.select, s.params));
}

std::optional<AnalysisStore::DeliveryGrouping> AnalysisStore::deliveryGrouping(const QString &reportKind)
{
    // Matches the report-kind text exactly. Any text not listed here yields nullopt.
    static const QList<QPair<QString, DeliveryGrouping>> kinds = {
        {str("制作统计报表(客户、月份)"), DeliveryGrouping::CustomerMonth},
        {str("制作统计报表(客户)"), DeliveryGrouping::Customer},
        {str("制作统计报表(车牌、月份)"), DeliveryGrouping::PlateMonth},
        {str("制作统计报表(车牌)"), DeliveryGrouping::Plate},
        {str("制作统计报表(业务员、月份)"), DeliveryGrouping::SalesmanMonth},
        {str("制作统计报表(业务员)"), DeliveryGrouping::Salesman},
        {str("制作统计报表(月份)"), DeliveryGrouping::Month},
    };
    for (const auto &[kind, grouping] : kinds)
        if (kind == reportKind)
            return grouping;
    return std::nullopt;
}

QStringList AnalysisStore::deliveryGroupColumns(DeliveryGrouping grouping)
{
    // The column order here sets both the grouping and the list's ordering, so customer or plate
    // comes before month.
    switch (grouping) {
    case DeliveryGrouping::CustomerMonth:
        return {str("客户名称"), str("月份")};
    case DeliveryGrouping::Customer:
        return {str("客户名称")};
    case DeliveryGrouping::PlateMonth:
        return {str("送货车牌"), str("月份")};
    case DeliveryGrouping::Plate:
        return {str("送货车牌")};
    case DeliveryGrouping::SalesmanMonth:
        return {str("业务员"), str("月份")};
    case DeliveryGrouping::Salesman:
        return {str("业务员")};
    case DeliveryGrouping::Month:
        return {str("月份")};
    }
    return {};
}

ListQuery AnalysisStore::deliveryStatisticsQuery(const Dialect &dialect, DeliveryGrouping grouping)
{
    // What each group column is made of; a missing plate or salesman is a group of its own.
    auto expression = [&](const QString &column) {
        // The month comes from the latest delivered date of the order, not from the order's own
        // date.
        if (column == str("月份"))
            return monthText(dialect, str("d.送货日期"));
        // Missing customer names become '' and group together, unlike plate and salesman, which
        // are shown as （无）.
        if (column == str("客户名称"))
            return str("COALESCE(shd.客户名称, '')");
        // NULL and empty text both become （无）, so they fall into one group instead of two.
        return str("COALESCE(NULLIF(shd.%1, ''), '（无）')").arg(column);
    };
    QStringList columns, groups, parts;
    for (const QString &c : deliveryGroupColumns(grouping)) {
        // The same expression feeds the output column, GROUP BY and the 分组 key, so grouping never
        // depends on an alias the engine might reject.
        const QString e = expression(c);
        columns << str("%1 AS %2").arg(e, c);
        groups << e;
        parts << e;
    }
    ListQuery q;
    // The subquery gives, per 业务单号, the count of cp rows marked delivered, their summed quantity
    // and latest delivery date. The inner JOIN to shd drops orders with no delivered products. 分组
    // joins the parts with a space, so customer A in month M gives "A M".
    q.select =
        str("SELECT %1, %2 AS 分组, COUNT(*) AS 送货单数, SUM(d.件数) AS 成品件数, SUM(d.数量) AS 数量, "
            "SUM(shd.总金额) AS 金额 "
            "FROM (SELECT 业务单号, COUNT(*) AS 件数, SUM(数量) AS 数量, MAX(送货日期) AS 送货日期 FROM cp "
            "WHERE 送货 = :delivered GROUP BY 业务单号) AS d "
            "JOIN shd ON shd.送货单号 = d.业务单号")
            .arg(columns.join(str(", ")), parts.join(str(" || ' ' || ")));
    q.params = {{QStringLiteral("delivered"), States::delivered}};
    q.where = OrderMoney::isSale(str("shd"));
    q.groupBy = groups.join(str(", "));
    q.key = str("分组");
    q.orderBy = deliveryGroupColumns(grouping).join(str(", "));
    q.table = str("shd");
    ListFilter customer = ListFilter::contains(str("khedit"), str("客户："), str("shd.客户名称"), true);
    customer.pastValuesColumn = str("客户名称");
    // The date filter applies to d.送货日期, the latest delivery among an order's delivered products.
    q.filters << ListFilter::dateRange(str("fedit"), str("送货日期 从："), str("tedit"), str("到："),
                                       str("d.送货日期"))
              << customer;
    return q;
}

ListStatement AnalysisStore::deliveryChartStatement(const Dialect &dialect, const ListStatement &listed,
                                                    DeliveryGrouping grouping, int count)
{
    // Other groupings chart the largest groups by 金额. The month grouping lists every month,
    // ordered by its text, with an empty total shown as 0.
    if (grouping != DeliveryGrouping::Month)
        return ListTotals::largestGroupsStatement(dialect, listed, str("分组"), str("金额"), count);
    ListStatement s;
    s.select =
        str("SELECT t.分组 AS g, COALESCE(t.金额, 0) AS s FROM (%1) AS t ORDER BY 1").arg(listed.select);
    s.params = listed.params;
    return s;
}
