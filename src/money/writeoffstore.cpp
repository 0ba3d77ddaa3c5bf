/*
 * Settles customers' open orders against their open receipts by moving money a receipt has not yet
 * written off onto what an order has not yet received. settleAll walks the customers with an open
 * order and settles only those who also have an open receipt. For each such customer,
 * settleCustomer runs one transaction: it reads and locks the rows, pairs orders with receipts one
 * to one, and for each pair updates both rows, records the pair through recordPair and writes
 * history. One pass moves at most one pair per order and per receipt, so moreToSettle tells the
 * caller whether another pass could move more.
 */
#include "money/writeoffstore.h"

#include "db/database.h"
#include "db/history.h"
#include "money/cents.h"
#include "money/ordermoney.h"
#include "rules/staterules.h"

#include <QDateTime>
#include <QSet>

namespace {

// An order takes part while it owes (voided and paid orders owe nothing); a receipt while a
// cent or more of it is not written off. A difference that rounds to no cent is settled.
QString orderOpen()
{
    return OrderMoney::owes();
}
const QString kReceiptOpen = QStringLiteral("COALESCE(金额, 0) - COALESCE(已核销, 0) >= 0.005");

// One order or receipt as read for settling, with its money in cents. open() is what is left to
// move; for example, a total of 10000 with 2500 received leaves 7500.
struct Side
{
    QVariant key;
    qint64 amount = 0; // order total / receipt amount
    qint64 done = 0;   // received / written off
    QString number;    // the order's number
    QString state;     // 状态, as the history tells it
    qint64 open() const { return amount - done; }
};

} // namespace

ListQuery WriteOffStore::customersQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT DISTINCT 客户名称 FROM shd");
    q.where = orderOpen();
    q.table = QStringLiteral("shd");
    q.orderBy = QStringLiteral("客户名称");
    q.key = QStringLiteral("客户名称");
    return q;
}

ListStatement WriteOffStore::openCustomers()
{
    return {QStringLiteral("SELECT DISTINCT 客户名称 FROM shd WHERE ") + orderOpen(),
            {},
            QStringLiteral("客户名称"),
            QStringLiteral("客户名称")};
}

ListStatement WriteOffStore::openOrders(const QString &customer)
{
    return {QStringLiteral("SELECT psid, 送货单号, 总金额, 已收金额 FROM shd WHERE 客户名称 = :kh AND ") +
                orderOpen(),
            {{QStringLiteral("kh"), customer}},
            QStringLiteral("送货单号"),
            QStringLiteral("psid")};
}

ListStatement WriteOffStore::openReceipts(const QString &customer)
{
    // Receipts come oldest first, the same order settleCustomer pairs them in.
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
        SqlQuery q(m_db,
                   QStringLiteral(
                       "SELECT psid, 总金额, 已收金额, 送货单号, 状态 FROM shd WHERE 客户名称 = :kh AND ") +
                       orderOpen() + QStringLiteral(" ORDER BY 送货单号") + lock);
        q.bind(p).exec();
        while (q.next()) {
            const Side o{q.value(0), Cents::of(q.value(1)), Cents::of(q.value(2)), q.value(3).toString(),
                         q.value(4).toString()};
            // Only rows with at least one cent open after conversion to cents take part in the
            // pairing.
            if (o.open() > 0)
                orders << o;
        }
    }
    QList<Side> receipts;
    {
        SqlQuery q(m_db,
                   QStringLiteral("SELECT 编号, 金额, 已核销, 状态 FROM ywsk WHERE 客户名称 = :kh AND ") +
                       kReceiptOpen + QStringLiteral(" ORDER BY 日期, 编号") + lock);
        q.bind(p).exec();
        while (q.next()) {
            const Side r{q.value(0), Cents::of(q.value(1)), Cents::of(q.value(2)), {}, q.value(3).toString()};
            if (r.open() > 0)
                receipts << r;
        }
    }

    // Orders and receipts are paired by position: the first order by number with the oldest
    // receipt, the second with the second, and so on, giving n pairs. For example, orders open
    // 10000 and 5000 with one receipt open 3000 make one pair.
    const int n = int(qMin(orders.size(), receipts.size()));
    // These count what stays open after this pass: the rows left unpaired now, plus every paired
    // side the loop leaves with money still open.
    int ordersLeft = int(orders.size()) - n;
    int receiptsLeft = int(receipts.size()) - n;
    for (int i = 0; i < n; ++i) {
        const Side &o = orders.at(i);
        const Side &r = receipts.at(i);
        // The smaller open side is moved, so at least one side of the pair closes, and both close
        // when they are equal.
        const qint64 moved = qMin(o.open(), r.open());
        const bool orderPaid = moved == o.open();
        const bool receiptUsed = moved == r.open();
        // Each statement carries what it read: the order still owes and has received what it
        // had, the receipt has what it had written off; anything else is another
        // workstation's change, and the customer's whole run is undone.
        QVariantMap order{{QStringLiteral("k"), o.key},
                          {QStringLiteral("ysje"), Cents::amount(o.done + moved)},
                          {QStringLiteral("was"), Cents::amount(o.done)}};
        QString orderSql = QStringLiteral("UPDATE shd SET 已收金额 = :ysje");
        if (orderPaid) {
            orderSql += QStringLiteral(", 状态 = :zt");
            order.insert(QStringLiteral("zt"), States::paid);
        } else {
            ++ordersLeft;
        }
        // The update has to touch exactly one row. None means the order closed, or its received
        // amount changed, after it was read; the thrown error then keeps commit from being
        // reached.
        if (m_db.execCount(orderSql + QStringLiteral(" WHERE psid = :k AND ") + orderOpen() +
                               QStringLiteral(" AND ABS(COALESCE(已收金额, 0) - :was) < 0.005"),
                           order) != 1)
            throw DbError(
                QStringLiteral("业务单 %1 已在其他电脑上修改，核销没有完成，请再按自动核销。").arg(o.number));
        QVariantMap receipt{{QStringLiteral("k"), r.key},
                            {QStringLiteral("yhx"), Cents::amount(r.done + moved)},
                            {QStringLiteral("was"), Cents::amount(r.done)}};
        QString receiptSql = QStringLiteral("UPDATE ywsk SET 已核销 = :yhx");
        if (receiptUsed) {
            receiptSql += QStringLiteral(", 状态 = :zt");
            receipt.insert(QStringLiteral("zt"), States::receiptUsedUp);
        } else {
            ++receiptsLeft;
        }
        // The receipt is checked only on its written-off amount, which must lie within half a cent
        // of what was read.
        if (m_db.execCount(receiptSql +
                               QStringLiteral(" WHERE 编号 = :k AND ABS(COALESCE(已核销, 0) - :was) < 0.005"),
                           receipt) != 1)
            throw DbError(QStringLiteral("收款记录已在其他电脑上修改，核销没有完成，请再按自动核销。"));
        // The pair's row in hxmx is what ordersPaidBy later reads back for the receipt.
        recordPair(o.number, r.key, moved);
        const QString receiptKey = r.key.toString();
        // Each side gets a history entry naming the other side, with its old and new amount as
        // text.
        History::record(m_db, {History::order, o.number, History::writtenOff,
                               History::receipt + QLatin1Char(' ') + receiptKey, Cents::text(o.done),
                               Cents::text(o.done + moved)});
        History::record(m_db, {History::receipt, receiptKey, History::writtenOff,
                               History::order + QLatin1Char(' ') + o.number, Cents::text(r.done),
                               Cents::text(r.done + moved)});
        // A state change is recorded from the state as it was read to the state just written.
        if (orderPaid)
            History::record(m_db, {History::order, o.number, History::stateChanged, QStringLiteral("状态"),
                                   o.state, States::paid});
        if (receiptUsed)
            History::record(m_db, {History::receipt, receiptKey, History::stateChanged,
                                   QStringLiteral("状态"), r.state, States::receiptUsedUp});
    }
    // The commit comes only after every pair is written; an error thrown above skips it.
    t.commit();
    // For example, one order open 10000 and receipts open 3000 and 20000 give one pair that moves
    // 3000. The order stays open and the second receipt was unpaired, so both counts are 1, and a
    // further pass would move the order's 7000 from that receipt.
    if (moreToSettle)
        *moreToSettle = ordersLeft > 0 && receiptsLeft > 0;
    // The result is the number of pairs settled, not an amount.
    return n;
}

