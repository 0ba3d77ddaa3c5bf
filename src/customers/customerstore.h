#pragma once

#include "list/listquery.h"
#include "list/tablerows.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

class Database;
class TableSource;

// The customer register (cust): each customer's full record, its classification attributes,
// and what it has traded and still owes as the orders say (voided orders left out).
class CustomerStore
{
public:
    explicit CustomerStore(Database &db) : m_db(db) {}

    // A customer's address and telephone as the record form writes them (送货地址, 联系电话),
    // or, where those are empty, as a database from before holds them (客户地址, 电话): SQL over
    // the cust row `alias`.
    static QString address(const QString &alias);
    static QString phone(const QString &alias);
    // The columns the record form edits, in its order; 客户名称 is shown only (the tree renames).
    static const QStringList &formFields();
    // The seven attributes, each with its own pick list in 客户属性.
    static const QStringList &attributeFields();

    // Every customer with its live 交易金额 and 欠款金额, searched by the smart box over all
    // its columns, ordered by 客户简称.
    static ListQuery browseQuery();
    // The customers who owe, the largest debt first.
    static ListStatement debtors();
    // One customer (the tree's choice) with its amounts.
    static ListStatement customer(int psid);

    QVariantMap record(int psid);
    // The customer's row as the record form edits it, read when the form shows the customer.
    static TableRows recordRows(int psid);
    // Stores the form's fields that differ from `record` (read when the form was filled) in one
    // transaction, through the list kit: a column another workstation changed meanwhile is
    // refused (RowRefused; `record` then holds the row as it is), a value the column cannot
    // hold too (DbError); nothing is written then.
    void save(TableSource &record, const QVariantMap &values);
    // Each attribute's pick list: the distinct non-empty values, ascending.
    QList<QStringList> attributeLists();
    QStringList staffNames();

    // Brings the stored 交易金额 and 欠款金额 of cust (which printed formats may read) to what
    // the orders say, writing only the customers whose stored amounts differ, each computed
    // again in the writing statement; with none to change it writes nothing at all (no write
    // lock is taken). Returns the customers written.
    int storeChangedAmounts();

    // A customer's credit limit and present debt in cents; nullopt without a limit.
    struct Credit
    {
        qint64 limit = 0;
        qint64 owed = 0;
    };
    std::optional<Credit> credit(const QString &customerName);

private:
    Database &m_db;
};
