/*
 * Builds the list queries for the stock alarm and the purchase statement, and reads two things for
 * the statement window: the material names for its drop-down and the listed rows for printing.
 */
#include "purchasing/purchasereports.h"

#include "db/database.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ListQuery PurchaseReports::stockAlarmQuery(bool belowLower)
{
    ListQuery q;
    q.select = str("SELECT * FROM sp");
    q.table = str("sp");
    // Rows of sp are keyed by 编号, which is not the 商品编号 column.
    q.key = str("编号");
    // A comparison with NULL is never true: no stock or no limit lists nothing.
    q.where = belowLower ? str("库存 < 库存下限") : str("库存 > 库存上限");
    q.orderBy = str("类别, 编号");
    return q;
}

ListQuery PurchaseReports::statementQuery()
{
    ListQuery q;
    q.select =
        str("SELECT purM.日期 AS 日期, purM.单据编号 AS 单据编号, purM.供应商 AS 供应商, purM.仓库名称 AS "
            "仓库名称, "
            "purM.工号 AS 工号, purD.商品编号 AS 商品编号, purD.名称 AS 名称, purD.规格型号 AS 规格型号, "
            "purD.单位 AS 单位, purD.数量 AS 数量, purD.进价 AS 进价, purD.折扣 AS 折扣, purD.金额 AS 金额, "
            "purD.类别 AS 类别, purD.产地 AS 产地, purD.备注 AS 备注, purD.ID AS 行号 "
            "FROM purM LEFT JOIN purD ON purM.单据编号 = purD.单据编号");
    q.table = str("purM");
    q.key = str("单据编号");
    // The line number last keeps the lines of one document in a stable order from page to page.
    q.orderBy = str("日期 DESC, 单据编号 DESC, 供应商 DESC, 行号");
    q.filters << ListFilter::dateRange(str("fedit"), str("日期 从："), str("tedit"), str("到："),
                                       str("purM.日期"));
    ListFilter supplier = ListFilter::equals(str("gyedit"), str("供应商："), str("purM.供应商"), true);
    // The supplier filter can also offer the values already stored in the 供应商 column.
    supplier.pastValuesColumn = str("供应商");
    ListFilter item = ListFilter::equals(str("hpedit"), str("物料名称："), str("purD.名称"));
    item.dropDown = true;
    q.filters << supplier << item;
    return q;
}

QStringList PurchaseReports::statementItems()
{
    return m_db.distinctTexts(str("purD"), str("名称"));
}

RowSet PurchaseReports::rows(const ListStatement &listed)
{
    // The listed select is wrapped as t and ordered again by its own ORDER BY text, which works
    // because the aliases are t's column names; the parameters are passed unchanged.
    return RowSet::read(m_db, str("SELECT * FROM (%1) AS t ORDER BY %2").arg(listed.select, listed.orderBy),
                        listed.params);
}