// The amount comes in as cents and is stored as a money amount; a later pair for the same order
// and receipt adds to the existing row instead of adding a second one.
void WriteOffStore::recordPair(const QString &orderNumber, const QVariant &receipt, qint64 cents)
{
    const QVariantMap pair{{QStringLiteral("n"), orderNumber},
                           {QStringLiteral("r"), receipt},
                           {QStringLiteral("je"), Cents::amount(cents)}};
    // A pair met again (an order reopened by a change of its total) adds to its row.
    if (m_db.execCount(
            QStringLiteral("UPDATE hxmx SET 金额 = 金额 + :je WHERE 送货单号 = :n AND 收款编号 = :r"), pair) >
        0)
        return;
    QVariantMap row = pair;
    // A new pair's write-off time is this workstation's current local time.
    row.insert(QStringLiteral("t"), QDateTime::currentDateTime());
    m_db.exec(
        QStringLiteral("INSERT INTO hxmx (送货单号, 收款编号, 金额, 核销时间) VALUES (:n, :r, :je, :t)"),
        row);
}

QStringList WriteOffStore::ordersPaidBy(const QVariant &receipt)
{
    SqlQuery q(m_db, QStringLiteral("SELECT 送货单号 FROM hxmx WHERE 收款编号 = :r ORDER BY 送货单号"));
    q.bind(QStringLiteral("r"), receipt).exec();
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

WriteOffStore::Outcome WriteOffStore::settleAll(const std::function<bool(int, int)> &progress)
{
    Outcome outcome;
    // These are the customers with an open order, by name. Each is counted for progress, whether
    // or not it is settled.
    const QStringList customers = openCustomerNames();
    // Most customers owe without having paid anything ahead: they need no transaction.
    QSet<QString> paying;
    {
        // These are the customers with a receipt not yet fully written off; only a customer in
        // both lists gets a transaction.
        SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT 客户名称 FROM ywsk WHERE ") + kReceiptOpen);
        q.exec();
        while (q.next())
            paying.insert(q.value(0).toString());
    }
    for (const QString &customer : customers) {
        if (paying.contains(customer)) {
            bool more = false;
            // Each customer commits on its own, so an error thrown for a later customer leaves the
            // earlier ones settled.
            outcome.pairs += settleCustomer(customer, &more);
            outcome.moreToSettle = outcome.moreToSettle || more;
        }
        ++outcome.customers;
        // progress gets the customers done so far and the total, and returning false stops the
        // walk.
        if (progress && !progress(outcome.customers, int(customers.size()))) {
            // A stop that comes after the last customer does not count as cancelled.
            outcome.cancelled = outcome.customers < customers.size();
            break;
        }
    }
    return outcome;
}
