#include "money/moneylists.h"

#include "db/database.h"
#include "money/cents.h"
#include "money/ordermoney.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

ListFilter dates(const char *column)
{
    return ListFilter::dateRange(str("fedit"), str("日期 从："), str("tedit"), str("到："), str(column));
}

// The range of a summary, which its select applies to each table before it groups the table's
// rows by day ("{fedit:column}"), so that a short range reads only its own days.
ListFilter datesInside()
{
    ListFilter f = dates("");
    f.columns.clear();
    f.inside = true;
    return f;
}

// A box compared with a whole stored value; its drop-down offers the stored values of
// `pastColumn` (empty: the window fills it).
ListFilter box(const char *name, const char *label, const char *column, const char *pastColumn)
{
    ListFilter f = ListFilter::equals(str(name), str(label), str(column), pastColumn != nullptr);
    if (pastColumn)
        f.pastValuesColumn = str(pastColumn);
    else
        f.dropDown = true;
    return f;
}

} // namespace

const QList<MoneyLists::Member> &MoneyLists::members()
{
    static const QList<Member> all{Member::Receipts, Member::Expenses, Member::PerformanceDetail,
                                   Member::PerformanceSummary, Member::Handlers};
    return all;
}

MoneyLists::Definition MoneyLists::definition(Member member)
{
    Definition d{member, {}, {}, {}, false, {}, {}, {}, {}, {}};
    ListQuery &q = d.query;
    switch (member) {
    case Member::Receipts:
        d.formName = str("TssylbForm");
        d.caption = str("实收一览表");
        q.select = str("SELECT ywsk.日期 AS 日期, ywsk.客户名称 AS 客户名称, ywsk.金额 AS 金额, ywsk.已核销 AS 已核销, "
                       "ywsk.收入帐户 AS 收入帐户, ywsk.收款人 AS 收款人, ywsk.备注 AS 备注, ywsk.编号 AS 编号 FROM ywsk");
        q.table = str("ywsk");
        q.key = str("编号");
        q.orderBy = str("日期, 客户名称, 编号");
        q.filters << dates("ywsk.日期") << box("skh", "客户名称：", "ywsk.客户名称", "客户名称")
                  << box("shp", "收入帐户：", "ywsk.收入帐户", "收入帐户");
        d.printCaption = str("打印实收一览表&P");
        d.storedFormat = str("实收一览表");
        d.reportDataset = str("ssylbbdst");
        d.exportTitle = str("实 收 一 览 表");
        break;
    case Member::Expenses:
        d.formName = str("TzcylbForm");
        d.caption = str("支出一览表");
        q.select = str("SELECT * FROM zcdjM");
        q.table = str("zcdjM");
        q.key = str("编号");
        q.orderBy = str("日期, 供应商, 编号");
        q.filters << dates("zcdjM.日期") << box("skh", "供货商：", "zcdjM.供应商", "供应商")
                  << box("shp", "支出项目：", "zcdjM.支出项目", nullptr);
        d.printCaption = str("打印支出一览表&P");
        d.storedFormat = str("支出一览表");
        d.reportDataset = str("zcylbbdst");
        d.exportTitle = str("支 出 一 览 表");
        d.editTable = str("zcdjM");
        break;
    case Member::PerformanceDetail:
        d.formName = str("TyjbForm");
        d.caption = str("业绩明细表");
        // The orders that are sales, with what each counts as received and still owes (a
        // missing received amount counts 0; a paid order owes nothing).
        q.select = str("SELECT shd.日期2 AS 日期, shd.客户名称 AS 客户名称, shd.送货单号 AS 业务单号, "
                       "shd.总金额 AS 总金额, "
                       "%1 AS 已收金额, %2 AS 应收金额, shd.业务员 AS 业务员, shd.备注 AS 备注 FROM shd")
                       .arg(OrderMoney::received(str("shd")), OrderMoney::owed(str("shd")));
        q.where = OrderMoney::isSale(str("shd"));
        q.table = str("shd");
        q.key = str("业务单号");
        q.orderBy = str("日期, 客户名称, 业务单号");
        q.filters << dates("shd.日期2") << box("skh", "客户名称：", "shd.客户名称", "客户名称")
                  << box("shp", "业务员：", "shd.业务员", "业务员");
        d.printCaption = str("打印业绩明细表&P");
        d.storedFormat = str("业绩明细表");
        d.reportDataset = str("yjmxbbdst");
        d.exportTitle = str("业 绩 明 细 表");
        break;
    case Member::PerformanceSummary:
        d.formName = str("TyjbhzForm");
        d.caption = str("业绩汇总表");
        // One row per day with sales, receipts or expenses; a day without one of them counts it
        // 0. What is still owed is what that day's orders owe, as the customer register, the
        // statement and the order list count it (the day's receipts may pay older orders).
        // Each table is narrowed to the range and grouped by day on its own; a day then has
        // at most one row from each, and the outer sums take that row's values as they are.
        q.select =
            str("SELECT 日期, SUM(销售金额) AS 销售金额, SUM(已收款) AS 已收款, "
                "COALESCE(SUM(应收金额), 0) AS 应收金额, "
                "SUM(应付金额) AS 应付金额, SUM(现付金额) AS 现付金额, "
                "COALESCE(SUM(销售金额), 0) - COALESCE(SUM(应付金额), 0) AS 当日利润 FROM ("
                "SELECT {day:日期2} AS 日期, SUM(COALESCE(总金额, 0)) AS 销售金额, SUM(%1) AS 应收金额, "
                "CAST(NULL AS DOUBLE PRECISION) AS 已收款, CAST(NULL AS NUMERIC) AS 应付金额, "
                "CAST(NULL AS NUMERIC) AS 现付金额 "
                "FROM shd WHERE 日期2 IS NOT NULL AND %2 AND {fedit:日期2} GROUP BY {day:日期2} "
                "UNION ALL "
                "SELECT {day:日期}, CAST(NULL AS NUMERIC), CAST(NULL AS NUMERIC), SUM(COALESCE(金额, 0)), "
                "CAST(NULL AS NUMERIC), CAST(NULL AS NUMERIC) "
                "FROM ywsk WHERE 日期 IS NOT NULL AND {fedit:日期} GROUP BY {day:日期} "
                "UNION ALL "
                "SELECT {day:日期}, CAST(NULL AS NUMERIC), CAST(NULL AS NUMERIC), "
                "CAST(NULL AS DOUBLE PRECISION), SUM(COALESCE(金额, 0)), SUM(COALESCE(已付金额, 0)) "
                "FROM zcdjM WHERE 日期 IS NOT NULL AND {fedit:日期} GROUP BY {day:日期}) AS d "
                "GROUP BY 日期")
                .arg(OrderMoney::owed(), OrderMoney::isSale());
        q.key = str("日期");
        q.orderBy = str("日期 DESC");
        q.filters << datesInside();
        d.printCaption = str("打印业绩汇总表&P");
        d.storedFormat = str("业绩汇总表");
        d.reportDataset = str("yjhzbbdst");
        d.exportTitle = str("业 绩 汇 总 表");
        break;
    case Member::Handlers:
        d.formName = str("TszylbForm");
        d.caption = str("收支经手人一览表");
        // One row per day and handler: what the person took in and what the person paid out,
        // each table narrowed to the range before it is grouped.
        q.select =
            str("SELECT 日期, SUM(实收金额) AS 实收金额, MAX(收款人) AS 收款人, SUM(支出金额) AS 支出金额, "
                "MAX(支出人) AS 支出人 FROM ("
                "SELECT {day:日期} AS 日期, COALESCE(收款人, '') AS 经手人, "
                "CAST(COALESCE(金额, 0) AS NUMERIC(19,4)) AS 实收金额, 收款人, "
                "CAST(NULL AS NUMERIC(19,4)) AS 支出金额, CAST(NULL AS VARCHAR(50)) AS 支出人 "
                "FROM ywsk WHERE 日期 IS NOT NULL AND {fedit:日期} "
                "UNION ALL "
                "SELECT {day:日期}, COALESCE(支出人, ''), CAST(NULL AS NUMERIC(19,4)), CAST(NULL AS "
                "VARCHAR(50)), "
                "CAST(COALESCE(已付金额, 0) AS NUMERIC(19,4)), 支出人 "
                "FROM zcdjM WHERE 日期 IS NOT NULL AND {fedit:日期}) AS h GROUP BY 日期, 经手人");
        q.key = str("日期");
        q.orderBy = str("日期 DESC, 收款人, 支出人");
        q.filters << datesInside();
        d.keyRepeats = true;
        d.printCaption = str("打印收支一览表&P");
        d.storedFormat = str("收支一览表");
        d.reportDataset = str("szylbbdst");
        d.exportTitle = str("收支经手人一览表");
        break;
    }
    return d;
}

