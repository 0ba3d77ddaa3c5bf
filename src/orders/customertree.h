#pragma once

#include "orders/customerforest.h"

#include <QList>
#include <QString>

class Database;

// The customer tree in table cust (psid / fatherid / 客户名称) and the customer's working list
// in cust_sp as far as the tree touches it. Each call is one transaction.
//
// A working-list row belongs to a customer when it carries the customer's psid. Rows written
// before the working list recorded the psid have none; such a row belongs to the customer
// whose name it carries, as long as no other customer has that name.
class CustomerTreeStore
{
public:
    // 客户名称 is 250 characters wide in cust and in every table that copies it.
    static constexpr int kNameLength = 250;

    enum class Removal
    {
        Deleted,
        HasSubCustomers, // "该类别下有子类别,不能删除该类别"
        HasWorkingList,  // "该类别下有商品资料,不能删除该类别"
    };

    enum class Move
    {
        Moved,
        IntoOwnSubtree, // the target is the customer itself or one of its sub-customers
        Missing,        // the customer or the target is no longer stored
    };

    explicit CustomerTreeStore(Database &db) : m_db(db) {}

    // A typed name as stored: cut to the column width, then trimmed.
    static QString cleanName(const QString &typed);
    // The LIKE pattern with which hosts filter their lists by the find text.
    static QString findPattern(const QString &findText);

    // Every customer in one query, parents' children in psid order.
    QList<CustomerRow> loadAll();
    // Stores a new customer under `fatherId` (0: top level) and returns its psid. Returns 0
    // when the name is empty after cleaning or the parent is no longer stored.
    int add(int fatherId, const QString &name);
    // Renames the customer in cust and its working list in cust_sp; orders, receipts and
    // finished goods keep the name they were recorded under. False when the customer is no
    // longer stored or the name is empty after cleaning.
    bool rename(int psid, const QString &name);
    // Deletes a customer that has neither sub-customers nor a working list.
    Removal remove(int psid);
    // Makes `newFatherId` (0: top level) the customer's parent.
    Move move(int psid, int newFatherId);

private:
    Database &m_db;
};
