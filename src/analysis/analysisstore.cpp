#include "analysis/analysisstore.h"

#include "db/database.h"
#include "db/rowset.h"
#include "money/ordermoney.h"

namespace {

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
    q.table = str("shd");
    // A voided order sold nothing, so it made no profit.
    q.where = OrderMoney::isSale(str("shd"));
    q.key = str("行号");
    q.orderBy = str("客户名称, 送货单号");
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

ListStatement AnalysisStore::profitPerMonthStatement(const Dialect &dialect, const ListStatement &listed)
{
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
    return ListTotals::largestGroupsStatement(dialect, listed, str("客户名称"), str("利润"), count);
}

QList<ListTotals::GroupTotal> AnalysisStore::mostProfitableCustomers(const ListStatement &listed, int count)
{
    const ListStatement s = mostProfitableCustomersStatement(m_db.dialect(), listed, count);
    return ListTotals::groupTotals(RowSet::read(m_db, s.select, s.params));
}
