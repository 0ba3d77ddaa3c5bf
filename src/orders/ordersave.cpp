/*
 * Turns a customer's working list (cust_sp) into an order: a header row in shd and line rows in
 * shdsp. check runs the quick checks with no transaction, before the contract print. previewNumber
 * asks the numbering for a number inside a transaction it never commits. save opens one
 * transaction, checks again under row locks and confirms the number. It then inserts the header
 * and lines, stores the rounded total, advances the counter, records history and clears the list's
 * quantities, committing only at the end. A line counts as ordered when its 数量 or 散数 is positive
 * and finite, the condition kOrderedLines shares between the checks and the copy.
 */
#include "orders/ordersave.h"

#include "customers/customerstore.h"
#include "db/database.h"
#include "db/history.h"
#include "orders/lineamounts.h"
#include "orders/numbering.h"

#include <QLocale>

namespace {

// "< 1e308" leaves out NaN and infinity, which PostgreSQL sorts above every number.
const QString kOrderedLines = QStringLiteral(
    "((cust_sp.数量 > 0 AND cust_sp.数量 < 1e308) OR (cust_sp.散数 > 0 AND cust_sp.散数 < 1e308)) AND cust_sp.客户名称 = :kmc");

// The columns an order line takes over from its working-list row.
const QString kLineColumns = QStringLiteral(
    "id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 折扣, 金额, 备注, 散数, 散数单价, 税率, 含税单价, 税额, "
    "单位数量, 散数单位, 采购单号, 客户名称, 内容, 要求, 类别");

} // namespace

// OrderRefusal::None, or any value the switch does not name, gives an empty string.
QString refusalMessage(OrderRefusal refusal)
{
    switch (refusal) {
    case OrderRefusal::NoDeliveryDate:
        return QStringLiteral("交货日期不能为空!");
    case OrderRefusal::NoSalesman:
        return QStringLiteral("业务员不能为空!");
    case OrderRefusal::NoQuantity:
        return QStringLiteral("制作数量不能为零!");
    case OrderRefusal::CustomerChanged:
        return QStringLiteral("该客户已被另一台电脑删除或改名，业务单没有保存。\n请在客户树中重新选择客户。");
    case OrderRefusal::QuantitiesGone:
        return QStringLiteral(
            "制作项目的数量已被另一台电脑保存或清除，业务单没有保存。\n请核对清单，重新输入数量后再保存。");
    case OrderRefusal::None:
        break;
    }
    return {};
}

