/*
 * Reads and writes the finished-goods table cp: the list query, the edit row for one product, its
 * tick sets and the delete, return and delivery writes. Each write reads the rows it is about to
 * change under row locks (productsBefore), changes them with the same condition, and writes one
 * history entry per product with its old and new state, all inside one transaction. Delivery
 * happens in two steps with the same TickedRows: deliveryNotes groups the ticked products into
 * notes by customer and day, then notePrinted marks one shown note's products delivered and
 * unticks them.
 */
#include "production/finishedgoodsstore.h"

#include "db/database.h"
#include "db/history.h"
#include "list/tickedrows.h"
#include "rules/staterules.h"

#include <QHash>
#include <QMap>

#include <algorithm>

// Aliases of the shared state names, so the values written into 送货 here are the ones the
// StateRules conditions test.
const QString FinishedGoodsStore::kDelivered = States::delivered;
const QString FinishedGoodsStore::kReturned = States::returned;

ListQuery FinishedGoodsStore::goodsQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM cp");
    q.table = QStringLiteral("cp");
    q.key = QStringLiteral("rid");
    // Waiting products (no state) first on both engines, whichever way each sorts NULL.
    q.orderBy = QStringLiteral("COALESCE(送货, ''), 客户名称, 业务单号");
    ListFilter find = ListFilter::smart(QStringLiteral("cploc"), QStringLiteral("智能查找："),
                                        {QStringLiteral("送货日期"), QStringLiteral("成品名称"), QStringLiteral("业务单号"),
                                         QStringLiteral("客户名称"), QStringLiteral("制作单号")});
    find.textColumns = {QStringLiteral("送货日期")};
    q.filters << find;
    return q;
}

QString FinishedGoodsStore::waitingCondition()
{
    // Both NULL and the empty string count as waiting, the same two cases the list's ORDER BY
    // folds into ''.
    return QStringLiteral("送货 IS NULL OR 送货 = ''");
}

TableRows FinishedGoodsStore::productRows(const QVariant &rid)
{
    // The condition 1 = 0 matches no row, so the caller gets an empty set of cp's columns, the
    // starting point for a product typed in by hand.
    if (rid.isNull())
        return {QStringLiteral("cp"), QStringLiteral("1 = 0"), {}, {}};
    // The rid is bound as a 64-bit integer to match the integer key.
    return {QStringLiteral("cp"), QStringLiteral("rid = :rid"), {{QStringLiteral("rid"), rid.toLongLong()}}, {}};
}

TickedRows FinishedGoodsStore::ticks(Database &db, const QString &owner)
{
    // The keys are cp.rid as integers, the same form that deliveryNotes and notePrinted put into
    // their rid lists.
    return TickedRows(db, owner, QStringLiteral("cp"), QStringLiteral("rid"), TickedRows::KeyKind::Integer);
}

namespace {

// The products a write is about to change, read under their locks, for the history: a product
// is told by its order's number (its rid where it has none) and its name.
struct ProductBefore
{
    QString key;
    QString name;
    QVariant state;
};

// The caller's condition goes into the SQL text and params are bound to it; the dialect's row-lock
// clause follows ORDER BY, so the rows read are held until the write in the same transaction.
// Example: a product with rid 17 and an empty 业务单号 gets the key "#17".
QList<ProductBefore> productsBefore(Database &db, const QString &condition, const QVariantMap &params)
{
    SqlQuery q(db, QStringLiteral("SELECT rid, 业务单号, 成品名称, 送货 FROM cp WHERE ") + condition +
                       QStringLiteral(" ORDER BY rid") + db.dialect().forUpdate());
    q.bind(params).exec();
    QList<ProductBefore> products;
    while (q.next()) {
        const QString order = q.value(1).toString();
        products.append({order.isEmpty() ? QStringLiteral("#") + q.value(0).toString() : order,
                         q.value(2).toString(), q.value(3)});
    }
    return products;
}

// Called after the write, inside the same transaction: each product gets one entry holding its old
// state and the new one ({} for a delete).
void recordProducts(Database &db, const QList<ProductBefore> &products, const QString &action,
                    const QVariant &state)
{
    for (const ProductBefore &p : products)
        History::record(db, {History::finishedGood, p.key, action, p.name, p.state, state});
}

} // namespace

