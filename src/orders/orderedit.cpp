/*
 * Order-level work over the shd header table and its shdsp lines: a status check, a line amount,
 * refreshing the stored total with its capitals, and copying a whole order. copyOrder takes its
 * number from OrderNumbering inside its own transaction: ConfirmOrderNumber before the inserts and
 * AdvanceOrderCounter after them, so the locked counter row covers choosing the number and writing
 * under it. recomputeOrderTotal instead expects the caller's transaction.
 */
#include "orders/orderedit.h"

#include "app/capitals.h"
#include "db/database.h"
#include "orders/lineamounts.h"
#include "orders/numbering.h"

bool isUnprinted(Database &db, const QString &orderNumber)
{
    // The stored 状态 text must equal 未打印 exactly; any other status counts as printed.
    return db.scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), orderNumber}})
               .toString() == QStringLiteral("未打印");
}

double editedLineAmount(std::optional<double> quantity, std::optional<double> price, std::optional<double> discount)
{
    // Empty numbers count as 0, and the discount is a percent: quantity 4 at price 12.5 with
    // discount 80 gives 50 × 80 / 100 = 40. Without a discount it gives 50, and a discount of 0
    // gives 0.
    const double gross = price.value_or(0) * quantity.value_or(0);
    return discount ? gross * *discount / 100.0 : gross;
}

double recomputeOrderTotal(Database &db, const QString &orderNumber)
{
    // The figures and the words come from the same rounded total.
    const double total = roundCents(
        db.scalar(QStringLiteral("SELECT SUM(金额) FROM shdsp WHERE 送货单号 = :n"), {{QStringLiteral("n"), orderNumber}})
            .toDouble());
    db.exec(QStringLiteral("UPDATE shd SET 总金额 = :t, 大写金额 = :c WHERE 送货单号 = :n"),
            {{QStringLiteral("t"), total},
             {QStringLiteral("c"), QStringLiteral("人民币") + AmountInCapitals(total)},
             {QStringLiteral("n"), orderNumber}});
    return total;
}

std::optional<QString> copyOrder(Database &db, OrderNumbering &numbering, const QString &displayedNumber,
                                 const QString &sourceNumber)
{
    Transaction t(db);
    const QVariantMap source{{QStringLiteral("sno"), sourceNumber}};
    if (db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :sno"), source).toInt() == 0)
        return std::nullopt;
    // The number is fixed only once the source is known to exist, and within this transaction, so
    // the counter lock covers both inserts.
    const QString number = numbering.ConfirmOrderNumber(displayedNumber);
    QVariantMap params = source;
    params.insert(QStringLiteral("no"), number);
    // :f clears 选择 and 业务选择. The copied 总金额 and 大写金额 still fit, because the lines are copied
    // unchanged.
    params.insert(QStringLiteral("f"), false);
    db.exec(QStringLiteral(
                "INSERT INTO shd (送货单号, 状态, 客户名称, 送货地址, 联系电话, 送货车牌, 开单人员, 备注, 业务员, 录入人员, "
                "录入时间, 总金额, 其它1, 其它2, 其它3, 大写金额, 日期, 日期2, 发货方式, 付款方式, 客户编号, 采购单号, 联系人, "
                "交货日期, 手机, 选择, 业务选择) "
                "SELECT :no, '未打印', 客户名称, 送货地址, 联系电话, 送货车牌, 开单人员, 备注, 业务员, 录入人员, 录入时间, "
                "总金额, 其它1, 其它2, 其它3, 大写金额, 日期, 日期2, 发货方式, 付款方式, 客户编号, 采购单号, 联系人, 交货日期, "
                "手机, :f, :f FROM shd WHERE 送货单号 = :sno"),
            params);
    // Each line keeps its id, so the copy prints in the same line order.
    db.exec(QStringLiteral(
                "INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 金额, 备注, 客户名称, 类别, "
                "折扣, 条码, 散数, 散数单价, 其它1, 其它2, 其它3, 税率, 含税单价, 税额, 单位数量, 散数单位, 采购单号, 内容, 要求, "
                "状态) SELECT :no, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 金额, 备注, 客户名称, 类别, 折扣, 条码, "
                "散数, 散数单价, 其它1, 其它2, 其它3, 税率, 含税单价, 税额, 单位数量, 散数单位, 采购单号, 内容, 要求, 状态 "
                "FROM shdsp WHERE 送货单号 = :sno ORDER BY shdsp.id"),
            params);
    // This runs after the inserts, so the counter moves past the confirmed sequence.
    numbering.AdvanceOrderCounter();
    t.commit();
    return number;
}
