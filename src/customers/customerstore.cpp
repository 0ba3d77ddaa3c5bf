/*
 * Builds the SQL for the customer register and runs its reads and writes. The amounts() subquery
 * totals 总金额 and the owed expression over the shd orders of each 客户名称. Views of the register get
 * those totals joined onto cust by name, with the address and telephone falling back to the older
 * columns, and wrap the result again for filtering. Customers that share a 客户名称 therefore share
 * the same totals. save writes form values through a TableSource that was read earlier,
 * storeChangedAmounts copies the totals into cust's own columns, and credit compares a limit with
 * the debt.
 */
#include "customers/customerstore.h"

#include "db/database.h"
#include "db/schema.h"
#include "list/tablesource.h"
#include "money/cents.h"
#include "money/ordermoney.h"

#include <QSqlRecord>

namespace {

// Per customer name: what its orders sold and what they still owe, as every money window
// counts them (voided orders sell nothing; paid ones owe nothing).
QString amounts()
{
    // The two .arg values fill %1 with the sale filter and %2 with the owed expression; an order
    // whose 总金额 is NULL adds 0 rather than making the sum NULL.
    return QStringLiteral("SELECT 客户名称 AS kh, SUM(COALESCE(总金额, 0)) AS jy, SUM(%2) AS qk FROM shd WHERE %1 "
                          "GROUP BY 客户名称")
        .arg(OrderMoney::isSale(), OrderMoney::owed());
}

// cust with its two amounts taken from the orders instead of the stored ones.
QString customersWithAmounts()
{
    // Lists every cust column except the two amounts, so the computed ones below take their place
    // under the same names and the result keeps cust's column set.
    QStringList columns;
    for (const ColumnDef &c : Schema::table(QStringLiteral("cust"))->columns)
        if (c.name != QStringLiteral("交易金额") && c.name != QStringLiteral("欠款金额"))
            columns << QStringLiteral("c.") + c.name;
    // The LEFT JOIN keeps customers with no orders; a name that matches no order gets NULL sums,
    // which COALESCE turns into 0 for both amounts.
    return QStringLiteral("SELECT %1, COALESCE(a.jy, 0) AS 交易金额, COALESCE(a.qk, 0) AS 欠款金额 FROM cust c "
                          "LEFT JOIN (%2) a ON a.kh = c.客户名称")
        .arg(columns.join(QStringLiteral(", ")), amounts());
}

} // namespace

// Built once; save walks this list, so a column not named here is never written from the form.
const QStringList &CustomerStore::formFields()
{
    static const QStringList fields{
        QStringLiteral("客户编号"), QStringLiteral("客户简称"), QStringLiteral("英文名称"), QStringLiteral("送货地址"),
        QStringLiteral("联系电话"), QStringLiteral("传真"),     QStringLiteral("手机"),     QStringLiteral("联系人"),
        QStringLiteral("QQ"),       QStringLiteral("MSN"),      QStringLiteral("邮箱"),     QStringLiteral("邮编"),
        QStringLiteral("客户状态"), QStringLiteral("付款方式"), QStringLiteral("信用等级"), QStringLiteral("重要级别"),
        QStringLiteral("客户类型"), QStringLiteral("客户级别"), QStringLiteral("客户来源"), QStringLiteral("责任业务员"),
        QStringLiteral("信用额度"), QStringLiteral("主要业务"), QStringLiteral("无效客户")};
    return fields;
}

// attributeLists passes this list to distinctTexts, which returns one list per column in the same
// order, so index i of the result belongs to entry i here.
const QStringList &CustomerStore::attributeFields()
{
    static const QStringList fields{QStringLiteral("客户状态"), QStringLiteral("付款方式"), QStringLiteral("信用等级"),
                                    QStringLiteral("重要级别"), QStringLiteral("客户类型"), QStringLiteral("客户级别"),
                                    QStringLiteral("客户来源")};
    return fields;
}