int FinishedGoodsStore::deleteTicked(TickedRows &ticks)
{
    // Delivered products stay; the ticks all go, as after every delete.
    int deleted = 0;
    Transaction t(m_db);
    // The tick condition is ANDed with the delete rule's condition and used for both the locked
    // read and the DELETE, so the history lists exactly the rows deleted. Ticked products that
    // fail the rule are left alone, yet clear() below still drops their ticks.
    const QString which = ticks.tickedCondition() + QStringLiteral(" AND ") +
                          StateRules::rule(Rule::FinishedGoodDelete).condition();
    const QList<ProductBefore> before = productsBefore(m_db, which, ticks.tickedParams());
    deleted = m_db.execCount(QStringLiteral("DELETE FROM cp WHERE ") + which, ticks.tickedParams());
    recordProducts(m_db, before, History::deleted, {});
    ticks.clear();
    t.commit();
    return deleted;
}

int FinishedGoodsStore::returnTicked(TickedRows &ticks, const QDate &day)
{
    int marked = 0;
    // No state rule limits a return: every ticked product is set to returned, whatever its state
    // was.
    ticks.run([&] {
        // The UPDATE's parameters are the tick parameters plus the new state and the day stored at
        // midnight; the locked read binds only the tick parameters.
        QVariantMap p = ticks.tickedParams();
        p.insert(QStringLiteral("yth"), kReturned);
        p.insert(QStringLiteral("shrq"), day.startOfDay());
        const QList<ProductBefore> before =
            productsBefore(m_db, ticks.tickedCondition(), ticks.tickedParams());
        marked = m_db.execCount(QStringLiteral("UPDATE cp SET 送货 = :yth, 送货日期 = :shrq WHERE ") + ticks.tickedCondition(),
                                p);
        recordProducts(m_db, before, History::returned, kReturned);
    });
    return marked;
}

