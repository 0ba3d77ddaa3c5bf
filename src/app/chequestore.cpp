/*
 * Reads and writes rows of table zp for the cheque window. Every method goes through the column
 * list from fields(), so a cheque travels as a hash from column name to value in both directions.
 * cheque() selects those columns by 编号; insert() binds named parameters p0, p1, … in column order
 * and gets the new 编号 back from RETURNING. update() reports whether exactly one row changed, and
 * remove() deletes by 编号.
 */
#include "app/chequestore.h"

#include "db/database.h"

namespace {

QString param(int i)
{
    // Parameters are named by position (p0, p1, …), not by the column names.
    return QStringLiteral("p%1").arg(i);
}

} // namespace

QStringList ChequeStore::fields()
{
    // The order matters: cheque() reads result values by index in this order, and insert() and
    // update() number their parameters by it.
    return {QStringLiteral("银行名称"),  QStringLiteral("日期年大"),   QStringLiteral("日期月大"),
            QStringLiteral("日期日大"),  QStringLiteral("付款行名称"), QStringLiteral("出票人帐号"),
            QStringLiteral("金额大写"),  QStringLiteral("金额小写"),   QStringLiteral("存根银行"),
            QStringLiteral("附加信息1"), QStringLiteral("附加信息2"),  QStringLiteral("附加信息3"),
            QStringLiteral("日期年小"),  QStringLiteral("日期月小"),   QStringLiteral("日期日小"),
            QStringLiteral("收款人"),    QStringLiteral("用途"),       QStringLiteral("单位主管"),
            QStringLiteral("会计"),      QStringLiteral("币别")};
}

ListQuery ChequeStore::listQuery()
{
    ListQuery q;
    // The list selects every column of zp, sorted and keyed by 编号.
    q.select = QStringLiteral("SELECT * FROM zp");
    q.orderBy = QStringLiteral("编号");
    q.key = QStringLiteral("编号");
    q.table = QStringLiteral("zp");
    return q;
}

ChequeStore::Cheque ChequeStore::cheque(const QVariant &id)
{
    SqlQuery q(m_db,
               QStringLiteral("SELECT %1 FROM zp WHERE 编号 = :id").arg(fields().join(QStringLiteral(", "))));
    q.bind(QStringLiteral("id"), id).exec();
    Cheque c;
    // No matching row leaves the hash empty, so every lookup in it gives an empty QVariant.
    if (q.next())
        for (int i = 0; i < fields().size(); ++i)
            c.insert(fields().at(i), q.value(i));
    return c;
}

int ChequeStore::insert(const Cheque &cheque)
{
    const QStringList columns = fields();
    QStringList names;
    QVariantMap params;
    for (int i = 0; i < columns.size(); ++i) {
        names << QLatin1Char(':') + param(i);
        // A column missing from the hash is bound as an empty QVariant.
        params.insert(param(i), cheque.value(columns.at(i)));
    }
    // RETURNING 编号 gives the key the database assigned, read back as an int.
    return m_db
        .scalar(QStringLiteral("INSERT INTO zp (%1) VALUES (%2) RETURNING 编号")
                    .arg(columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))),
                params)
        .toInt();
}

bool ChequeStore::update(const QVariant &id, const Cheque &cheque)
{
    const QStringList columns = fields();
    QStringList sets;
    QVariantMap params{{QStringLiteral("id"), id}};
    for (int i = 0; i < columns.size(); ++i) {
        sets << columns.at(i) + QStringLiteral(" = :") + param(i);
        params.insert(param(i), cheque.value(columns.at(i)));
    }
    // A count of 0 means no row has that 编号 any more, which callers treat as a cheque deleted
    // elsewhere.
    return m_db.execCount(
               QStringLiteral("UPDATE zp SET %1 WHERE 编号 = :id").arg(sets.join(QStringLiteral(", "))),
               params) == 1;
}

void ChequeStore::remove(const QVariant &id)
{
    // Removing an 编号 that no longer exists is not reported here.
    m_db.exec(QStringLiteral("DELETE FROM zp WHERE 编号 = :id"), {{QStringLiteral("id"), id}});
}
