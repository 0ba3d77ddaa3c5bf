#include "money/writeoffstore.h"

#include "db/database.h"
#include "money/cents.h"

#include <QSet>

namespace {

// Open by at least a cent: a difference that rounds to no cent is settled.
const QString kOrderOpen = QStringLiteral("ABS(COALESCE(总金额, 0) - COALESCE(已收金额, 0)) >= 0.005");
const QString kReceiptOpen = QStringLiteral("ABS(COALESCE(金额, 0) - COALESCE(已核销, 0)) >= 0.005");
const QString kPaid = QStringLiteral("已收款");
const QString kUsedUp = QStringLiteral("已核销");

struct Side
{
    QVariant key;
    qint64 amount = 0; // order total / receipt amount
    qint64 done = 0;   // received / written off
    qint64 open() const { return amount - done; }
};

} // namespace

ListQuery WriteOffStore::customersQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT DISTINCT 客户名称 FROM shd");
    q.where = kOrderOpen;
    q.table = QStringLiteral("shd");
    q.orderBy = QStringLiteral("客户名称");
    q.key = QStringLiteral("客户名称");
    return q;
}

ListStatement WriteOffStore::openCustomers()
{
    return {QStringLiteral("SELECT DISTINCT 客户名称 FROM shd WHERE ") + kOrderOpen, {}, QStringLiteral("客户名称"),
            QStringLiteral("客户名称")};
}

ListStatement WriteOffStore::openOrders(const QString &customer)
{
    return {QStringLiteral("SELECT psid, 送货单号, 总金额, 已收金额 FROM shd WHERE 客户名称 = :kh AND ") + kOrderOpen,
            {{QStringLiteral("kh"), customer}},
            QStringLiteral("送货单号"),
            QStringLiteral("psid")};
}

ListStatement WriteOffStore::openReceipts(const QString &customer)
{
    return {QStringLiteral("SELECT 编号, 日期, 金额, 已核销 FROM ywsk WHERE 客户名称 = :kh AND ") + kReceiptOpen,
            {{QStringLiteral("kh"), customer}},
            QStringLiteral("日期, 编号"),
            QStringLiteral("编号")};
}

QStringList WriteOffStore::openCustomerNames()
{
    const ListStatement s = openCustomers();
    SqlQuery q(m_db, s.select + QStringLiteral(" ORDER BY ") + s.orderBy);
    q.exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

int WriteOffStore::settleCustomer(const QString &customer, bool *moreToSettle)
{
    Transaction t(m_db);
    const QVariantMap p{{QStringLiteral("kh"), customer}};
    const QString lock = m_db.dialect().forUpdate();
    // Orders first, then receipts, on every workstation: two runs never wait on each other
    // in opposite orders.
    QList<Side> orders;
    {
        SqlQuery q(m_db, QStringLiteral("SELECT psid, 总金额, 已收金额 FROM shd WHERE 客户名称 = :kh AND COALESCE(总金额, 0) > "
                                        "COALESCE(已收金额, 0) ORDER BY 送货单号") +
                             lock);
        q.bind(p).exec();
        while (q.next()) {
            const Side o{q.value(0), Cents::of(q.value(1)), Cents::of(q.value(2))};
            if (o.open() > 0)
                orders << o;
        }
    }
    QList<Side> receipts;
    {
        SqlQuery q(m_db, QStringLiteral("SELECT 编号, 金额, 已核销 FROM ywsk WHERE 客户名称 = :kh AND COALESCE(金额, 0) > "
                                        "COALESCE(已核销, 0) ORDER BY 日期, 编号") +
                             lock);
        q.bind(p).exec();
        while (q.next()) {
            const Side r{q.value(0), Cents::of(q.value(1)), Cents::of(q.value(2))};
            if (r.open() > 0)
                receipts << r;
        }
    }

    const int n = int(qMin(orders.size(), receipts.size()));
    int ordersLeft = int(orders.size()) - n;
    int receiptsLeft = int(receipts.size()) - n;
    for (int i = 0; i < n; ++i) {
        const Side &o = orders.at(i);
        const Side &r = receipts.at(i);
        const qint64 moved = qMin(o.open(), r.open());
        const bool orderPaid = moved == o.open();
        const bool receiptUsed = moved == r.open();
        QVariantMap order{{QStringLiteral("k"), o.key}, {QStringLiteral("ysje"), Cents::amount(o.done + moved)}};
        QString orderSql = QStringLiteral("UPDATE shd SET 已收金额 = :ysje");
        if (orderPaid) {
            orderSql += QStringLiteral(", 状态 = :zt");
            order.insert(QStringLiteral("zt"), kPaid);
        } else {
            ++ordersLeft;
        }
        m_db.exec(orderSql + QStringLiteral(" WHERE psid = :k"), order);
        QVariantMap receipt{{QStringLiteral("k"), r.key}, {QStringLiteral("yhx"), Cents::amount(r.done + moved)}};
        QString receiptSql = QStringLiteral("UPDATE ywsk SET 已核销 = :yhx");
        if (receiptUsed) {
            receiptSql += QStringLiteral(", 状态 = :zt");
            receipt.insert(QStringLiteral("zt"), kUsedUp);
        } else {
            ++receiptsLeft;
        }
        m_db.exec(receiptSql + QStringLiteral(" WHERE 编号 = :k"), receipt);
    }
    t.commit();
    if (moreToSettle)
        *moreToSettle = ordersLeft > 0 && receiptsLeft > 0;
    return n;
}

WriteOffStore::Outcome WriteOffStore::settleAll(const std::function<bool(int, int)> &progress)
{
    Outcome outcome;
    const QStringList customers = openCustomerNames();
    // Most customers owe without having paid anything ahead: they need no transaction.
    QSet<QString> paying;
    {
        SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT 客户名称 FROM ywsk WHERE ") + kReceiptOpen);
        q.exec();
        while (q.next())
            paying.insert(q.value(0).toString());
    }
    for (const QString &customer : customers) {
        if (paying.contains(customer)) {
            bool more = false;
            outcome.pairs += settleCustomer(customer, &more);
            outcome.moreToSettle = outcome.moreToSettle || more;
        }
        ++outcome.customers;
        if (progress && !progress(outcome.customers, int(customers.size()))) {
            outcome.cancelled = outcome.customers < customers.size();
            break;
        }
    }
    return outcome;
}