FinishedGoodsStore::DeliveryNotes FinishedGoodsStore::deliveryNotes(const TickedRows &ticks,
                                                                    const QDate &today)
{
    // The address and telephone the customer register writes (送货地址, 联系电话); a customer
    // from before that holds them only in 客户地址 and 电话 prints those.
    const RowSet all = RowSet::read(
        m_db,
        QStringLiteral(
            "SELECT cust.客户名称, COALESCE(NULLIF(cust.送货地址, ''), cust.客户地址) AS 客户地址, "
            "COALESCE(NULLIF(cust.联系电话, ''), cust.电话) AS 联系电话, cp.业务单号, cp.成品名称, "
            "cp.内容, cp.规格型号, cp.要求, cp.单位, cp.数量, cp.备注, cp.rid, cp.送货, cp.送货日期 "
            "FROM cust INNER JOIN cp ON cust.客户名称 = cp.客户名称 WHERE ") +
            ticks.tickedCondition(QStringLiteral("cp")) + QStringLiteral(" ORDER BY cp.客户名称, cp.rid"),
        ticks.tickedParams());
    // The columns are found by name in the result, so changing the SELECT list cannot shift these
    // positions.
    const int customerAt = all.fields.indexOf(QStringLiteral("客户名称"));
    const int ridAt = all.fields.indexOf(QStringLiteral("rid"));
    const int stateAt = all.fields.indexOf(QStringLiteral("送货"));
    const int dayAt = all.fields.indexOf(QStringLiteral("送货日期"));
    const StateRule deliver = StateRules::rule(Rule::FinishedGoodDeliver);

    DeliveryNotes result;
    QMap<std::pair<QString, QDate>, int> noteOf;
    for (const QVariantList &row : all.rows) {
        // A product that the deliver rule no longer allows counts as delivered before.
        const bool before = !deliver.allows(row.at(stateAt).toString());
        const QVariant stored = row.at(dayAt);
        // Depending on the engine, the stored day comes back either as a date or as a datetime;
        // both become a date.
        const QDate storedDay =
            stored.typeId() == QMetaType::QDate ? stored.toDate() : stored.toDateTime().date();
        // A product delivered before keeps its stored day, and any other goes on today's note.
        // Example: customer A has two waiting products and one delivered on day D, which gives two
        // notes, (A, today) as a new print and (A, D) as a reprint.
        const QDate day = before && storedDay.isValid() ? storedDay : today;
        const std::pair<QString, QDate> key{row.at(customerAt).toString(), day};
        auto at = noteOf.constFind(key);
        if (at == noteOf.cend()) {
            // noteOf maps each (customer, day) pair to its index in result.notes. A new note
            // starts as a reprint with the result's field list and no rows.
            at = noteOf.insert(key, int(result.notes.size()));
            result.notes.append({key.first, day, true, {all.fields, {}}, {}});
        }
        DeliveryNote &note = result.notes[*at];
        // The note stays a reprint only while every product added to it was delivered before.
        note.reprint = note.reprint && before;
        note.rows.rows.append(row);
        note.products.append(row.at(ridAt).toLongLong());
    }
    // The rows come by customer; a customer's notes go by day.
    QHash<QString, int> rank;
    // rank keeps each customer's first position in the query's customer order: value() returns the
    // existing rank, or the next free one for a new customer.
    for (const DeliveryNote &note : std::as_const(result.notes))
        rank.insert(note.customer, rank.value(note.customer, int(rank.size())));
    // The sort is stable and goes by customer rank, then by day, so one customer's notes stay
    // together and run from the earliest day.
    std::stable_sort(result.notes.begin(), result.notes.end(),
                     [&](const DeliveryNote &a, const DeliveryNote &b) {
                         const int ra = rank.value(a.customer), rb = rank.value(b.customer);
                         return ra != rb ? ra < rb : a.day < b.day;
                     });

    // This query finds the ticked products with no customer in cust, a NULL name folded to ''.
    // They are grouped by that name, so each unknown customer is listed once with its count. No
    // note holds them, so they stay ticked.
    const RowSet unknown = RowSet::read(
        m_db,
        QStringLiteral("SELECT COALESCE(cp.客户名称, ''), COUNT(*) FROM cp WHERE ") +
            ticks.tickedCondition(QStringLiteral("cp")) +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM cust WHERE cust.客户名称 = cp.客户名称) "
                           "GROUP BY COALESCE(cp.客户名称, '') ORDER BY 1"),
        ticks.tickedParams());
    for (const QVariantList &row : unknown.rows) {
        result.unknownCustomers << row.at(0).toString();
        result.unknownProducts += row.at(1).toInt();
    }
    return result;
}

int FinishedGoodsStore::notePrinted(TickedRows &ticks, const DeliveryNote &note)
{
    // An empty note returns 0 before any transaction is opened.
    if (note.products.isEmpty())
        return 0;
    // The rids come from the database as numbers and are written back as such.
    QStringList rids;
    for (qint64 rid : note.products)
        rids << QString::number(rid);
    // The rids come from the database as integers, so they are written into the IN list as numbers
    // and not bound as parameters.
    const QString onNote = QStringLiteral("rid IN (%1)").arg(rids.join(QLatin1Char(',')));
    int marked = 0;
    Transaction t(m_db);
    // A product delivered before keeps its delivery date.
    const QString which =
        onNote + QStringLiteral(" AND ") + StateRules::rule(Rule::FinishedGoodDeliver).condition();
    const QList<ProductBefore> before = productsBefore(m_db, which, {});
    marked = m_db.execCount(
        QStringLiteral("UPDATE cp SET 送货 = :ysh, 送货日期 = :shrq WHERE ") + which,
        {{QStringLiteral("ysh"), kDelivered}, {QStringLiteral("shrq"), note.day.startOfDay()}});
    recordProducts(m_db, before, History::delivered, kDelivered);
    // Every product on the note is unticked, reprinted ones included. Ticked products that are not
    // on this note keep their ticks.
    ticks.untickWhere(onNote);
    t.commit();
    return marked;
}