// The order of the checks decides which message the user sees first: delivery date, then whether
// the customer still exists, then the salesman, then the quantities.
OrderRefusal OrderSaver::check(const NewOrder &order)
{
    if (order.deliveryDateText.trimmed().isEmpty())
        return OrderRefusal::NoDeliveryDate;
    // The salesman is read from the stored cust row, not from the order, so only a value already
    // written to cust passes.
    const QVariant salesman =
        m_db.scalar(QStringLiteral("SELECT COALESCE(业务员, '') FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), order.customerId}});
    // An invalid result means no cust row has this psid, which is reported as a deleted or renamed
    // customer.
    if (!salesman.isValid())
        return OrderRefusal::CustomerChanged;
    if (salesman.toString().trimmed().isEmpty())
        return OrderRefusal::NoSalesman;
    const int lines = m_db.scalar(QStringLiteral("SELECT count(*) FROM cust_sp WHERE ") + kOrderedLines,
                                  {{QStringLiteral("kmc"), order.customerName}})
                          .toInt();
    if (lines == 0)
        return OrderRefusal::NoQuantity;
    return OrderRefusal::None;
}

QString OrderSaver::previewNumber(const QString &displayed)
{
    Transaction t(m_db);
    // The save may confirm a different number if another workstation saves in between.
    const QString number = m_numbering.ConfirmOrderNumber(displayed);
    // Only a look: nothing is kept.
    return number;
}

OrderRefusal OrderSaver::recheck(const NewOrder &order)
{
    // The locks hold until the save commits: another workstation's save of this list, or a
    // rename or removal of the customer, waits for it (SQLite's write lock does the same).
    const QVariant name =
        m_db.scalar(QStringLiteral("SELECT COALESCE(客户名称, '') FROM cust WHERE psid = :id") +
                        m_db.dialect().forUpdate(),
                    {{QStringLiteral("id"), order.customerId}});
    // The name must match exactly, because the name, not the id, selects the working list; a
    // renamed customer would otherwise leave its lines behind.
    if (!name.isValid() || name.toString() != order.customerName)
        return OrderRefusal::CustomerChanged;
    // Locks every ordered line; no row means another save or a clear has already taken the
    // quantities.
    SqlQuery lines(m_db, QStringLiteral("SELECT id FROM cust_sp WHERE ") + kOrderedLines +
                             m_db.dialect().forUpdate());
    lines.bind({{QStringLiteral("kmc"), order.customerName}}).exec();
    if (!lines.next())
        return OrderRefusal::QuantitiesGone;
    return OrderRefusal::None;
}

SavedOrder OrderSaver::save(const NewOrder &order, const QString &displayed)
{
    Transaction t(m_db);
    SavedOrder saved;
    // The recheck comes before the number is confirmed, so a refusal leaves both the counter and
    // the tables untouched.
    saved.refusal = recheck(order);
    if (saved.refusal != OrderRefusal::None)
        return saved;
    saved.number = m_numbering.ConfirmOrderNumber(displayed);

    // INSERT … SELECT copies the header columns straight from the cust row as it stands at save
    // time; address and phone come from CustomerStore's expressions over cust. 日期 gets the text
    // date and 日期2 the day's start. 选择 and 业务选择 both get false through :f.
    m_db.exec(
        QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 送货地址, 联系电话, 联系人, 开单人员, 发货方式, "
                       "付款方式, 业务员, 备注, "
                       "录入人员, 录入时间, 日期, 日期2, 交货日期, 状态, 选择, 业务选择) "
                       "SELECT :no, 客户名称, %1, %2, 联系人, 开单人员, 发货方式, 付款方式, 业务员, 备注, "
                       ":who, :at, :day, :day2, :due, :state, :f, :f FROM cust WHERE psid = :id")
            .arg(CustomerStore::address(QStringLiteral("cust")),
                 CustomerStore::phone(QStringLiteral("cust"))),
        {{QStringLiteral("no"), saved.number},
         {QStringLiteral("who"), order.enteredBy},
         {QStringLiteral("at"), QLocale().toString(order.now, QLocale::ShortFormat)},
         {QStringLiteral("day"), order.orderDateText},
         {QStringLiteral("day2"), order.orderDate.startOfDay()},
         {QStringLiteral("due"), order.deliveryDateText},
         {QStringLiteral("state"), order.printed ? QStringLiteral("已打印") : QStringLiteral("未打印")},
         {QStringLiteral("f"), false},
         {QStringLiteral("id"), order.customerId}});

    const QVariantMap byName{{QStringLiteral("kmc"), order.customerName}};
    QVariantMap lineParams = byName;
    lineParams.insert(QStringLiteral("no"), saved.number);
    // The column list is used twice so the target and source columns line up one to one; ORDER BY
    // cust_sp.id keeps the working list's order.
    m_db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, %1) SELECT :no, %1 FROM cust_sp WHERE %2 ORDER BY cust_sp.id")
                  .arg(kLineColumns, kOrderedLines),
              lineParams);

    saved.total = roundCents(m_db.scalar(QStringLiteral("SELECT SUM(金额) FROM shdsp WHERE 送货单号 = :no"),
                                         {{QStringLiteral("no"), saved.number}})
                                 .toDouble());
    m_db.exec(QStringLiteral("UPDATE shd SET 总金额 = :t, 大写金额 = :c WHERE 送货单号 = :no"),
              {{QStringLiteral("t"), saved.total},
               {QStringLiteral("c"), orderTotalInWords(saved.total)},
               {QStringLiteral("no"), saved.number}});

    // The counter moves only after the header and lines are written, inside the same transaction.
    m_numbering.AdvanceOrderCounter();
    // A created entry with no earlier state and the state the header was given.
    History::record(m_db, {History::order,
                           saved.number,
                           History::created,
                           QStringLiteral("状态"),
                           {},
                           order.printed ? QStringLiteral("已打印") : QStringLiteral("未打印")});

    // The quantities of every row of the customer are cleared, not just the ordered rows, so the
    // list is ready for the next order.
    m_db.exec(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = NULL, 税额 = NULL, 金额 = NULL WHERE 客户名称 = :kmc"),
              byName);
    // With deleteWorkingList the rows are removed outright after clearing.
    if (order.deleteWorkingList)
        m_db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :kmc"), byName);
    t.commit();
    return saved;
}