namespace {

// The record form keeps a customer's address in 送货地址 and its telephone in 联系电话. A
// customer entered before may hold them only in 客户地址 and 电话; those stand in while the
// form's columns are empty, wherever the address and telephone are shown or searched.
QString contactColumns(const QString &from)
{
    // Walks cust's schema columns in order and keeps each name as its output alias, so consumers
    // see exactly cust's columns; 客户地址 and 电话 stay in the result as themselves.
    QStringList columns;
    for (const ColumnDef &c : Schema::table(QStringLiteral("cust"))->columns) {
        if (c.name == QStringLiteral("送货地址"))
            columns << CustomerStore::address(from) + QStringLiteral(" AS 送货地址");
        else if (c.name == QStringLiteral("联系电话"))
            columns << CustomerStore::phone(from) + QStringLiteral(" AS 联系电话");
        else
            columns << from + QLatin1Char('.') + c.name;
    }
    return columns.join(QStringLiteral(", "));
}

// What the register shows of every customer: its amounts, and the address and telephone as
// the form writes them.
QString customersShown()
{
    // The inner query computes the amounts from plain c.columns, and this outer one applies the
    // contact fallback over its alias w, which already carries the computed 交易金额 and 欠款金额.
    return QStringLiteral("SELECT %1 FROM (%2) AS w")
        .arg(contactColumns(QStringLiteral("w")), customersWithAmounts());
}

} // namespace

QString CustomerStore::address(const QString &alias)
{
    // NULLIF makes an empty string count as missing too: 送货地址 '' with 客户地址 'X' gives 'X', as does
    // 送货地址 NULL.
    return QStringLiteral("COALESCE(NULLIF(%1.送货地址, ''), %1.客户地址)").arg(alias);
}

QString CustomerStore::phone(const QString &alias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.联系电话, ''), %1.电话)").arg(alias);
}

ListQuery CustomerStore::browseQuery()
{
    ListQuery q;
    // Wrapped once more as k so filters and ordering can name the computed and fallback columns as
    // plain columns.
    q.select = QStringLiteral("SELECT * FROM (%1) AS k").arg(customersShown());
    q.table = QStringLiteral("cust");
    q.key = QStringLiteral("psid");
    q.orderBy = QStringLiteral("客户简称");
    ListFilter smart = ListFilter::smart(
        QStringLiteral("znedit"), QStringLiteral("智能查询："),
        {QStringLiteral("客户编号"), QStringLiteral("客户简称"), QStringLiteral("客户名称"),
         QStringLiteral("英文名称"), QStringLiteral("送货地址"), QStringLiteral("交易金额"),
         QStringLiteral("欠款金额"), QStringLiteral("联系电话"), QStringLiteral("传真"),
         QStringLiteral("联系人"),   QStringLiteral("手机"),     QStringLiteral("邮箱"),
         QStringLiteral("QQ"),       QStringLiteral("MSN"),      QStringLiteral("邮编"),
         QStringLiteral("客户状态"), QStringLiteral("付款方式"), QStringLiteral("信用等级"),
         QStringLiteral("重要级别"), QStringLiteral("客户类型"), QStringLiteral("信用额度"),
         QStringLiteral("客户级别"), QStringLiteral("客户来源"), QStringLiteral("责任业务员"),
         QStringLiteral("主要业务"), QStringLiteral("无效客户"), QStringLiteral("备注")});
    smart.textColumns = {QStringLiteral("交易金额"), QStringLiteral("欠款金额"), QStringLiteral("信用额度"),
                         QStringLiteral("无效客户"), QStringLiteral("主要业务")};
    smart.span = 2;
    q.filters << smart;
    return q;
}

ListStatement CustomerStore::debtors()
{
    // Debts under half a cent count as settled: 0.004 is left out, 0.01 is listed, and a negative
    // balance never is.
    return {QStringLiteral("SELECT * FROM (%1) AS k WHERE 欠款金额 >= 0.005").arg(customersShown()),
            {},
            QStringLiteral("欠款金额 DESC"),
            QStringLiteral("psid")};
}

ListStatement CustomerStore::customer(int psid)
{
    return {QStringLiteral("SELECT * FROM (%1) AS k WHERE psid = :psid").arg(customersShown()),
            {{QStringLiteral("psid"), psid}},
            QStringLiteral("客户简称"),
            QStringLiteral("psid")};
}

QVariantMap CustomerStore::record(int psid)
{
    SqlQuery q(
        m_db,
        QStringLiteral("SELECT %1 FROM cust WHERE psid = :psid").arg(contactColumns(QStringLiteral("cust"))));
    q.bind(QStringLiteral("psid"), psid).exec();
    QVariantMap values;
    // An empty map tells the caller that no row has this psid.
    if (!q.next())
        return values;
    const QSqlRecord r = q.raw().record();
    // Keys come from the result's field names, which contactColumns kept equal to cust's column
    // names.
    for (int i = 0; i < r.count(); ++i)
        values.insert(r.fieldName(i), q.value(i));
    return values;
}

TableRows CustomerStore::recordRows(int psid)
{
    return {QStringLiteral("cust"), QStringLiteral("psid = :psid"), {{QStringLiteral("psid"), psid}}, {}};
}