QStringList MoneyLists::expenseItems(const QString &supplier)
{
    SqlQuery q(m_db, str("SELECT DISTINCT 支出项目 FROM zcdjM WHERE 供应商 = :kmc AND 支出项目 IS NOT NULL "
                         "AND 支出项目 <> '' ORDER BY 支出项目"));
    q.bind(str("kmc"), supplier.trimmed()).exec();
    QStringList items;
    while (q.next())
        items << q.value(0).toString();
    return items;
}

RowSet MoneyLists::rows(const ListStatement &listed)
{
    return RowSet::read(m_db, str("SELECT * FROM (%1) AS t ORDER BY %2").arg(listed.select, listed.orderBy),
                        listed.params);
}

QList<MoneyLists::Point> MoneyLists::totalsPerPeriod(const ListStatement &listed, const QString &dayColumn,
                                                     const QString &amountColumn, Grouping grouping)
{
    return ListTotals::perPeriod(m_db, listed, dayColumn, amountColumn, grouping);
}

ListStatement MoneyLists::summaryDaysStatement(const ListStatement &listed)
{
    return {str("SELECT 日期, 销售金额, 已收款, 应收金额, 应付金额, 现付金额, 当日利润 FROM (%1) AS t ORDER "
                "BY 日期")
                .arg(listed.select),
            listed.params,
            {},
            {}};
}

QList<MoneyLists::SummaryDay> MoneyLists::summaryDays(const RowSet &rows)
{
    QList<SummaryDay> days;
    for (const QVariantList &row : rows.rows)
        days << SummaryDay{row.value(0).toDate(),     Cents::of(row.value(1)), Cents::of(row.value(2)),
                           Cents::of(row.value(3)), Cents::of(row.value(4)), Cents::of(row.value(5)),
                           Cents::of(row.value(6))};
    return days;
}

QList<MoneyLists::SummaryDay> MoneyLists::summaryDays(const ListStatement &listed)
{
    const ListStatement s = summaryDaysStatement(listed);
    return summaryDays(RowSet::read(m_db, s.select, s.params));
}
