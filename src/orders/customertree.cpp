/*
 * Reads and writes the customer tree in cust, and the cust_sp rows that the tree owns. Each write
 * runs in a Transaction that is committed only on its success path, so an early return leaves it
 * uncommitted. SELECT statements carrying the dialect's forUpdate lock the rows a write depends
 * on, so runs on two workstations touching the same customer take turns.
 */
#include "orders/customertree.h"

#include "db/database.h"
#include "list/listquery.h"

#include <QSet>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// cust_sp rows of customer :id whose name is :name (see the class comment).
const QString kOwnedRows =
    QStringLiteral("(psid = :id OR ((psid IS NULL OR psid = 0) AND 客户名称 = :name "
                   "AND NOT EXISTS (SELECT 1 FROM cust o WHERE o.客户名称 = :name AND o.psid <> :id)))");

} // namespace

QString CustomerTreeStore::cleanName(const QString &typed)
{
    // Cut first, then trimmed: 260 typed characters with leading spaces are cut to 250, and the
    // trim can leave the result shorter still.
    return typed.left(kNameLength).trimmed();
}

QString CustomerTreeStore::findPattern(const QString &findText)
{
    return likePattern(findText.trimmed());
}

QList<CustomerRow> CustomerTreeStore::loadAll()
{
    // Sorted by psid, so build places each parent's children in psid order.
    SqlQuery q(m_db, QStringLiteral("SELECT psid, fatherid, 客户名称 FROM cust ORDER BY psid"));
    q.exec();
    QList<CustomerRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return rows;
}

int CustomerTreeStore::add(int fatherId, const QString &name)
{
    const QString clean = cleanName(name);
    if (clean.isEmpty())
        return 0;
    Transaction t(m_db);
    // The lock keeps a delete of the parent on another workstation from passing its
    // no-sub-customers check while this row goes in.
    if (fatherId != 0 &&
        !m_db.scalar(QStringLiteral("SELECT psid FROM cust WHERE psid = :f") + m_db.dialect().forUpdate(),
                     {{key("f"), fatherId}})
             .isValid())
        return 0;
    // The database assigns the new psid and returns it.
    const int psid =
        m_db.scalar(QStringLiteral("INSERT INTO cust (fatherid, 客户名称) VALUES (:f, :n) RETURNING psid"),
                    {{key("f"), fatherId}, {key("n"), clean}})
            .toInt();
    t.commit();
    return psid;
}

bool CustomerTreeStore::rename(int psid, const QString &name)
{
    const QString clean = cleanName(name);
    if (clean.isEmpty())
        return false;
    Transaction t(m_db);
    // COALESCE turns a NULL name into empty text, so an invalid result means only that the row is
    // gone. The old name is read first because kOwnedRows matches psid-less rows by it.
    const QVariant old =
        m_db.scalar(QStringLiteral("SELECT COALESCE(客户名称, '') FROM cust WHERE psid = :id") +
                        m_db.dialect().forUpdate(),
                    {{key("id"), psid}});
    if (!old.isValid())
        return false;
    m_db.exec(QStringLiteral("UPDATE cust SET 客户名称 = :n WHERE psid = :id"),
              {{key("n"), clean}, {key("id"), psid}});
    m_db.exec(QStringLiteral("UPDATE cust_sp SET 客户名称 = :n WHERE ") + kOwnedRows,
              {{key("n"), clean}, {key("id"), psid}, {key("name"), old.toString()}});
    t.commit();
    return true;
}

CustomerTreeStore::Removal CustomerTreeStore::remove(int psid)
{
    Transaction t(m_db);
    const QVariant name =
        m_db.scalar(QStringLiteral("SELECT COALESCE(客户名称, '') FROM cust WHERE psid = :id") +
                        m_db.dialect().forUpdate(),
                    {{key("id"), psid}});
    if (!name.isValid())
        return Removal::Deleted; // gone already
    const QVariantMap id{{key("id"), psid}};
    // Only a customer with no sub-customers and no owned cust_sp rows gets past these checks.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE fatherid = :id"), id).toInt() > 0)
        return Removal::HasSubCustomers;
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE ") + kOwnedRows,
                    {{key("id"), psid}, {key("name"), name.toString()}})
            .toInt() > 0)
        return Removal::HasWorkingList;
    m_db.exec(QStringLiteral("DELETE FROM cust WHERE fatherid = :id"), id);
    m_db.exec(QStringLiteral("DELETE FROM cust WHERE psid = :id"), id);
    t.commit();
    return Removal::Deleted;
}

CustomerTreeStore::Move CustomerTreeStore::move(int psid, int newFatherId)
{
    Transaction t(m_db);
    // COALESCE makes a NULL father read as 0; an invalid result means the row does not exist.
    const QString fatherOf = QStringLiteral("SELECT COALESCE(fatherid, 0) FROM cust WHERE psid = :id") +
                             m_db.dialect().forUpdate();
    auto parentOf = [&](int id) { return m_db.scalar(fatherOf, {{key("id"), id}}); };
    if (!parentOf(psid).isValid())
        return Move::Missing;
    // Walk up from the target as stored now, not as some window last showed it.
    QSet<int> seen;
    // Walks up until the top (0) or a repeated id in a stored loop. Example: moving 5 under 8
    // whose father is 5 gives at 8, then 5, which is the moved customer, so IntoOwnSubtree.
    for (int at = newFatherId; at != 0 && !seen.contains(at);) {
        if (at == psid)
            return Move::IntoOwnSubtree;
        seen.insert(at);
        const QVariant father = parentOf(at);
        // Only a missing target is refused as Missing; a missing ancestor further up just ends the
        // walk.
        if (!father.isValid()) {
            if (at == newFatherId)
                return Move::Missing;
            break;
        }
        at = father.toInt();
    }
    m_db.exec(QStringLiteral("UPDATE cust SET fatherid = :f WHERE psid = :id"),
              {{key("f"), newFatherId}, {key("id"), psid}});
    t.commit();
    return Move::Moved;
}