void CustomerStore::save(TableSource &record, const QVariantMap &values)
{
    // Zero rows means the customer's row was gone when the form was read, so nothing can be
    // written.
    if (record.rowCount() != 1)
        throw DbError(QStringLiteral("这个客户已被删除，不能保存。"));
    for (const QString &name : formFields()) {
        // A field missing from values keeps the value read earlier.
        if (!values.contains(name))
            continue;
        const int field = record.fields().indexOf(name);
        QString refusal;
        // The first refused value reverts row 0, which drops the values already set in this loop,
        // so no part of the form is kept; without a reason from setValue the message names the
        // field.
        if (!record.setValue(0, field, values.value(name), nullptr, &refusal)) {
            record.revert(0);
            throw DbError(refusal.isEmpty() ? QStringLiteral("%1 的内容不对，没有保存。").arg(name)
                                            : refusal);
        }
    }
    try {
        // RowRefused is caught first and rethrown untouched, so the revert below applies only to
        // other DbErrors and the refused row stays as it now is.
        record.write({0});
    } catch (const RowRefused &) {
        throw;
    } catch (const DbError &) {
        record.revert(0);
        throw;
    }
}

QList<QStringList> CustomerStore::attributeLists()
{
    return m_db.distinctTexts(QStringLiteral("客户属性"), attributeFields());
}

QStringList CustomerStore::staffNames()
{
    return m_db.distinctTexts(QStringLiteral("ygzl"), QStringLiteral("员工姓名"));
}

int CustomerStore::storeChangedAmounts()
{
    // Read first, without a lock that keeps others from writing: which customers' stored
    // amounts differ from the orders' (one never stored differs from 0).
    SqlQuery changed(m_db, QStringLiteral("SELECT c.psid FROM cust c LEFT JOIN (%1) a ON a.kh = c.客户名称 "
                                          "WHERE c.交易金额 IS NULL OR c.欠款金额 IS NULL "
                                          "OR ABS(c.交易金额 - COALESCE(a.jy, 0)) >= 0.005 "
                                          "OR ABS(c.欠款金额 - COALESCE(a.qk, 0)) >= 0.005")
                               .arg(amounts()));
    // With the 0.005 tolerance, a stored 10.00 against orders totalling 10.004 is not counted as
    // changed.
    changed.exec();
    QList<int> customers;
    while (changed.next())
        customers << changed.value(0).toInt();
    if (customers.isEmpty())
        return 0;
    // The amounts are taken from the orders again as each row is written, so that an order
    // saved meanwhile on another workstation is counted.
    Transaction t(m_db);
    // The subqueries name the order table o, so the sale filter and owed expression are given that
    // alias to qualify their columns; a customer left with no orders is written as 0.
    SqlQuery write(m_db,
                   QStringLiteral("UPDATE cust SET "
                                  "交易金额 = COALESCE((SELECT SUM(COALESCE(o.总金额, 0)) FROM shd o "
                                  "WHERE o.客户名称 = cust.客户名称 AND %1), 0), "
                                  "欠款金额 = COALESCE((SELECT SUM(%2) FROM shd o "
                                  "WHERE o.客户名称 = cust.客户名称 AND %1), 0) WHERE psid = :id")
                       .arg(OrderMoney::isSale(QStringLiteral("o")), OrderMoney::owed(QStringLiteral("o"))));
    // One SqlQuery for every customer lets it prepare the UPDATE once and only rebind :id.
    for (const int psid : std::as_const(customers))
        write.bind(QStringLiteral("id"), psid).exec();
    // If any UPDATE throws, commit is never reached and the Transaction's destructor rolls back,
    // so either all the customers are written or none is.
    t.commit();
    return int(customers.size());
}

std::optional<CustomerStore::Credit> CustomerStore::credit(const QString &customerName)
{
    // If several rows share the name, the largest limit counts; the value is turned into cents.
    const qint64 limit = Cents::of(m_db.scalar(QStringLiteral("SELECT MAX(信用额度) FROM cust WHERE 客户名称 = :kh"),
                                               {{QStringLiteral("kh"), customerName}}));
    // A limit of zero or less means the customer gets no credit check.
    if (limit <= 0)
        return std::nullopt;
    // Sums the owed expression over every shd row with this name.
    const qint64 owed = Cents::of(m_db.scalar(QStringLiteral("SELECT SUM(%1) FROM shd WHERE 客户名称 = :kh").arg(OrderMoney::owed()),
                                              {{QStringLiteral("kh"), customerName}}));
    return Credit{limit, owed};
}
